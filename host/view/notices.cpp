/*
 * Words the changes between two status snapshots and times how long each text shows. The front of
 * the ShortNotices queue is the one showing, and a single start time serves it. Notices expire
 * inside Showing, so it has to be called for the queue to move on.
 */
#include "host/view/notices.h"

#include "host/text/quoted_text.h"

namespace host {
namespace {

constexpr size_t kMostWaiting = 4;  // a burst of changes tells its last few, not a queue of minutes
constexpr size_t kNoticeBytes = 160;

}  // namespace

std::vector<std::string> StatusNotices(const StatusInfo& before, const StatusInfo& after) {
    std::vector<std::string> notices;
    if (after.capture != before.capture) {
        if (!before.capture.empty()) {
            // A failure text left from an earlier capture is the same in both snapshots, so a
            // later ordinary stop is not blamed on it.
            if (after.captureFailure != before.captureFailure && !after.captureFailure.empty())
                notices.push_back("Capture ended: " + after.captureFailure);
            else
                notices.push_back("Capture stopped: " + before.capture);
        }
        if (!after.capture.empty()) notices.push_back("Capture started: " + after.capture);
    }
    // The count is compared, not the text, so a second failure in the same words is still told.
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
    if (waiting_.empty()) shownSinceUs_ = nowUs;
    waiting_.push_back(std::move(text));
    // A fifth notice pushes out the one showing; the second takes its place with a full three
    // seconds.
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
