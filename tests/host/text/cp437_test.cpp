// The CP437 table both ways: every glyph the PC shows comes back as its code.
#include <gtest/gtest.h>

#include "host/text/cp437.h"

namespace {

TEST(Cp437, EveryCodeButTheBlanksRoundTrips) {
    for (int c = 1; c < 255; ++c) {
        const auto back = host::UnicodeToCp437(host::Cp437ToUnicode(static_cast<uint8_t>(c)));
        ASSERT_TRUE(back.has_value()) << c;
        // ASCII controls type as themselves; their pictures map back to the same codes.
        EXPECT_EQ(*back, c) << c;
    }
}

TEST(Cp437, KnownGlyphs) {
    const struct {
        uint8_t code;
        char32_t glyph;
    } cases[] = {{0x01, U'☺'}, {0x1B, U'←'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
                 {0xB0, U'░'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}};
    for (const auto& c : cases) {
        EXPECT_EQ(host::Cp437ToUnicode(c.code), c.glyph) << int(c.code);
        EXPECT_EQ(host::UnicodeToCp437(c.glyph), c.code) << int(c.code);
    }
    EXPECT_EQ(host::UnicodeToCp437(U'\r'), 13);
    EXPECT_EQ(host::UnicodeToCp437(U'β'), 0xE1);
    EXPECT_FALSE(host::UnicodeToCp437(U'€').has_value());
    EXPECT_FALSE(host::UnicodeToCp437(U'\U0001F600').has_value());
}

TEST(Cp437, Utf8Encoding) {
    std::string out;
    for (char32_t c : {U'A', U'é', U'░', U'\U0001F600'}) host::AppendUtf8(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80");
}

}  // namespace
