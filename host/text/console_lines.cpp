#include "host/text/console_lines.h"

#include "host/text/cp437.h"

namespace host {

std::string PlainText::Translate(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char c : cp437) {
        const auto byte = static_cast<uint8_t>(c);
        if (pendingCr_) {
            pendingCr_ = false;
            if (byte != '\n') out += '\r';  // a lone CR goes back to the line's start
        }
        switch (byte) {
        case '\r': pendingCr_ = true; break;
        case '\n': out += '\n'; break;
        case 0x00:  // telnet's CR NUL, padding
        case 0x07:  // the bell rings on its own road, never as a byte
        case 0x08:  // a plain line cannot be edited backwards
            break;
        default: AppendUtf8(out, Cp437ToUnicode(byte)); break;
        }
    }
    return out;
}

}  // namespace host
