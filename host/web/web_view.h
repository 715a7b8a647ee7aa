// The web view: the PC's screen served to a browser page from the PC's own loop, the page's
// keys, pointer and wheel read back as a terminal's would be. A View like the terminal's: the
// presenter routes its keys and composes what it draws.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/view/frame.h"
#include "host/view/view.h"

namespace host {
struct Settings;
}

namespace host::web {

// The view the settings ask for (RILO_VIEW=web...), for `program`; its Start says on standard
// error why it cannot serve.
std::unique_ptr<View> MakeWebView(const Settings& settings, const std::string& program);

// What the page's text messages ask for, parsed: a key (`k`), text typed or pasted (`t`), the
// pointer (`m`), the wheel (`w`). Exposed for the tests.
struct PageMessage {
    enum class Kind { Key, Text, Pointer, Wheel, Unknown } kind = Kind::Unknown;
    int modifiers = 0;  // 1 Shift, 2 Ctrl, 4 Alt
    std::string_view code, key, text;
    int column0 = 0, row0 = 0, buttons = 0, wheel = 0;
};
PageMessage ParsePageMessage(std::string_view message);

// The bytes of a UTF-8 text as the PC's keys: CP437 characters, a line break as one Enter,
// a character the PC has no glyph for left out.
std::string TextAsCp437(std::string_view utf8);

// Lays `lines` (UTF-8) into `frame` as a box of attribute `attribute`, centred, `width` cells wide.
void DrawBox(Frame& frame, const std::vector<std::string>& lines, int width, uint8_t attribute);

}  // namespace host::web
