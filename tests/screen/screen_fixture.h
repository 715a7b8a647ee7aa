// A powered-on PC with the console started on a blank screen, and ways to read the screen back as cells.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "screen/console.h"

namespace screen_test {

struct Position {
    int column, row;
    bool operator==(const Position&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Position& p) {
    return os << "(column " << p.column << ", row " << p.row << ")";
}

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override { PowerOn({.virtualClock = true}); }

    void PowerOn(const pc::Config& config) {
        pc::PowerOn(config);
        echoed.clear();
        pc::SetStdOutSink([this](std::string_view t) { echoed.append(t); });
        screen::console::StartConsole();
        screen::ansi::ResetRenderer();
    }

    void TearDown() override { pc::SetStdOutSink(nullptr); }

    // Feeds bytes through the renderer, as the host dispatcher does.
    static void Render(std::string_view bytes) {
        for (const char c : bytes) screen::ansi::RenderByte(static_cast<uint8_t>(c));
    }

    static const uint8_t* Shown() { return pc::video::Memory(pc::video::ShownSegment()); }
    static uint8_t Char(int column, int row) { return Shown()[((row - 1) * 80 + column - 1) * 2]; }
    static uint8_t Attr(int column, int row) { return Shown()[((row - 1) * 80 + column - 1) * 2 + 1]; }

    // The characters of a row, trailing blanks dropped.
    static std::string Text(int row) {
        std::string s;
        for (int c = 1; c <= 80; ++c) s += static_cast<char>(Char(c, row));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }

    static Position Cursor() { return {pc::video::CursorColumn0() + 1, pc::video::CursorRow0() + 1}; }

    // Every cell of the shown screen set to `ch` on `attr`.
    static void Fill(uint8_t ch, uint8_t attr) {
        uint8_t* s = pc::video::Memory(pc::video::ShownSegment());
        for (size_t i = 0; i < pc::video::kScreenBytes; i += 2) {
            s[i] = ch;
            s[i + 1] = attr;
        }
    }

    std::string echoed;
};

}  // namespace screen_test
