#include "host/view/notices.h"

#include <string_view>

#include "host/text/quoted_text.h"

namespace host {
namespace {

constexpr size_t kMostWaiting = 4;  // a burst of changes tells its last few, not a queue of minutes
constexpr size_t kNoticeBytes = 160;

// A notice's kind is its first word ("Capture", "Modem", "Cannot"): a newer one of a kind says
// what holds now, so the older one would only tell what no longer does.
std::string_view KindOf(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

std::vector<std::string> StatusNotices(const StatusInfo& before, const StatusInfo& after) {
    std::vector<std::string> notices;
    if (after.capture != before.capture) {
        if (!before.capture.empty()) {
            if (after.captureFailure != before.captureFailure && !after.captureFailure.empty())
                notices.push_back("Capture ended: " + after.captureFailure);
            else
                notices.push_back("Capture stopped: " + before.capture);
        }
        if (!after.capture.empty()) notices.push_back("Capture started: " + after.capture);
    }
    if (after.dialFailures > before.dialFailures && !after.dialFailure.empty())
        notices.push_back("Modem: " + after.dialFailure);
    for (std::string& notice : notices) notice = QuotedLine(notice, kNoticeBytes);
    return notices;
}

std::string TitleText(const std::string& program, const StatusInfo& info) {
    std::string title = program;
    if (!info.port.empty()) title += " " + info.port;
    if (!info.line.empty()) title += " " + info.line;
    if (!info.capture.empty()) title += " capture";
    return QuotedLine(title, kNoticeBytes);
}

void ShortNotices::Add(std::string text, uint64_t nowUs) {
    for (size_t i = 0; i < waiting_.size(); ++i) {
        if (KindOf(waiting_[i]) != KindOf(text)) continue;
        waiting_[i] = std::move(text);
        if (i == 0) shownSinceUs_ = nowUs;  // the one showing now says the new, for its full time
        return;
    }
    if (waiting_.empty()) shownSinceUs_ = nowUs;
    waiting_.push_back(std::move(text));
    if (waiting_.size() > kMostWaiting) {
        waiting_.pop_front();
        shownSinceUs_ = nowUs;
    }
}

const std::string& ShortNotices::Showing(uint64_t nowUs) {
    if (!waiting_.empty() && nowUs >= shownSinceUs_ + kShortNoticeUs) {
        waiting_.pop_front();
        shownSinceUs_ = nowUs;  // the next shows its full time
    }
    return waiting_.empty() ? none_ : waiting_.front();
}

uint64_t ShortNotices::NextDueUs() const { return waiting_.empty() ? UINT64_MAX : shownSinceUs_ + kShortNoticeUs; }

}  // namespace host
