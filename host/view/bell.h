// The pace of the user's terminal's bell.
#pragma once
#include <cstdint>

namespace host {

// The user's terminal rings for the PC's bell, at most once in kBellGapUs, so a host's run of
// bells is one ring and not a noise.
constexpr uint64_t kBellGapUs = 100'000;

class BellPacer {
public:
    explicit BellPacer(unsigned bells = 0) : seen_(bells) {}
    // The PC's bell count at `nowUs`: true when the user's terminal should ring now.
    bool Ring(unsigned bells, uint64_t nowUs);

private:
    unsigned seen_ = 0;
    bool rung_ = false;
    uint64_t lastRingUs_ = 0;
};

}  // namespace host
