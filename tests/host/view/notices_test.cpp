// The short notices over the screen, and the terminal's title: what a change of status says,
// how long each shows, and that the untrusted texts in them cannot drive the terminal.
#include "host/view/notices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Builds status snapshots and checks the texts made from them: StatusNotices compares a before
// with an after, and TitleText reads a single one. ShortNotices is a timed queue whose clock is
// the microsecond value each call passes in, so the tests step through time without waiting.
StatusInfo With(std::string capture, std::string failure = "", unsigned dials = 0, std::string dial = "") {
    StatusInfo info;
    info.port = "COM1";
    info.line = "telnet:bbs.example:23";
    info.capture = std::move(capture);
    info.captureFailure = std::move(failure);
    info.dialFailures = dials;
    info.dialFailure = std::move(dial);
    return info;
}

TEST(StatusNotices, TellCapturesAndFailedDials) {
    struct Case {
        StatusInfo before, after;
        std::vector<std::string> said;
    };
    // A capture name that goes away reads as stopped, or as ended when a failure text comes with
    // it. A change of name gives two notices, the old one's stop first. Dials go by the count: the
    // same text is said again when 1 becomes 2, and not when the count stays at 2.
    const Case cases[] = {
        {With(""), With("cap.ans"), {"Capture started: cap.ans"}},
        {With("cap.ans"), With(""), {"Capture stopped: cap.ans"}},
        {With("cap.ans"), With("", "cap.ans: No space left on device"),
         {"Capture ended: cap.ans: No space left on device"}},
        {With("a.ans"), With("b.ans"), {"Capture stopped: a.ans", "Capture started: b.ans"}},
        {With("", "", 1, "NO CARRIER: a"), With("", "", 2, "NO CARRIER: a"), {"Modem: NO CARRIER: a"}},
        {With("cap.ans"), With("cap.ans"), {}},
        {With("", "", 2, "BUSY"), With("", "", 2, "BUSY"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusNotices(c.before, c.after), c.said);
}

TEST(StatusNotices, QuoteNoControlAndStayShort) {
    // The capture name holds ESC, BEL and over 1000 characters, yet must give one notice under 300
    // bytes with neither control in it.
    const auto said = StatusNotices(With(""), With("\033]52;c;ZXZpbA==\007" + std::string(1000, 'x')));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].find('\033'), std::string::npos);
    EXPECT_EQ(said[0].find('\007'), std::string::npos);
    EXPECT_LT(said[0].size(), 300u);
    const std::string title = TitleText("RiloComm", With("x.ans", "", 0, ""));
    EXPECT_EQ(title, "RiloComm COM1 telnet:bbs.example:23 capture");
    StatusInfo hostile = With("");
    hostile.line = "telnet:\007\033]0;owned\007:23";
    EXPECT_EQ(TitleText("RiloComm", hostile).find_first_of("\007\033"), std::string::npos);
}

TEST(ShortNotices, EachShowsItsTimeThenTheNextAndNoneStays) {
    ShortNotices notices;
    EXPECT_EQ(notices.Showing(0), "");
    EXPECT_EQ(notices.NextDueUs(), UINT64_MAX);
    notices.Add("one", 1'000);
    notices.Add("two", 2'000);
    EXPECT_EQ(notices.Showing(1'000 + kShortNoticeUs - 1), "one");
    EXPECT_EQ(notices.NextDueUs(), 1'000 + kShortNoticeUs);
    EXPECT_EQ(notices.Showing(1'000 + kShortNoticeUs), "two");
    // The second notice's time runs from the end of the first, not from its own Add at 2'000, so
    // it lasts until 1'000 + 2 * kShortNoticeUs.
    EXPECT_EQ(notices.Showing(1'000 + 2 * kShortNoticeUs - 1), "two");
    EXPECT_EQ(notices.Showing(1'000 + 2 * kShortNoticeUs), "");
    EXPECT_EQ(notices.NextDueUs(), UINT64_MAX);
    // A burst keeps only its last few.
    for (int i = 0; i < 20; ++i) notices.Add(std::to_string(i), 10'000'000);
    // Of 0 to 19, added at one moment, 16 is the oldest left: the last four are kept.
    EXPECT_EQ(notices.Showing(10'000'000), "16");
}

}  // namespace
}  // namespace host
