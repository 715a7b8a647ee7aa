// The PC's character set (code page 437) and Unicode, both ways: one table for the whole project.
#pragma once
#include <cstdint>
#include <optional>

namespace host {

// The glyph the adapter shows for a character byte (00h shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The character byte for a code point; ASCII maps to itself; nothing where CP437 has no glyph.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

}  // namespace host
