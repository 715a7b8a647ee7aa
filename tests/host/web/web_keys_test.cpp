// The page's keys as BIOS keys: the terminal's own (Alt-X, Alt-H, Alt-C, Alt-J, PgUp), the
// cursor keys board mode reads, Ctrl letters, and characters of the player's own layout.
#include "host/web/web_keys.h"

#include <gtest/gtest.h>

#include "host/view/key_queue.h"
#include "pc/keyboard.h"

namespace host::web {
namespace {

namespace scan = pc::keyboard::scan;

TEST(WebKeys, EachKeyIsTheBiosKeyAPcKeyboardGives) {
    struct Case {
        PageKey key;
        BiosKey expected;
    };
    const Case cases[] = {
        {{"KeyX", "x", false, false, true}, kAltXKey},
        {{"KeyH", "h", false, false, true}, kAltHKey},
        {{"KeyC", "c", false, false, true}, kAltCKey},
        {{"KeyJ", "j", false, false, true}, kAltJKey},
        {{"KeyX", "X", true, false, true}, kAltXKey},  // Shift does not change an Alt key
        {{"PageUp", "PageUp"}, {0, scan::kPageUp}},
        {{"PageDown", "PageDown"}, {0, scan::kPageDown}},
        {{"PageUp", "PageUp", true}, {0, scan::kPageUp, true}},  // Shift-PgUp: the look back in board mode
        {{"ArrowUp", "ArrowUp"}, {0, scan::kUp}},
        {{"ArrowDown", "ArrowDown"}, {0, scan::kDown}},
        {{"ArrowLeft", "ArrowLeft"}, {0, scan::kLeft}},
        {{"ArrowRight", "ArrowRight"}, {0, scan::kRight}},
        {{"Home", "Home"}, {0, scan::kHome}},
        {{"End", "End"}, {0, scan::kEnd}},
        {{"Delete", "Delete"}, {0, scan::kDelete}},
        {{"Numpad8", "ArrowUp"}, {0, scan::kUp}},  // the keypad with Num Lock off
        {{"Numpad8", "8"}, {'8', scan::kUp}},  // and on
        {{"F1", "F1"}, {0, scan::kF1}},
        {{"F10", "F10"}, {0, 0x44}},
        {{"F12", "F12"}, {0, scan::kF12}},
        {{"F1", "F1", true}, {0, 0x54}},
        {{"F2", "F2", false, true}, {0, 0x5F}},
        {{"F3", "F3", false, false, true}, {0, 0x6A}},
        {{"Enter", "Enter"}, {0x0D, scan::kEnter}},
        {{"NumpadEnter", "Enter"}, {0x0D, scan::kEnter}},
        {{"Enter", "Enter", false, true}, {0x0A, scan::kEnter}},
        {{"Escape", "Escape"}, {0x1B, scan::kEscape}},
        {{"Backspace", "Backspace"}, {0x08, scan::kBackspace}},
        {{"Tab", "Tab"}, {0x09, scan::kTab}},
        {{"Tab", "Tab", true}, {0, scan::kTab}},
        {{"KeyC", "c", false, true}, {0x03, 0x2E}},  // Ctrl-C goes to the host as 03h
        {{"KeyA", "a", false, true}, {0x01, 0x1E}},
        {{"BracketLeft", "[", false, true}, {0x1B, 0x1A}},
        {{"Digit1", "1", false, false, true}, {0, scan::kAlt1}},
        {{"Digit0", "0", false, false, true}, {0, static_cast<uint8_t>(scan::kAlt1 + 9)}},
        {{"Equal", "=", false, false, true}, {0, static_cast<uint8_t>(scan::kAlt1 + 11)}},
        {{"KeyA", "a"}, {'a', 0x1E}},
        {{"KeyA", "A", true}, {'A', 0x1E}},
        {{"Digit2", "@", true}, {'@', 0x03}},
        {{"Space", " "}, {' ', 0x39}},
        {{"KeyZ", "y"}, {'y', 0x2C}},  // a German layout: the character typed, the key's own scan code
    };
    for (const Case& c : cases) {
        const KeyAction action = ActionForKey(c.key);
        ASSERT_TRUE(action.key) << c.key.code << " " << c.key.key;
        EXPECT_EQ(*action.key, c.expected) << c.key.code << " " << c.key.key;
        EXPECT_TRUE(action.text.empty());
    }
}

TEST(WebKeys, CharactersBeyondAsciiAreTextAndKeysThePcLacksAreNothing) {
    // AltGr (Ctrl and Alt) types the layout's character; a character beyond ASCII goes as text.
    const KeyAction altGr = ActionForKey({"KeyQ", "@", false, true, true});
    ASSERT_TRUE(altGr.key);
    EXPECT_EQ(*altGr.key, (BiosKey{'@', 0x10}));
    const KeyAction umlaut = ActionForKey({"Quote", "\xc3\xa4"});
    EXPECT_FALSE(umlaut.key);
    EXPECT_EQ(umlaut.text, "\xc3\xa4");
    for (const PageKey& none : {PageKey{"KeyQ", "q", false, false, true} /* Alt-Q is Alt-Q */}) {
        const KeyAction action = ActionForKey(none);
        ASSERT_TRUE(action.key);
        EXPECT_EQ(*action.key, (BiosKey{0, 0x10}));
    }
    for (const PageKey& none : {PageKey{"AudioVolumeUp", "AudioVolumeUp"}, PageKey{"Comma", ",", false, false, true},
                                PageKey{"Period", ".", false, true}, PageKey{"ContextMenu", "ContextMenu"}}) {
        const KeyAction action = ActionForKey(none);
        EXPECT_FALSE(action.key) << none.code;
        EXPECT_TRUE(action.text.empty()) << none.code;
    }
}

}  // namespace
}  // namespace host::web
