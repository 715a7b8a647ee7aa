#include "pc/clock.h"

#include <chrono>

namespace pc::clock {
namespace {

// The PC asks the time at every touch, several times for each byte a terminal draws, and the
// host's clock is dear on some machines. Between two real readings the touches in between see
// the last one: they take nanoseconds each, so a reading is stale by a microsecond or so, and
// every wait reads the clock afresh.
constexpr unsigned kTouchesPerReading = 128;

bool virtualMode = false;
uint64_t virtualNow = 0;
uint64_t lastReading = 0;
unsigned touchesSinceReading = kTouchesPerReading;
const auto realEpoch = std::chrono::steady_clock::now();

uint64_t ReadRealClock() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - realEpoch).count());
}

}  // namespace

uint64_t NowUs() {
    if (virtualMode) return virtualNow;
    if (++touchesSinceReading >= kTouchesPerReading) {
        touchesSinceReading = 0;
        lastReading = ReadRealClock();
    }
    return lastReading;
}

void Refresh() { touchesSinceReading = kTouchesPerReading; }

void UseVirtual(bool on) {
    virtualMode = on;
    virtualNow = 0;
    Refresh();
}

bool IsVirtual() { return virtualMode; }

void AdvanceTo(uint64_t us) {
    if (virtualMode && us > virtualNow) virtualNow = us;
}

void AdvanceBy(uint64_t us) { AdvanceTo(virtualNow + us); }

}  // namespace pc::clock
