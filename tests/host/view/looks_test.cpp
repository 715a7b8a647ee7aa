// The looks beside the colours: a monochrome adapter's attributes, and the palette answers.
#include <gtest/gtest.h>

#include <set>

#include "host/view/colours.h"

namespace host {
namespace {

TEST(MdaLook, TheAdaptersFiveLooks) {
    struct Case {
        uint8_t attribute;
        MonoLook look;
    };
    const MonoLook normal{};
    for (const Case& c : {
             Case{0x07, normal},
             Case{0x17, normal},  // a background other than 0 or 7 does not show
             Case{0x01, {.underline = true}},
             Case{0x09, {.underline = true, .bright = true}},
             Case{0x0F, {.bright = true}},
             Case{0x70, {.reverse = true}},
             Case{0x78, {.bright = true, .reverse = true}},
             Case{0x7F, {.bright = true}},  // light on light is no reverse
             Case{0x00, {.invisible = true}},
             Case{0x08, {.invisible = true}},
             Case{0x80, {.invisible = true, .blink = true}},
             Case{0x87, {.blink = true}},
             Case{0xF0, {.reverse = true, .blink = true}},
             Case{0x81, {.underline = true, .blink = true}},
         }) {
        EXPECT_EQ(MdaLook(c.attribute), c.look) << std::hex << int(c.attribute);
    }
}

// Each colour set's look of an attribute byte: the pair of its colours, or what stands in for them.
TEST(AttributeLook, EachColourSetShowsTheByteItsOwnWay) {
    struct Case {
        ColourSet set;
        uint8_t attribute;
        CellLook look;
    };
    constexpr int kPairs = 256;
    for (const Case& c : {
             Case{ColourSet::Ansi16, 0x1E, {.pair = ColourPair(14, 1)}},  // yellow on blue
             Case{ColourSet::Xterm256, 0x07, {.pair = ColourPair(7, 0)}},
             Case{ColourSet::Direct, 0xCF, {.blink = true, .pair = ColourPair(15, 4)}},  // bit 7 blinks, not bright
             Case{ColourSet::Redefined, 0x70, {.pair = ColourPair(0, 7)}},
             Case{ColourSet::Ansi8, 0x1E, {.bold = true, .pair = ColourPair(6, 1)}},  // bright half as bold
             Case{ColourSet::Ansi8, 0x06, {.pair = ColourPair(6, 0)}},
             Case{ColourSet::None, 0x07, {}},
             Case{ColourSet::None, 0x0F, {.bold = true}},
             Case{ColourSet::None, 0x70, {.reverse = true}},  // dark on light
             Case{ColourSet::None, 0xF8, {.bold = true, .blink = true, .reverse = true}},
             Case{ColourSet::Mono, 0x01, {.underline = true}},
             Case{ColourSet::Mono, 0x00, {.blank = true}},
             Case{ColourSet::Mono, 0xF8, {.bold = true, .blink = true, .reverse = true}},
         }) {
        EXPECT_EQ(AttributeLook(c.set, c.attribute, kPairs), c.look)
            << static_cast<int>(c.set) << " " << std::hex << int(c.attribute);
    }
    // A terminal with too few pairs keeps its own colours for the pairs it lacks.
    EXPECT_EQ(AttributeLook(ColourSet::Ansi16, 0x07, 64).pair, ColourPair(7, 0));
    EXPECT_EQ(AttributeLook(ColourSet::Ansi16, 0x1E, 64).pair, 0);
    EXPECT_EQ(TerminalColour(ColourSet::Ansi8, 14), 3);  // yellow's dark half
    EXPECT_EQ(TerminalColour(ColourSet::Ansi16, 1), 4);
    EXPECT_EQ(TerminalColour(ColourSet::Redefined, 6), kPaletteFirst + 6);
    EXPECT_EQ(TerminalColour(ColourSet::Direct, 6), 0xAA5500);
    EXPECT_EQ(TerminalColour(ColourSet::Xterm256, 15), 231);
}

TEST(AttributeLook, WithTheAdaptersBlinkOffBitSevenBrightensTheBackground) {
    constexpr int kPairs = 257;  // room for the bright backgrounds' pairs
    EXPECT_EQ(AttributeLook(ColourSet::Direct, 0xCF, kPairs, true), (CellLook{.pair = ColourPair(15, 12)}));
    EXPECT_EQ(AttributeLook(ColourSet::Ansi8, 0x9E, kPairs, true), (CellLook{.bold = true, .pair = ColourPair(6, 9)}));
    EXPECT_EQ(AttributeLook(ColourSet::Xterm256, 0x1E, kPairs, true).pair, ColourPair(14, 1)) << "bit 7 clear";
    // Every pair its own, the bright backgrounds after the 128 dark ones.
    EXPECT_EQ(ColourPair(15, 7), 128);
    EXPECT_EQ(ColourPair(0, 8), 129);
    EXPECT_EQ(ColourPair(15, 15), 256);
    // Short of pairs: the dark half, still not blinking; the monochrome adapter is left as it is.
    EXPECT_EQ(AttributeLook(ColourSet::Ansi16, 0xCF, 129, true), (CellLook{.pair = ColourPair(15, 4)}));
    EXPECT_TRUE(AttributeLook(ColourSet::Mono, 0x87, kPairs, true).blink);
}

// Eight colours and 64 pairs (TERM=linux, xterm, screen): every foreground and background the
// PC can make has a pair of its own, grey on grey too, none past the last.
TEST(Looks, EightColoursGiveEveryPairWithinSixtyFour) {
    std::set<int> pairs;
    for (int fg = 0; fg < 8; ++fg)
        for (int bg = 0; bg < 8; ++bg) {
            const int pair = AttributeLook(ColourSet::Ansi8, static_cast<uint8_t>(bg << 4 | fg), 64).pair;
            EXPECT_LT(pair, 64) << fg << " on " << bg;
            EXPECT_EQ(AttributeLook(ColourSet::Ansi8, static_cast<uint8_t>(bg << 4 | fg | 8), 64).pair, pair);
            pairs.insert(pair);
        }
    EXPECT_EQ(pairs.size(), 64u);
    EXPECT_EQ(PairOf(ColourSet::Ansi8, 7, 0), 0);  // the one pair 0 shows: white on black
    EXPECT_EQ(PairOf(ColourSet::Ansi16, 7, 7), ColourPair(7, 7));
}

TEST(Palette, AnswersAreReadWhicheverWayTheTerminalEndsThem) {
    const std::string answers =
        "\033]4;16;rgb:0000/0000/0000\033\\"
        "x"  // ST, and a key typed in between
        "\033]4;17;rgb:1a1a/2b2b/3c3c\a"  // BEL
        "\033]4;18;?\a"  // our own question echoed: no answer
        "\033]4;19;rgb:ff/ff/ff";  // cut off
    const auto palette = PaletteAnswers(answers);
    ASSERT_EQ(palette.size(), 2u);
    EXPECT_EQ(palette.at(16), "rgb:0000/0000/0000");
    EXPECT_EQ(palette.at(17), "rgb:1a1a/2b2b/3c3c");
    EXPECT_FALSE(HasAttributesAnswer(answers));
    EXPECT_TRUE(HasAttributesAnswer(answers + "\033[?1;2c"));
    EXPECT_FALSE(HasAttributesAnswer("\033[?1;2"));
    EXPECT_EQ(PaletteSetting(30, RgbText(VgaColour(14))), "\033]4;30;rgb:ff/ff/55\033\\");
    const std::string query = PaletteQuery();
    EXPECT_NE(query.find("\033]4;16;?\033\\"), std::string::npos);
    EXPECT_NE(query.find("\033]4;31;?\033\\"), std::string::npos);
    EXPECT_EQ(query.find("\033]4;32;"), std::string::npos);
    EXPECT_EQ(query.substr(query.size() - 3), "\033[c");
}

}  // namespace
}  // namespace host
