// The short notices drawn over the screen for a few seconds, at any window size: a capture
// started, stopped or ended by a failed write, a dial or call that failed (in the modem's
// words). They take no key and hide nothing for longer; the terminal's title tells the port,
// the line and a running capture.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/view/fit.h"

namespace host {

constexpr uint64_t kShortNoticeUs = 3'000'000;

// What a change of the status from `before` to `after` says, in order.
std::vector<std::string> StatusNotices(const StatusInfo& before, const StatusInfo& after);

// The terminal's title for `info`: the program, the port, the line and "capture" while one runs.
std::string TitleText(const std::string& program, const StatusInfo& info);

// Notices waiting their turn: each shows for kShortNoticeUs, the next after it.
class ShortNotices {
public:
    void Add(std::string text, uint64_t nowUs);
    // The notice showing at `nowUs`; "" when none is.
    const std::string& Showing(uint64_t nowUs);
    // When the one showing goes (UINT64_MAX when none does).
    uint64_t NextDueUs() const;

private:
    std::deque<std::string> waiting_;
    uint64_t shownSinceUs_ = 0;
    std::string none_;
};

}  // namespace host
