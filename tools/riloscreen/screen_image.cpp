/*
 * Feeds bytes to the renderers of one emulated PC and copies its video memory out as an image; the
 * other functions work on text or images alone. The PC and the renderers are shared state, so
 * StartRendering comes before a stream's first byte and wipes what an earlier stream drew.
 */
#include "tools/riloscreen/screen_image.h"

#include <algorithm>
#include <cstring>

#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "pc/ansi_mode.h"
#include "screen/board_ansi.h"
#include "screen/console.h"

namespace riloscreen {

void StartRendering() {
    pc::PowerOn({.virtualClock = true});  // a bell's tone takes no time
    pc::SetStdOutSink(nullptr);  // the console's echo is not wanted here
    screen::console::StartConsole();
    screen::ansi::ResetRenderer();
    screen::board::ResetRenderer();
}

void RenderHostByte(uint8_t b) {
    // The mode is looked up for each byte, so a switch in mid-stream holds from the next byte on.
    if (pc::ActiveAnsiMode != pc::AnsiMode::Board) return screen::ansi::RenderByte(b);
    screen::board::RenderByte(b);
    screen::board::ClearAnswer();  // no host here to answer
}

ScreenImage ShownScreen() {
    ScreenImage image;
    std::memcpy(image.data(), pc::video::Memory(pc::video::ShownSegment()), kImageBytes);
    return image;
}

ScreenImage RenderAnsi(std::string_view bytes) {
    StartRendering();
    for (const char c : bytes) RenderHostByte(static_cast<uint8_t>(c));
    return ShownScreen();
}

// The result points into `file`'s bytes, which must outlive it.
std::string_view PageText(std::string_view file) {
    const size_t end = file.find('\x1a');
    return end == std::string_view::npos ? file : file.substr(0, end);
}

namespace {
// In CR LF LF the second feed is lone too: the byte before it is a line feed.
bool IsLoneLineFeed(std::string_view text, size_t i) { return text[i] == '\n' && (i == 0 || text[i - 1] != '\r'); }
}  // namespace

size_t LoneLineFeeds(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) count += IsLoneLineFeed(text, i);
    return count;
}

std::string LoneLineFeedsAsLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLoneLineFeed(text, i)) out += '\r';
        out += text[i];
    }
    return out;
}

uint8_t MonochromeAttribute(uint8_t colour) {
    const uint8_t blink = colour & 0x80;
    const int foreground = colour & 0x0F;
    const int background = (colour >> 4) & 0x07;
    // The order of the tests matters: 9Eh gives F0h, its background outranking the bright
    // foreground, while 09h gives 0Fh, as only foreground 1 is underlined.
    if (background != 0) return blink | 0x70;
    if (foreground == 1) return blink | 0x01;
    if (foreground >= 8) return blink | 0x0F;
    return blink | 0x07;
}

void MakeMonochrome(ScreenImage& image) {
    // Attributes sit at the odd offsets, after their characters.
    for (size_t i = 1; i < image.size(); i += 2) image[i] = MonochromeAttribute(image[i]);
}

std::vector<ScreenImage> SplitPages(std::string_view file) {
    // The division rounds down: 8100 bytes make two pages of 4000, fewer than 4000 none.
    std::vector<ScreenImage> pages(file.size() / kImageBytes);
    for (size_t p = 0; p < pages.size(); ++p) std::memcpy(pages[p].data(), file.data() + p * kImageBytes, kImageBytes);
    return pages;
}

}  // namespace riloscreen
