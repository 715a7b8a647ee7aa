// riloscreen: renders ANSI text into screen images and board-screen files, and shows them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/riloscreen/font.h"
#include "tools/riloscreen/png_image.h"
#include "tools/riloscreen/screen_image.h"
#include "tools/riloscreen/terminal_view.h"

namespace {

using namespace riloscreen;

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

const char* const kHelp = R"(Usage:
  riloscreen render [FILE] -o IMAGE
      Feeds every byte of FILE (standard input when FILE is absent or "-") through the
      terminal's ANSI renderer onto a blank screen (every cell a blank in light grey on black,
      the cursor at the top left) and writes the 4,000-byte screen image. A sequence still being collected
      at the end of the input is not drawn. Prints nothing.
  riloscreen board [--mono] -o BOARD PAGE...
      Renders each PAGE file (ANSI text; it ends at the first 1Ah byte, so a SAUCE record is
      dropped) into one screen image and writes them in order as a board-screen file, page 0
      first. With --mono the attributes become those a monochrome adapter shows (07h normal,
      0Fh bright, 70h reverse, 01h underline, blink kept): BOARD.MON from the pages of BOARD.CLR.
  riloscreen show FILE [PAGE]
      Shows a screen image, or page PAGE (default 0) of a board-screen file, in this terminal:
      CP437 glyphs as Unicode, the PC's colours in what TERM offers (24-bit where COLORTERM says
      truecolor, else 256, 16 or 8 colours, or none).
  riloscreen png FILE [PAGE] -o OUT.png [--font PSF]
      The same page as a 640x400 picture in 8x16 glyphs and the VGA palette. The font is a PC
      Screen Font with a Unicode table (default )"
                          "/usr/share/consolefonts/default8x16.psf.gz"
                          R"(,
      from Debian's console-data).
  riloscreen --help
Exit status: 0 on success, 1 when a file cannot be read or written, 2 for a wrong command line.
)";

int UsageError(const std::string& message) {
    std::cerr << "riloscreen: " << message << "\nTry 'riloscreen --help'.\n";
    return kUsageError;
}

int Failure(const std::string& message) {
    std::cerr << "riloscreen: " << message << "\n";
    return kFailure;
}

bool ReadFile(const std::string& path, std::string& out) {
    if (path == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        out = s.str();
        return !std::cin.bad();
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}

bool WriteFile(const std::string& path, const std::vector<ScreenImage>& pages) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (const auto& page : pages) f.write(reinterpret_cast<const char*>(page.data()), page.size());
    f.close();
    return !f.fail();
}

// The command's arguments: positional ones, and the values of -o and --font, and --mono.
struct Arguments {
    std::vector<std::string> positional;
    std::optional<std::string> output;
    std::optional<std::string> font;
    bool mono = false;
    std::string error;
};

Arguments Parse(int argc, char** argv, bool allowOutput, bool allowMono, bool allowFont) {
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((allowOutput && (arg == "-o" || arg == "--output")) || (allowFont && arg == "--font")) {
            if (i + 1 >= argc) {
                a.error = arg + " needs a file name";
                return a;
            }
            (arg == "--font" ? a.font : a.output) = argv[++i];
        } else if (allowMono && arg == "--mono") {
            a.mono = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            a.error = "unknown option " + arg;
            return a;
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

int Render(const Arguments& a) {
    if (!a.output) return UsageError("render needs -o IMAGE");
    if (a.positional.size() > 1) return UsageError("render takes one input file");
    const std::string input = a.positional.empty() ? "-" : a.positional[0];
    std::string bytes;
    if (!ReadFile(input, bytes)) return Failure("cannot read " + input + ": " + std::strerror(errno));
    if (!WriteFile(*a.output, {RenderAnsi(bytes)})) return Failure("cannot write " + *a.output);
    return 0;
}

int Board(const Arguments& a) {
    if (!a.output) return UsageError("board needs -o BOARD");
    if (a.positional.empty()) return UsageError("board needs at least one page file");
    std::vector<ScreenImage> pages;
    for (const auto& path : a.positional) {
        std::string bytes;
        if (!ReadFile(path, bytes)) return Failure("cannot read " + path + ": " + std::strerror(errno));
        pages.push_back(RenderAnsi(PageText(bytes)));
        if (a.mono) MakeMonochrome(pages.back());
    }
    if (pages.size() > 17) std::cerr << "riloscreen: warning: the terminals show pages 0 to 16 only\n";
    if (!WriteFile(*a.output, pages)) return Failure("cannot write " + *a.output);
    return 0;
}

// The page named on the command line, from a screen image or a board file.
int LoadPage(const Arguments& a, ScreenImage& page) {
    if (a.positional.empty()) return UsageError("name a screen image or board file");
    if (a.positional.size() > 2) return UsageError("too many arguments");
    const std::string& path = a.positional[0];
    size_t number = 0;
    if (a.positional.size() == 2) {
        const std::string& text = a.positional[1];
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5)
            return UsageError("PAGE must be a page number, not '" + text + "'");
        number = std::stoul(text);
    }
    std::string bytes;
    if (!ReadFile(path, bytes)) return Failure("cannot read " + path + ": " + std::strerror(errno));
    const auto pages = SplitPages(bytes);
    if (pages.empty()) return Failure(path + " holds no whole screen (4,000 bytes)");
    if (number >= pages.size())
        return Failure(path + " has pages 0 to " + std::to_string(pages.size() - 1) + ", not " +
                       std::to_string(number));
    page = pages[number];
    return 0;
}

int Show(const Arguments& a) {
    ScreenImage page;
    if (const int status = LoadPage(a, page)) return status;
    std::cout << TerminalView(page, host::TerminalColourDepth()) << std::flush;
    return 0;
}

int Png(const Arguments& a) {
    if (!a.output) return UsageError("png needs -o OUT.png");
    ScreenImage page;
    if (const int status = LoadPage(a, page)) return status;
    std::string error;
    const auto font = LoadFont(a.font.value_or(kDefaultFont), error);
    if (!font) return Failure(error + " (install Debian's console-data, or name an 8x16 font with --font)");
    if (!WritePng(page, *font, *a.output, error)) return Failure(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("name a command: render, board, show or png");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return 0;
    }
    const bool isBoard = command == "board", isPng = command == "png";
    const Arguments a = Parse(argc, argv, command != "show", isBoard, isPng);
    if (!a.error.empty()) return UsageError(a.error);
    if (command == "render") return Render(a);
    if (isBoard) return Board(a);
    if (command == "show") return Show(a);
    if (isPng) return Png(a);
    return UsageError("unknown command '" + command + "'");
}
