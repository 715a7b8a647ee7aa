// Settings read from the environment, in one place.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/ansi_mode.h"

namespace host {

// The terminal type a telnet line tells the server unless RILO_TTYPE names another.
inline constexpr const char* kDefaultTerminalType = "ANSI";

// The rows of scrollback kept unless RILO_SCROLLBACK says otherwise, and the most it may say.
inline constexpr size_t kDefaultScrollbackRows = 10'000;
inline constexpr size_t kMostScrollbackRows = 1'000'000;

struct Settings {
    std::array<std::string, 4> com;  // RILO_COM1..RILO_COM4 as given; empty where unset
    std::array<int, 4> comIrq{};  // RILO_COM1_IRQ..RILO_COM4_IRQ: the card's IRQ line, 2-7; 0 for standard
    bool monochrome = false;  // RILO_VIDEO=mono
    bool mouse = true;  // RILO_MOUSE=off turns it off
    bool desqview = false;  // RILO_DESQVIEW=on
    std::string terminalType = kDefaultTerminalType;  // RILO_TTYPE: printable ASCII, 1 to 40 characters
    size_t scrollbackRows = kDefaultScrollbackRows;  // RILO_SCROLLBACK: 0 keeps none
    pc::AnsiMode ansi = pc::AnsiMode::Classic;  // RILO_ANSI=bbs: the board mode; classic or unset: today's
    std::string captureFile;  // RILO_CAPTURE: the file the host's bytes are appended to from the start
    std::vector<std::string> dataFolders;  // where an installed terminal's board files are, after PATH
    std::string view;  // RILO_VIEW: empty for the user's terminal; `web`, `web:PORT`, `web:ADDR:PORT` for a browser
    std::string webCertificate, webKey;  // RILO_WEB_CERT, RILO_WEB_KEY: PEM files, for a web view over TLS
    std::vector<std::string> refused;  // settings not taken, and why: told on standard error at start
};

Settings ReadSettings();

// The folders an installed terminal's files are looked for in: $XDG_DATA_HOME/rilocomm (where
// unset or not absolute, ~/.local/share/rilocomm), then share/rilocomm beside the bin folder
// that holds the program itself, so that a tree installed under any prefix, or moved, finds its own.
std::vector<std::string> DataFolders(std::string_view xdgDataHome, std::string_view home,
                                     std::string_view programPath);

}  // namespace host
