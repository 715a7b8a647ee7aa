// The frames a page is sent: what it rebuilds from them is the screen, and what changed costs
// what changed.
#include "host/web/frame_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace host::web {
namespace {

Frame Blank() {
    Frame f;
    for (size_t i = 0; i < f.cells.size(); i += 2) f.cells[i] = ' ', f.cells[i + 1] = 0x07;
    return f;
}

void Put(Frame& f, int column0, int row0, const std::string& text, uint8_t attribute = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
        f.cells[(row0 * 80 + column0 + static_cast<int>(i)) * 2] = static_cast<uint8_t>(text[i]);
        f.cells[(row0 * 80 + column0 + static_cast<int>(i)) * 2 + 1] = attribute;
    }
}

// A screen that scrolled by `rows`, the new rows at the bottom written.
Frame Scrolled(const Frame& before, int rows) {
    Frame after = before;
    ScrollUp(after, rows);
    for (int r = 25 - rows; r < 25; ++r) Put(after, 0, r, "new row " + std::to_string(r));
    return after;
}

TEST(FrameCodec, WhatThePageRebuildsIsTheScreen) {
    Frame first = Blank();
    for (int r = 0; r < 25; ++r) Put(first, r, r, "row " + std::to_string(r), static_cast<uint8_t>(r + 1));
    first.cursorColumn0 = 79, first.cursorRow0 = 24, first.cursorVisible = true;
    Frame page;  // what the page holds: nothing yet
    ASSERT_TRUE(DecodeFrame(EncodeWholeFrame(first, false), page));
    EXPECT_EQ(page, first);
    struct Step {
        const char* what;
        Frame next;
        int scrolled;
    };
    Frame typed = first;
    Put(typed, 10, 3, "x");
    Put(typed, 12, 3, "y");  // one cell apart: sent as one run
    Put(typed, 70, 3, "far");
    typed.cursorVisible = false;
    Frame scrolledTold = Scrolled(typed, 2);
    Frame scrolledUntold = Scrolled(scrolledTold, 1);
    Frame board = Blank();
    Put(board, 0, 0, std::string(80, '\xdb'), 0x1E);
    const Step steps[] = {
        {"keys typed", typed, 0},
        {"a scroll told", scrolledTold, 2},
        {"a scroll not told", scrolledUntold, 0},
        {"a wrong hint", board, 5},
        {"nothing", board, 0},
    };
    Frame sent = first;
    for (const Step& s : steps) {
        const std::string message = EncodeFrame(sent, s.next, s.scrolled, false);
        ASSERT_TRUE(DecodeFrame(message, page)) << s.what;
        EXPECT_EQ(page, s.next) << s.what;
        sent = s.next;
    }
}

TEST(FrameCodec, AChangeCostsWhatChanged) {
    Frame before = Blank();
    for (int r = 0; r < 25; ++r) Put(before, 0, r, "line " + std::to_string(r) + std::string(60, 'a' + r % 26));
    const size_t whole = EncodeWholeFrame(before, false).size();
    EXPECT_LT(whole, 4100u);
    Frame key = before;
    Put(key, 5, 5, "z");
    EXPECT_EQ(EncodeFrame(before, key, 0, false).size(), 7u + 3 + 2);  // header, one run, one cell
    const Frame scrolled = Scrolled(before, 1);
    const size_t told = EncodeFrame(before, scrolled, 1, false).size();
    const size_t untold = EncodeFrame(before, scrolled, 0, false).size();
    EXPECT_LT(told, 7u + 3 + 160 + 1);  // the new row alone
    EXPECT_GT(untold, whole / 2);  // every row differs where the page is not told to move them
    EXPECT_EQ(EncodeFrame(before, before, 0, false).size(), 7u);
}

TEST(FrameCodec, MalformedFramesChangeNothing) {
    Frame page = Blank();
    Put(page, 0, 0, "kept");
    const Frame kept = page;
    std::string good = EncodeWholeFrame(Blank(), false);
    const std::string cases[] = {
        good.substr(0, 6),  // a short header
        good.substr(0, good.size() - 1),  // a cut run
        good + "x",  // bytes after the last run
        std::string("\x01\x00\x50\x00\x00\x00\x00", 7),  // the cursor beyond column 80
        std::string("\x01\x00\x00\x00\x19\x00\x00", 7),  // a scroll of 25 rows
        std::string("\x01\x00\x00\x00\x00\x01\x00\x00\x4f\x02XXXX", 14),  // a run past column 80
        std::string("\x02status"),
    };
    for (const std::string& m : cases) {
        EXPECT_FALSE(DecodeFrame(m, page));
        EXPECT_EQ(page, kept);
    }
}

}  // namespace
}  // namespace host::web
