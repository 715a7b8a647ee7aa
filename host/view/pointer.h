// Mouse reports on their way from the user's terminal to the int 33h driver. A press and its
// release can arrive in one read; the press is held long enough for a polling program to see it.
#pragma once
#include <cstdint>
#include <optional>

#include "host/view/input_decoder.h"

namespace host {

// How long a button shows down at least.
constexpr uint64_t kMinPressUs = 50'000;

class PointerFeed {
public:
    // A report from the terminal at `nowUs`: what the driver should be given now, if anything.
    std::optional<MouseReport> Report(const MouseReport& report, uint64_t nowUs);
    // The held report once its time has come.
    std::optional<MouseReport> Due(uint64_t nowUs);
    uint64_t NextDueUs() const { return held_ ? pressedAtUs_ + kMinPressUs : UINT64_MAX; }
    void Reset();

private:
    std::optional<MouseReport> Apply(const MouseReport& report, uint64_t nowUs);

    uint16_t buttons_ = 0;  // as last given to the driver
    uint64_t pressedAtUs_ = 0;
    std::optional<MouseReport> held_;
};

}  // namespace host
