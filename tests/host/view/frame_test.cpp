#include "host/view/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/view/colours.h"
#include "host/view/curses/curses_view.h"

namespace host {
namespace {

// A text buffer of our own, as video memory would hold it.
struct FakeVideo {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(pc::video::kScreenBytes);
    FakeVideo() {
        for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] = ' ', bytes[i + 1] = 0x07;
    }
    void Put(int column0, int row0, const char* text, uint8_t attribute = 0x07) {
        for (int i = 0; text[i]; ++i) {
            bytes[(row0 * 80 + column0 + i) * 2] = static_cast<uint8_t>(text[i]);
            bytes[(row0 * 80 + column0 + i) * 2 + 1] = attribute;
        }
    }
    Frame Compose(bool pointer = false, int pc = 0, int pr = 0) const {
        Frame f;
        ComposeFrame(bytes.data(), 3, 4, true, pointer, pc, pr, f);
        return f;
    }
};

std::vector<Span> Diff(const Frame& a, const Frame& b) {
    std::vector<Span> spans;
    DiffFrames(a, b, spans);
    return spans;
}

TEST(Frame, SameScreenNoSpans) {
    FakeVideo video;
    video.Put(0, 0, "Zandervale");
    EXPECT_TRUE(Diff(video.Compose(), video.Compose()).empty());
}

TEST(Frame, ChangesBecomeRunsPerRow) {
    FakeVideo video;
    const Frame before = video.Compose();
    video.Put(2, 0, "ab");  // columns 2-3
    video.Put(5, 0, "c");  // one unchanged cell between: a run of its own
    video.Put(40, 0, "d");  // far: a run of its own
    video.Put(79, 24, "e");  // the last cell
    video.Put(10, 5, "x", 0x1F);  // attribute alone counts too
    video.bytes[(5 * 80 + 10) * 2] = ' ';
    EXPECT_EQ(Diff(before, video.Compose()),
              (std::vector<Span>{{0, 2, 3}, {0, 5, 5}, {0, 40, 40}, {5, 10, 10}, {24, 79, 79}}));
}

TEST(Frame, PointerIsAnInvertedCellThatMovesWithTheDriver) {
    FakeVideo video;
    video.Put(9, 4, "B", 0x1E);  // yellow on blue
    const Frame shown = video.Compose(true, 9, 4);
    EXPECT_EQ(shown.Character(9, 4), 'B');
    EXPECT_EQ(shown.Attribute(9, 4), 0x1E ^ kPointerXor);
    EXPECT_EQ(video.Compose(false, 9, 4).Attribute(9, 4), 0x1E);
    // Moving it redraws the old cell and the new one.
    EXPECT_EQ(Diff(shown, video.Compose(true, 20, 4)), (std::vector<Span>{{4, 9, 9}, {4, 20, 20}}));
}

TEST(Frame, CursorOffTheScreenIsHidden) {
    FakeVideo video;
    Frame f;
    ComposeFrame(video.bytes.data(), 80, 25, true, false, 0, 0, f);
    EXPECT_FALSE(f.cursorVisible);
    ComposeFrame(video.bytes.data(), 79, 24, true, false, 0, 0, f);
    EXPECT_TRUE(f.cursorVisible);
    EXPECT_EQ(f.cursorColumn0, 79);
}

TEST(Frame, NoVideoMemoryIsABlankScreen) {
    Frame f;
    ComposeFrame(nullptr, 0, 0, true, true, 200, 200, f);  // a pointer off the screen is not drawn
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(f.Character(c, r), ' ');
            ASSERT_EQ(f.Attribute(c, r), 0x07);
        }
}

TEST(Colours, PcOrderBecomesAnsiOrder) {
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), expected[pc]) << pc;
}

TEST(Colours, VgaColoursFindTheirNearestOf256) {
    EXPECT_EQ(VgaColour(6), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
    EXPECT_EQ(Nearest256(VgaColour(0)), 16);
    EXPECT_EQ(Nearest256(VgaColour(15)), 231);
    EXPECT_EQ(Nearest256(VgaColour(6)), 16 + 36 * 3 + 6 * 1);  // 175,95,0
    EXPECT_EQ(Nearest256(VgaColour(8)), 240);  // grey 88
}

}  // namespace
}  // namespace host
