// The ANSI renderer as the core calls it.
#pragma once
#include <cstdint>

#if __has_include("screen/ansi.h")
#include "screen/ansi.h"
namespace term::render {
inline void ResetRenderer() { screen::ansi::ResetRenderer(); }
inline void RenderByte(uint8_t b) { screen::ansi::RenderByte(b); }
}  // namespace term::render
#else
// Until the renderer is in the tree, host bytes go to the console as they come.
#include "screen/console.h"
namespace term::render {
inline void ResetRenderer() {}
inline void RenderByte(uint8_t b) { screen::console::ConsoleWrite(b); }
}  // namespace term::render
#endif
