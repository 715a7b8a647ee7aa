// When the next draw is due. At most one draw per interval, so bursts coalesce: the interval
// starts short, so that a reply shows at once, and grows while the host keeps the screen
// changing, so that a long burst is drawn at a steady rate the user's terminal can take. A screen
// that has settled, or whose burst has ended, is drawn without waiting the interval out.
#pragma once
#include <cstdint>

namespace host {

class DrawPacing {
public:
    static constexpr uint64_t kFrameIntervalUs = 15'000;
    static constexpr uint64_t kBusyFrameIntervalUs = 50'000;
    static constexpr uint64_t kFrameIntervalStepUs = 5'000;
    static constexpr uint64_t kPollIntervalUs = 1'000;  // how often video memory is looked at
    // A screen that has stopped changing for this long is drawn without waiting out the frame
    // interval; but no sooner than this after the last draw, so that a host's short pauses within a
    // burst add few draws. Longer than the 10 ms between a paced line's batches, which would
    // otherwise each count as settled.
    static constexpr uint64_t kSettledUs = 12'000;
    static constexpr uint64_t kSettledDrawGapUs = 8'000;
    // The PC about to wait after working this long without a pause: a host's burst has just ended,
    // and its last screen is drawn without the settling time.
    static constexpr uint64_t kBurstUs = 20'000;

    // The PC's count of idle waits at `nowUs`: a new one means the PC came back from a wait.
    void Waits(uint64_t idleWaits, uint64_t nowUs);
    // What shows changed at `nowUs`.
    void Changed(uint64_t nowUs);
    // The PC is about to wait with a draw owed (`pending`).
    void BeforeWait(bool pending, uint64_t nowUs);
    // When the owed draw is due: at once for the first after a start or a restart.
    uint64_t DueUs() const;
    // A draw was made at `nowUs`.
    void Drew(uint64_t nowUs);
    // The next draw is due at once (a view taken again).
    void Restart() { lastDrawUs_ = 0; }

private:
    uint64_t lastDrawUs_ = 0;
    uint64_t lastChangeUs_ = 0;
    uint64_t busySinceUs_ = 0;  // when the PC last came back from a wait
    uint64_t waitsSeen_ = 0;
    bool burstEnded_ = false;  // the last change ended a burst: nothing more is coming
    uint64_t frameIntervalUs_ = kFrameIntervalUs;
};

}  // namespace host
