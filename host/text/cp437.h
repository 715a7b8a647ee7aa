// The one CP437 <-> Unicode table of the project: the PC's glyphs as the user's terminal shows them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The glyph the PC shows for `code`; the control range 00h-1Fh and 7Fh are the PC's pictures
// (smileys, arrows, the house), 00h a blank.
char32_t Cp437ToUnicode(uint8_t code);

// The CP437 code whose glyph is `ch`; nothing when the PC has no such glyph. ASCII maps to
// itself, controls included, so that keys and text typed in UTF-8 come back as the PC's codes.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// `ch` encoded as UTF-8, appended to `out`.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace host
