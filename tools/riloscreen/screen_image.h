// Screen images and board files: rendering ANSI text into them on the emulated PC, and reading them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/video.h"

namespace riloscreen {

using pc::video::kColumns;
using pc::video::kRows;
constexpr size_t kImageBytes = pc::video::kScreenBytes;  // one ScreenImage: 80 x 25 (character, attribute)
using ScreenImage = std::array<uint8_t, kImageBytes>;

// A blank screen (20h on 07h, cursor at 1, 1, console attribute 07h) on a fresh PC, and the
// renderers at their start values: ready for RenderHostByte.
void StartRendering();
// What the PC's screen holds now.
ScreenImage ShownScreen();

// One byte through the renderer of pc::ActiveAnsiMode, the classic or the board mode's.
void RenderHostByte(uint8_t b);

// Every byte through the renderer onto a blank screen, from StartRendering. A sequence still
// being collected is not drawn.
ScreenImage RenderAnsi(std::string_view bytes);

// The text of an ANSI art file: it ends at the first 1Ah (DOS's end of file), which drops a
// SAUCE record and its comments.
std::string_view PageText(std::string_view file);

// How many line feeds in `text` have no carriage return before them. Today's art files end
// their lines so; the renderer's line feed keeps the column, so they draw as a staircase.
size_t LoneLineFeeds(std::string_view text);
// `text` with each lone line feed read as a line end: CR LF.
std::string LoneLineFeedsAsLineEnds(std::string_view text);

// The attribute a monochrome adapter shows for a colour one: 07h normal, 0Fh bright, 70h
// reverse for any background, 01h underline for blue, blink kept.
uint8_t MonochromeAttribute(uint8_t colour);
void MakeMonochrome(ScreenImage& image);

// The pages of a board file or of a single screen image; the bytes of a partial last page are not a page.
std::vector<ScreenImage> SplitPages(std::string_view file);

}  // namespace riloscreen
