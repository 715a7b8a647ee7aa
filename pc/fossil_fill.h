// When the FOSSIL driver takes bytes off its line into the receive buffer, and how many; when an
// ESC is kept back for its follower; when the buffer is let run dry: the fill's timing, decided in
// one place from what the driver sees, with no line and no clock of its own.
//
// A real driver's buffer fills from the line at the line's rate, and between fills its status says
// that nothing waits, so a polling program gets to its keys while a host floods. Ours keeps the
// buffer topped up from what the line holds, and every so often lets it run dry: it takes nothing
// more until the program has been told that nothing waits. Not after every few KiB: a program that
// finds an ESC's follower missing pauses 10 ms for it (how often: fossil.h). While the program
// reads, the buffer is topped up below a quarter, to half, so a program that keeps up never holds
// the host back; one that has not read for a while gets it filled up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/fossil.h"

namespace pc::fossil::fill {

constexpr uint8_t kEsc = 0x1B;
// Below this the buffer is topped up from the line, while the program reads.
constexpr size_t kTopUpBelow = kReceiveBufferSize / 4;
constexpr size_t kTopUpTo = kReceiveBufferSize / 2;
// A program that has not read for this long is busy elsewhere: its buffer is filled up.
constexpr uint64_t kBusyElsewhereUs = 1000;
// An ESC that ends what the line holds is kept back this long for its follower, which a host that
// sends at once has on its way: a program that finds the follower missing pauses 10 ms.
constexpr uint64_t kEscHoldUs = 2000;

// What the driver sees of a port that may fill.
struct Look {
    uint64_t nowUs = 0;
    size_t held = 0;  // bytes in the receive buffer
    bool lineHasMore = false;
    bool escHeld = false;  // an ESC kept back, taken off the line at escHeldUs
    uint64_t escHeldUs = 0;
    uint64_t lastReadUs = 0;  // when the program was last seen taking bytes
};

enum class Step { Nothing, EscAlone, Take };
struct Plan {
    Step step = Step::Nothing;
    size_t upTo = 0;  // for Take: the buffer is filled to this many bytes at most
    bool operator==(const Plan&) const = default;
};

// What a fill does now: nothing; the ESC kept back goes on alone, its follower not come in time;
// or bytes are taken up to `upTo`.
constexpr Plan PlanFill(const Look& look) {
    if (!look.lineHasMore) {
        if (!look.escHeld || look.nowUs < look.escHeldUs + kEscHoldUs || look.held >= kReceiveBufferSize) return {};
        return {Step::EscAlone, 0};
    }
    const bool busyElsewhere = look.nowUs >= look.lastReadUs + kBusyElsewhereUs;
    if (!busyElsewhere && look.held > kTopUpBelow) return {};
    return {Step::Take, busyElsewhere ? kReceiveBufferSize : kTopUpTo};
}

// When PlanFill will next do something with the buffer not full and the driver not dry.
constexpr uint64_t NextFillUs(const Look& look, uint64_t lineDueUs) {
    if (look.lineHasMore) return look.held <= kTopUpBelow ? 0 : look.lastReadUs + kBusyElsewhereUs;
    const uint64_t escDue = look.escHeld ? look.escHeldUs + kEscHoldUs : UINT64_MAX;
    return lineDueUs < escDue ? lineDueUs : escDue;
}

// A piece taken ends in `last` with the line holding nothing more: an ESC is kept back.
constexpr bool HoldsEsc(uint8_t last, bool escHeld, bool lineHasMore) {
    return last == kEsc && !escHeld && !lineHasMore;
}

// After a fill: whether the buffer now runs dry, `sinceDry` bytes taken since it last did and the
// next dry run due at `dryDueUs`. Not right after an ESC, whose follower a program would pause for,
// unless it is long overdue: the next piece ends elsewhere, bar a host that sends little else.
constexpr bool RunsDry(size_t sinceDry, uint64_t dryDueUs, uint8_t lastTaken, uint64_t nowUs) {
    const bool due = sinceDry >= kBytesBetweenDryRuns || nowUs >= dryDueUs;
    const bool overdue = sinceDry >= 2 * kBytesBetweenDryRuns || nowUs >= dryDueUs + kUsBetweenDryRuns;
    return overdue || (due && lastTaken != kEsc);
}

}  // namespace pc::fossil::fill
