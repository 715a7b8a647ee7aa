#include "pc/clock.h"

#include <chrono>

namespace pc::clock {
namespace {
bool virtualMode = false;
uint64_t virtualNow = 0;
const auto realEpoch = std::chrono::steady_clock::now();
}  // namespace

uint64_t NowUs() {
    if (virtualMode) return virtualNow;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - realEpoch)
            .count());
}

void UseVirtual(bool on) {
    virtualMode = on;
    virtualNow = 0;
}

bool IsVirtual() { return virtualMode; }

void AdvanceTo(uint64_t us) {
    if (virtualMode && us > virtualNow) virtualNow = us;
}

void AdvanceBy(uint64_t us) { AdvanceTo(virtualNow + us); }

}  // namespace pc::clock
