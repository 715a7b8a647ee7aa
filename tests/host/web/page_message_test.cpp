// What the page's messages say, and the page's text as the PC's keys.
#include <gtest/gtest.h>

#include "host/web/frame_codec.h"
#include "host/web/web_view.h"

namespace host::web {
namespace {

TEST(PageMessage, EachKindParsesAndAnythingElseIsNothing) {
    const PageMessage key = ParsePageMessage("k5 KeyX x");
    EXPECT_EQ(key.kind, PageMessage::Kind::Key);
    EXPECT_EQ(key.modifiers, 5);
    EXPECT_EQ(key.code, "KeyX");
    EXPECT_EQ(key.key, "x");
    const PageMessage space = ParsePageMessage("k0 Space  ");
    EXPECT_EQ(space.key, " ");
    const PageMessage pointer = ParsePageMessage("m12,24,1");
    EXPECT_EQ(pointer.kind, PageMessage::Kind::Pointer);
    EXPECT_EQ(pointer.column0, 12);
    EXPECT_EQ(pointer.row0, 24);
    EXPECT_EQ(pointer.buttons, 1);
    EXPECT_EQ(ParsePageMessage("w-1").wheel, -1);
    EXPECT_EQ(ParsePageMessage("thello").text, "hello");
    for (const char* bad : {"", "k", "kx KeyX x", "k0 KeyX", "m1,2", "m1,2,3,4", "mx,1,1", "w2", "w", "z"})
        EXPECT_EQ(ParsePageMessage(bad).kind, PageMessage::Kind::Unknown) << bad;
}

TEST(PageMessage, TextBecomesThePcsCharacters) {
    EXPECT_EQ(TextAsCp437("abc"), "abc");
    EXPECT_EQ(TextAsCp437("a\r\nb\nc\rd"), "a\rb\rc\rd");  // every kind of line break is one Enter
    EXPECT_EQ(TextAsCp437("\xe2\x94\x80\xc3\xa9"), "\xc4\x82");  // box drawing and e acute, in CP437
    EXPECT_EQ(TextAsCp437("\xe2\x82\xac!"), "!");  // the euro: no glyph on the PC, left out
    EXPECT_EQ(TextAsCp437("\xff\xc3"), "");  // broken UTF-8
}

TEST(PageMessage, ABoxIsLaidOverTheScreen) {
    Frame f;
    for (size_t i = 0; i < f.cells.size(); i += 2) f.cells[i] = '.', f.cells[i + 1] = 0x07;
    DrawBox(f, {"Help"}, 10, 0x70);
    // Three rows (a blank, the line, a blank) in the middle, centred.
    EXPECT_EQ(f.Character(35, 11), ' ');
    EXPECT_EQ(f.Attribute(35, 11), 0x70);
    EXPECT_EQ(f.Character(37, 12), 'H');
    EXPECT_EQ(f.Character(34, 12), '.');
    EXPECT_EQ(f.Attribute(44, 13), 0x70);
    EXPECT_EQ(f.Character(35, 14), '.');
}

}  // namespace
}  // namespace host::web
