// The ANSI renderer: draws the host's text, escape sequences and control bytes through the
// console, one byte at a time, keeping no copy of the screen.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace screen::ansi {

constexpr uint8_t kEsc = 27;
// A sequence that grows past this many characters is shown as text.
constexpr int kSequenceLimit = 50;

// A counted text of at most 255 characters.
struct CountedText {
    uint8_t length = 0;
    std::array<uint8_t, 255> chars{};

    std::string_view View() const { return {reinterpret_cast<const char*>(chars.data()), length}; }
};

struct RendererState {
    CountedText SequenceBuffer;  // ESC, "[", then digits and ";"
    int16_t SavedRow = -1;  // -1: nothing saved
    int16_t SavedColumn = -1;
    uint16_t Foreground = 7;  // 0-31, 16 and more also blink
    uint16_t Background = 0;  // only mod 8 shows
    bool AttributesChanged = false;
    bool Bold = false;
    bool Blink = false;
    bool Reverse = false;
};

extern RendererState Renderer;

void ResetRenderer();
void RenderByte(uint8_t b);

// The renderer's own steps.
void EmitByte(uint8_t b);
void EmitText(std::string_view t);
int16_t NextParameter();

}  // namespace screen::ansi
