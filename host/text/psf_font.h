// An 8x16 console font (PC Screen Font, version 1 or 2, gzipped or not) arranged in CP437 order:
// the PC's glyphs for riloscreen's pictures and the web view's page.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr const char* kDefaultFont = "/usr/share/consolefonts/default8x16.psf.gz";

struct Font {
    // One row of 8 pixels a byte, most significant bit leftmost, 16 rows a glyph, CP437 order.
    std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};
};

// Reads `path`; glyphs are placed through the font's Unicode table, so any font that has the
// PC's glyphs serves. On failure, `error` says why.
std::optional<Font> LoadFont(const std::string& path, std::string& error);

}  // namespace host
