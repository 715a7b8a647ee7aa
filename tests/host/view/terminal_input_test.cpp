/*
 * Turns terminal bytes into PC keys and mouse reports and compares the whole list of events, order
 * included. The two tables send each input in one piece through Decode. The tests after them call
 * Feed and Expire themselves, because there the outcome depends on how the bytes are split and on
 * the times passed in.
 */
#include "host/view/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Expire at the end of the wait brings out what Feed still holds: without it a lone Esc would give
// no event, since it may yet begin a sequence.
std::vector<InputEvent> Decode(const std::string& bytes) {
    TerminalInput input;
    std::vector<InputEvent> out;
    input.Feed({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0, out);
    input.Expire(kEscapeWaitUs, out);
    return out;
}

// X is for keys without a character, told by scan code alone. M and Wheel take cells counted from
// 0, while the terminal counts from 1: "10;5" in the bytes is M(9, 4, ...).
InputEvent K(uint8_t character, uint8_t scanCode) { return BiosKey{character, scanCode}; }
InputEvent X(uint8_t scanCode) { return BiosKey{0, scanCode}; }
InputEvent M(int column0, int row0, uint16_t buttons) { return MouseReport{column0, row0, buttons}; }
InputEvent Wheel(int column0, int row0, int notch) { return MouseReport{column0, row0, 0, notch}; }

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in its table.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<InputEvent> events;
};

class Decoding : public testing::TestWithParam<Case> {};

TEST_P(Decoding, GivesThePcsKeysAndMouse) { EXPECT_EQ(Decode(GetParam().bytes), GetParam().events); }

