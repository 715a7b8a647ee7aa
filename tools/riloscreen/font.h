// The PC's 8x16 font, as riloscreen names it: the one reader is the host's (host/text/psf_font.h).
#pragma once
#include "host/text/psf_font.h"

namespace riloscreen {
using host::Font;
using host::kDefaultFont;
using host::kGlyphHeight;
using host::kGlyphWidth;
using host::LoadFont;
}  // namespace riloscreen
