#include "host/settings.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace host {
namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// What a telnet server may be told as a terminal type: it becomes the server's TERM.
bool IsTerminalTypeName(std::string_view name) {
    constexpr size_t kLongest = 40;
    if (name.empty() || name.size() > kLongest) return false;
    for (char c : name)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}
// The program's own file, links taken out: what the kernel ran.
std::string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n)) : "";
}

std::string_view Folder(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}
}  // namespace

std::vector<std::string> DataFolders(std::string_view xdgDataHome, std::string_view home,
                                     std::string_view programPath) {
    std::vector<std::string> folders;
    if (!xdgDataHome.empty() && xdgDataHome[0] == '/')
        folders.push_back(std::string(xdgDataHome) + "/rilocomm");
    else if (!home.empty() && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/share/rilocomm");
    const std::string_view bin = Folder(programPath);
    if (!bin.empty() && bin.substr(bin.rfind('/') + 1) == "bin")
        folders.push_back(std::string(Folder(bin)) + "/share/rilocomm");
    return folders;
}

Settings ReadSettings() {
    Settings s;
    for (int i = 0; i < 4; ++i) {
        const std::string port = "RILO_COM" + std::to_string(i + 1);
        s.com[i] = Env(port.c_str());
        // Only the first 8259's free lines: 0 and 1 are the timer's and the keyboard's.
        const std::string irq = Env((port + "_IRQ").c_str());
        if (irq.size() == 1 && irq[0] >= '2' && irq[0] <= '7') s.comIrq[i] = irq[0] - '0';
    }
    s.monochrome = Env("RILO_VIDEO") == "mono";
    s.mouse = Env("RILO_MOUSE") != "off";
    s.desqview = Env("RILO_DESQVIEW") == "on";
    const std::string ttype = Env("RILO_TTYPE");
    if (IsTerminalTypeName(ttype))
        s.terminalType = ttype;
    else if (!ttype.empty())  // the value itself is not repeated: it may hold control bytes
        s.refused.push_back(std::string("RILO_TTYPE is not a terminal type name (printable ASCII, 1 to 40 characters); "
                                        "telnet lines tell the server ") +
                            kDefaultTerminalType);
    const std::string rows = Env("RILO_SCROLLBACK");
    if (!rows.empty()) {
        const bool digits = rows.size() <= 7 && rows.find_first_not_of("0123456789") == std::string::npos;
        if (digits && std::stoul(rows) <= kMostScrollbackRows)
            s.scrollbackRows = std::stoul(rows);
        else
            s.refused.push_back("RILO_SCROLLBACK is not a number of rows from 0 to " +
                                std::to_string(kMostScrollbackRows) + "; " + std::to_string(kDefaultScrollbackRows) +
                                " rows are kept");
    }
    const std::string ansi = Env("RILO_ANSI");
    if (ansi == "bbs")
        s.ansi = pc::AnsiMode::Board;
    else if (!ansi.empty() && ansi != "classic")
        s.refused.push_back("RILO_ANSI is neither bbs nor classic; the classic ANSI renderer draws");
    s.captureFile = Env("RILO_CAPTURE");
    s.view = Env("RILO_VIEW");
    if (!s.view.empty() && s.view != "web" && !s.view.starts_with("web:")) {
        s.refused.push_back("RILO_VIEW is not web, web:PORT or web:ADDR:PORT; the screen shows in this terminal");
        s.view.clear();
    }
    s.webCertificate = Env("RILO_WEB_CERT");
    s.webKey = Env("RILO_WEB_KEY");
    s.dataFolders = DataFolders(Env("XDG_DATA_HOME"), Env("HOME"), ProgramPath());
    return s;
}

}  // namespace host