// The literals in alt_digits are split because a hex escape takes every hex digit after it:
// "\x1b1" would not be Esc and "1". A modifier parameter is 1 plus a bit sum with Shift as 1, so 2
// and 6 include Shift and 3 does not.
INSTANTIATE_TEST_SUITE_P(
    Keys, Decoding,
    testing::Values(
        Case{"letters_keep_scan_codes", "aB1 ", {K('a', 0x1E), K('B', 0x30), K('1', 0x02), K(' ', 0x39)}},
        Case{"enter_backspace_tab", "\r\x7f\x08\t", {K(0x0D, 0x1C), K(0x08, 0x0E), K(0x08, 0x0E), K(0x09, 0x0F)}},
        Case{"ctrl_letters_and_ctrl_c", "\x01\x03\x1a", {K(0x01, 0x1E), K(0x03, 0x2E), K(0x1A, 0x2C)}},
        Case{"alt_j_and_alt_x", "\x1bj\x1bX", {X(0x24), X(0x2D)}},
        Case{"alt_digits",
             "\x1b"
             "1\x1b"
             "0\x1b=",
             {X(0x78), X(0x81), X(0x83)}},
        Case{"esc_alone", "\x1b", {K(0x1B, 0x01)}},
        Case{"esc_esc_is_two_escapes", "\x1b\x1b", {K(0x1B, 0x01), K(0x1B, 0x01)}},
        Case{"esc_then_enter", "\x1b\r", {K(0x1B, 0x01), K(0x0D, 0x1C)}},
        Case{"cursor_keys", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA", {X(0x48), X(0x50), X(0x4D), X(0x4B), X(0x48)}},
        Case{"home_end_both_forms", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", {X(0x47), X(0x4F), X(0x47), X(0x4F), X(0x47)}},
        Case{"editing_keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X(0x52), X(0x53), X(0x49), X(0x51)}},
        Case{"function_keys",
             "\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
             {X(0x3B), X(0x3E), X(0x3F), X(0x40), X(0x44), X(0x85), X(0x86)}},
        Case{"modifiers_give_the_base_key", "\x1b[1;5C\x1b[3;5~", {X(0x4D), X(0x53)}},
        // Shift is told beside the key, for the board mode's Shift-PgUp and Shift-PgDn.
        Case{"shift_is_told", "\x1b[5;2~\x1b[6;6~\x1b[5;3~",
             {BiosKey{0, 0x49, true}, BiosKey{0, 0x51, true}, X(0x49)}},
        Case{"shift_tab", "\x1b[Z", {X(0x0F)}}, Case{"unknown_sequences_send_nothing", "\x1b[200~\x1b[I\x1bOx", {}},
        Case{"utf8_as_cp437", "\xc3\xa9\xe2\x96\x91\xc2\xbd", {K(0x82, 0), K(0xB0, 0), K(0xAB, 0)}},
        Case{"utf8_without_a_cp437_glyph_is_dropped", "\xe2\x82\xacz", {K('z', 0x2C)}},
        Case{"broken_utf8_is_dropped", "\xc3z\xffq", {K('z', 0x2C), K('q', 0x10)}}),
    [](const auto& info) { return std::string(info.param.name); });

// In SGR codes 32 marks motion and a low part of 3 means no button, so 35 is a bare move. Reports
// carry all buttons down (left 1, right 2, middle 4): right, then middle, gives 2, then 6, and
// releasing right leaves 4. X10 adds 32 to each value: "*" is 42, column 10, so 9 here.
INSTANTIATE_TEST_SUITE_P(
    Mouse, Decoding,
    testing::Values(
        Case{"sgr_left_press_and_release", "\x1b[<0;10;5M\x1b[<0;10;5m", {M(9, 4, 1), M(9, 4, 0)}},
        Case{"sgr_right_and_middle", "\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m", {M(0, 0, 2), M(0, 0, 6), M(0, 0, 4)}},
        Case{"sgr_motion_without_buttons", "\x1b[<35;80;25M", {M(79, 24, 0)}},
        Case{"sgr_drag_keeps_the_button", "\x1b[<0;3;3M\x1b[<32;4;3M", {M(2, 2, 1), M(3, 2, 1)}},
        Case{"sgr_wheel_up_and_down_sideways_not",
             "\x1b[<64;3;3M\x1b[<65;3;3M\x1b[<66;3;3M",
             {Wheel(2, 2, -1), Wheel(2, 2, 1)}},
        Case{"sgr_beyond_223_columns", "\x1b[<0;300;40M", {M(299, 39, 1)}},
        Case{"x10_press_and_release", "\x1b[M *%\x1b[M#*%", {M(9, 4, 1), M(9, 4, 0)}},
        Case{"x10_right_button", "\x1b[M\"!!", {M(0, 0, 2)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes arriving in pieces: a sequence split over reads is still one key.
TEST(TerminalInputSplit, SequenceSplitOverReadsIsOneKey) {
    TerminalInput input;
    std::vector<InputEvent> out;
    const std::string whole = "\x1b[<0;10;5M\x1bj\x1b[15~\xc3\xa9";
    // Each byte comes in its own read, one microsecond after the last, and Expire runs in between
    // as it would in a loop; it must not break up a sequence already begun.
    for (size_t i = 0; i < whole.size(); ++i) {
        input.Feed({reinterpret_cast<const uint8_t*>(whole.data() + i), 1}, i, out);
        input.Expire(i, out);  // well within the wait
    }
    EXPECT_EQ(out, (std::vector<InputEvent>{M(9, 4, 1), X(0x24), X(0x3F), K(0x82, 0)}));
    // Nothing is left pending after a complete sequence, so no wake-up is due.
    EXPECT_EQ(input.NextDueUs(), UINT64_MAX);
}

TEST(TerminalInputSplit, LoneEscWaitsItsTimeThenCountsAsEsc) {
    TerminalInput input;
    std::vector<InputEvent> out;
    const uint8_t esc = 0x1B;
    input.Feed({&esc, 1}, 1000, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(input.NextDueUs(), 1000 + kEscapeWaitUs);
    // One microsecond short of the wait, Esc may still turn out to begin a sequence.
    input.Expire(1000 + kEscapeWaitUs - 1, out);
    EXPECT_TRUE(out.empty());
    input.Expire(1000 + kEscapeWaitUs, out);
    EXPECT_EQ(out, (std::vector<InputEvent>{K(0x1B, 0x01)}));
    EXPECT_EQ(input.NextDueUs(), UINT64_MAX);
}

TEST(TerminalInputSplit, UnfinishedSequenceTimesOutAsTyped) {
    // Esc then "[" typed by hand: the wait ends, the PC gets Esc and "[".
    TerminalInput input;
    std::vector<InputEvent> out;
    const std::string bytes = "\x1b[";
    input.Feed({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0, out);
    input.Expire(kEscapeWaitUs, out);
    // Both bytes come out as keys of their own, not as one Alt key like Esc and "j".
    EXPECT_EQ(out, (std::vector<InputEvent>{K(0x1B, 0x01), K('[', 0x1A)}));
}

TEST(TerminalInputSplit, EndlessParametersDoNotWedgeTheDecoder) {
    // Line noise that never ends its sequence must not swallow the keys typed after it.
    TerminalInput input;
    std::vector<InputEvent> out;
    // The "a" could itself end a sequence, so it comes out as a key only if the decoder gave up
    // during the digits.
    std::string bytes = "\x1b[" + std::string(100, '1') + "a";
    // The time stays 0 and Expire is not called, so it is the length, not the wait, that ends the
    // sequence.
    for (size_t i = 0; i < bytes.size(); ++i)
        input.Feed({reinterpret_cast<const uint8_t*>(bytes.data() + i), 1}, 0, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), K('a', 0x1E));
}

}  // namespace
}  // namespace host
