// riloscreen: renders ANSI text into screen images and board-screen files, shows them, and replays captures.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "pc/ansi_mode.h"
#include "tools/riloscreen/font.h"
#include "tools/riloscreen/play.h"
#include "tools/riloscreen/png_image.h"
#include "tools/riloscreen/screen_image.h"
#include "tools/riloscreen/terminal_view.h"

namespace {

using namespace riloscreen;

// Command functions return these two codes and main passes them on as the exit status, so they
// have to agree with the last line of kHelp.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

// The font path sits in an ordinary literal between two raw ones, and the compiler joins the
// three. It is written out here, so a change to kDefaultFont does not reach this text.
const char* const kHelp = R"(Usage:
  riloscreen render [--crlf] [--bbs] [FILE] -o IMAGE
      Feeds FILE (standard input when FILE is absent or "-") up to its first 1Ah byte (DOS's
      end of file, so a SAUCE record is dropped) through the terminal's ANSI renderer onto a
      blank screen (every cell a blank in light grey on black, the cursor at the top left) and
      writes the 4,000-byte screen image: of a capture, its last screen. A sequence still being
      collected at the end of the input is not drawn. Prints nothing.
  riloscreen board [--mono] [--crlf] [--bbs] -o BOARD PAGE...
      Renders each PAGE file (ANSI text; it ends at the first 1Ah byte, as for render) into one
      screen image and writes them in order as a board-screen file, page 0 first. With --mono
      the attributes become those a monochrome adapter shows (07h normal, 0Fh bright, 70h
      reverse, 01h underline, blink kept): BOARD.MON from the pages of BOARD.CLR.
      --crlf (render and board): a line feed without a carriage return before it is read as
      CR LF, a line end. Without it the renderer's line feed keeps the column, so a file that
      ends its lines with LF alone draws as a staircase; riloscreen says so on standard error.
      --bbs (render, board, play, and show and png with --ansi): through the board mode's
      renderer (RILO_ANSI=bbs), the ANSI that BBS terminals draw, in place of the classic one.
  riloscreen play FILE [--bps N] [--bbs]
      Replays FILE, a host's byte stream (a capture), in this terminal through the renderer, as
      the terminal draws it: every byte, in the colours show uses, its bells rung, at N bits
      per second (ten bits a byte) or by default a line at a time, as fast as the terminal
      takes it. It draws in the window's top rows, what they showed moved up into the
      scrollback first. q or Ctrl-C leaves early. At the end the last screen stays, the cursor
      on the line under it, and the terminal's modes are as they were.
  riloscreen show FILE [PAGE]
  riloscreen show --ansi [--bbs] FILE
      Shows a screen image, or page PAGE (default 0) of a board-screen file, in this terminal:
      CP437 glyphs as Unicode, the PC's colours in what TERM offers (24-bit where COLORTERM says
      truecolor, else 256, 16 or 8 colours, or none). A file whose size is not a multiple of
      4,000 bytes is neither, and is refused. With --ansi, FILE is ANSI text, rendered as
      render does (up to its first 1Ah byte) and shown.
  riloscreen png FILE [PAGE] -o OUT.png [--font PSF]
  riloscreen png --ansi [--bbs] FILE -o OUT.png [--font PSF]
      The same page as a 640x400 picture in 8x16 glyphs and the VGA palette. The font is a PC
      Screen Font with a Unicode table (default )"
                          "/usr/share/consolefonts/default8x16.psf.gz"
                          R"(,
      from Debian's console-data).
  riloscreen --help
Exit status: 0 on success, 1 when a file cannot be read or written, 2 for a wrong command line.
)";

// Prints and returns the code without exiting, so a command can end with a single return
// statement. Failure works the same way but leaves out the hint at --help, since there the command
// line was well formed.
int UsageError(const std::string& message) {
    std::cerr << "riloscreen: " << message << "\nTry 'riloscreen --help'.\n";
    return kUsageError;
}

int Failure(const std::string& message) {
    std::cerr << "riloscreen: " << message << "\n";
    return kFailure;
}

// Far beyond any board file or session capture; a device such as /dev/zero never ends.
constexpr size_t kMostInputBytes = 64u << 20;

// The whole of `in`, or false with errno EFBIG once it passes kMostInputBytes.
bool ReadBounded(std::istream& in, std::string& out) {
    // The limit below is measured on the size of `out`, so bytes left from earlier would count
    // towards it and end up in front of the input.
    out.clear();
    char buffer[65536];
    // A short last read sets the stream's fail bit although it delivered bytes, so the loop goes
    // by gcount instead of the stream's state. An input of 70,000 bytes comes as 65,536, then
    // 4,464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer), in.gcount() > 0) {
        // Tested before the append, so `out` never grows past the limit; an input of exactly 64
        // MiB still passes.
        if (out.size() + static_cast<size_t>(in.gcount()) > kMostInputBytes) {
            // The callers build their message from errno, so this is how the reason reaches the
            // user.
            errno = EFBIG;
            return false;
        }
        out.append(buffer, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end sets the eof and fail bits but not bad, so fail() here would reject every
    // complete read. An empty input counts as success and leaves `out` empty.
    return !in.bad();
}

bool ReadFile(const std::string& path, std::string& out) {
    if (path == "-") return ReadBounded(std::cin, out);
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    return ReadBounded(f, out);
}

// Pages go out back to back with no header or count, so page n starts at n times 4,000 bytes, and
// the single image from render is also a board file of one page.
bool WriteFile(const std::string& path, const std::vector<ScreenImage>& pages) {
    // Opening empties an existing file at once. Render and Board get here only after reading all
    // their input, so the output may have the same name as an input.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (const auto& page : pages) f.write(reinterpret_cast<const char*>(page.data()), page.size());
    // Buffered bytes may reach the disk only on closing, and the destructor would drop an error
    // from that. A failed open sets the same fail bit, so the one test below covers opening,
    // writing and closing.
    f.close();
    return !f.fail();
}

// The options a command takes.
struct Accepts {
    // An option left false is unknown to Parse, so `show --mono FILE` is refused and not silently
    // ignored.
    bool output = false;
    bool mono = false;
    bool font = false;
    bool crlf = false;
    bool bps = false;
    bool ansi = false;
    bool bbs = false;
};

// The command's arguments: positional ones, the values of -o, --font and --bps, and the flags.
struct Arguments {
    // Kept in command-line order, which for board is the order of the pages.
    std::vector<std::string> positional;
    std::optional<std::string> output;
    std::optional<std::string> font;
    // Still text here; PlayCommand checks the range and quotes the original wording when it
    // refuses it.
    std::optional<std::string> bps;
    bool mono = false;
    bool crlf = false;
    bool ansi = false;
    // Empty means the parse succeeded. Otherwise the other fields may be only partly filled, and
    // main stops before using them.
    std::string error;
};

Arguments Parse(int argc, char** argv, const Accepts& accepts) {
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Points at the field waiting for a value, or stays null for a flag or a positional
        // argument, so the three options with values share the code below. The next argument is
        // taken whatever it looks like, and a repeated option keeps its last value.
        std::optional<std::string>* value = nullptr;
        if (accepts.output && (arg == "-o" || arg == "--output")) value = &a.output;
        if (accepts.font && arg == "--font") value = &a.font;
        if (accepts.bps && arg == "--bps") value = &a.bps;
        if (value) {
            if (i + 1 >= argc) {
                a.error = arg + (value == &a.bps ? " needs a number of bits per second" : " needs a file name");
                return a;
            }
            *value = argv[++i];
        } else if (accepts.mono && arg == "--mono") {
            a.mono = true;
        } else if (accepts.crlf && arg == "--crlf") {
            a.crlf = true;
        } else if (accepts.ansi && arg == "--ansi") {
            a.ansi = true;
        } else if (accepts.bbs && arg == "--bbs") {
            // The one flag with no field in Arguments: it sets a global of the pc namespace.
            // Parsing ends before any command runs, so the mode is in place before the first byte
            // is rendered.
            pc::ActiveAnsiMode = pc::AnsiMode::Board;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // The size test lets a lone "-" through as a positional argument, which ReadFile takes
            // as standard input. A file whose name starts with a dash has to be given as ./-name.
            a.error = "unknown option " + arg;
            return a;
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

// The files whose lines end in LF alone, read without --crlf: told once, after they are read.
class LoneLineFeedNote {
public:
    void Check(const std::string& path, std::string_view text) {
        if (LoneLineFeeds(text) != 0) paths_.push_back(path);
    }
    // Names the first file and counts the rest: with three paths a.ans, b.ans and c.ans it says
    // "a.ans and 2 more files".
    void Tell() const {
        if (paths_.empty()) return;
        std::string files = paths_[0];
        const size_t more = paths_.size() - 1;
        if (more != 0) files += " and " + std::to_string(more) + (more == 1 ? " more file" : " more files");
        std::cerr << "riloscreen: " << files
                  << ": line feeds without a carriage return keep the column and draw a staircase; "
                     "--crlf reads them as line ends\n";
    }

private:
    std::vector<std::string> paths_;
};

// What the renderer gets of an ANSI file: its text up to 1Ah, with --crlf its lone LFs as CR LF.
std::string AnsiText(const std::string& path, std::string_view file, bool crlf, LoneLineFeedNote& note) {
    // The cut comes first, so line feeds behind the 1Ah byte are neither converted nor reported.
    const std::string_view text = PageText(file);
    if (crlf) return LoneLineFeedsAsLineEnds(text);
    note.Check(path, text);
    return std::string(text);
}

int Render(const Arguments& a) {
    if (!a.output) return UsageError("render needs -o IMAGE");
    if (a.positional.size() > 1) return UsageError("render takes one input file");
    const std::string input = a.positional.empty() ? "-" : a.positional[0];
    std::string bytes;
    if (!ReadFile(input, bytes)) return Failure("cannot read " + input + ": " + std::strerror(errno));
    LoneLineFeedNote note;
    const ScreenImage image = RenderAnsi(AnsiText(input == "-" ? "standard input" : input, bytes, a.crlf, note));
    note.Tell();
    if (!WriteFile(*a.output, {image})) return Failure("cannot write " + *a.output);
    return 0;
}

// The output is opened only when every page has been read and rendered, so one unreadable page
// leaves an existing board file as it was.
int Board(const Arguments& a) {
    if (!a.output) return UsageError("board needs -o BOARD");
    if (a.positional.empty()) return UsageError("board needs at least one page file");
    std::vector<ScreenImage> pages;
    LoneLineFeedNote note;
    for (const auto& path : a.positional) {
        std::string bytes;
        if (!ReadFile(path, bytes)) return Failure("cannot read " + path + ": " + std::strerror(errno));
        pages.push_back(RenderAnsi(AnsiText(path, bytes, a.crlf, note)));
        // Works on the finished image, after the renderer has set the colour attributes it
        // translates.
        if (a.mono) MakeMonochrome(pages.back());
    }
    note.Tell();
    // Pages 0 to 16 make 17. An eighteenth file brings only the warning: its page is still written
    // and the exit status stays 0.
    if (pages.size() > 17) std::cerr << "riloscreen: warning: the terminals show pages 0 to 16 only\n";
    if (!WriteFile(*a.output, pages)) return Failure("cannot write " + *a.output);
    return 0;
}

// The screen an ANSI file draws, for show and png --ansi.
int LoadAnsiPage(const Arguments& a, ScreenImage& page) {
    // Like LoadPage, returns 0 with `page` filled, or the exit status of an error already printed,
    // in which case `page` is untouched.
    if (a.positional.size() != 1) return UsageError("--ansi takes one ANSI file and no page");
    const std::string& path = a.positional[0];
    std::string bytes;
    if (!ReadFile(path, bytes)) return Failure("cannot read " + path + ": " + std::strerror(errno));
    LoneLineFeedNote note;
    // Always false, since main accepts --crlf for render and board alone.
    page = RenderAnsi(AnsiText(path, bytes, false, note));
    note.Tell();
    return 0;
}

// The page named on the command line, from a screen image or a board file.
int LoadPage(const Arguments& a, ScreenImage& page) {
    if (a.ansi) return LoadAnsiPage(a, page);
    if (a.positional.empty()) return UsageError("name a screen image or board file");
    if (a.positional.size() > 2) return UsageError("too many arguments");
    const std::string& path = a.positional[0];
    size_t number = 0;
    if (a.positional.size() == 2) {
        const std::string& text = a.positional[1];
        // std::stoul would throw on "x" and accept "3x" or "-1", so only digits get past this
        // test. Five of them at most keep the number at 99,999 or less, which cannot overflow.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5)
            return UsageError("PAGE must be a page number, not '" + text + "'");
        number = std::stoul(text);
    }
    std::string bytes;
    if (!ReadFile(path, bytes)) return Failure("cannot read " + path + ": " + std::strerror(errno));
    // Anything else (a raw .ans above all) would be drawn as cells of garbage.
    if (bytes.size() % kImageBytes != 0)
        return Failure(path + " is not a screen image or board-screen file: its " + std::to_string(bytes.size()) +
                       " bytes are not whole screens of 4,000; for ANSI text, use --ansi");
    const auto pages = SplitPages(bytes);
    // An empty file passes the size test above, as 0 is a multiple of 4,000, and is stopped here.
    // The message below relies on that, because size() - 1 would wrap round with no pages.
    if (pages.empty()) return Failure(path + " holds no whole screen (4,000 bytes)");
    // A file of 12,000 bytes holds three pages: 2 is the last number accepted, and 3 gets "has
    // pages 0 to 2, not 3".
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

int PlayCommand(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError("play takes one capture file");
    // Stays empty without --bps, which asks Play for its default pace of a line at a time.
    std::optional<long> bitsPerSecond;
    if (a.bps) {
        const std::string& text = *a.bps;
        // Nine digits at most give 999,999,999, which fits even a 32-bit long, so std::stol cannot
        // throw. The test below looks at `digits` first and so never converts anything else.
        const bool digits =
            !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stol(text) < 1 || std::stol(text) > kMostBitsPerSecond)
            return UsageError("--bps must be a number of bits per second from 1 to " +
                              std::to_string(kMostBitsPerSecond) + ", not '" + text + "'");
        bitsPerSecond = std::stol(text);
    }
    const std::string& path = a.positional[0];
    std::string bytes;
    if (!ReadFile(path, bytes)) return Failure("cannot read " + path + ": " + std::strerror(errno));
    // The capture goes in as read, without AnsiText, so a 1Ah byte does not end it and its line
    // feeds stay as they are.
    return Play(bytes, bitsPerSecond, host::TerminalColourDepth());
}

int Png(const Arguments& a) {
    if (!a.output) return UsageError("png needs -o OUT.png");
    ScreenImage page;
    // The page comes before the font, so a wrong argument or unreadable input is reported first.
    // LoadPage has already printed the message for a nonzero status.
    if (const int status = LoadPage(a, page)) return status;
    // Shared by LoadFont and WritePng, which put the reason for a failure in it.
    std::string error;
    const auto font = LoadFont(a.font.value_or(kDefaultFont), error);
    if (!font) return Failure(error + " (install Debian's console-data, or name an 8x16 font with --font)");
    if (!WritePng(page, *font, *a.output, error)) return Failure(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("name a command: render, board, play, show or png");
    const std::string command = argv[1];
    // Help is recognised only as the first argument; after a command, Parse treats --help as an
    // unknown option. It goes to standard output with status 0, while usage errors go to standard
    // error.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return 0;
    }
    // Worked out before parsing, because the options Parse accepts depend on the command.
    const bool isRender = command == "render", isBoard = command == "board", isPng = command == "png",
               isPlay = command == "play", isShow = command == "show";
    const Arguments a = Parse(argc, argv,
                              {.output = isRender || isBoard || isPng,
                               .mono = isBoard,
                               .font = isPng,
                               .crlf = isRender || isBoard,
                               .bps = isPlay,
                               .ansi = isShow || isPng,
                               .bbs = isRender || isBoard || isPlay || isShow || isPng});
    if (!a.error.empty()) return UsageError(a.error);
    if (isRender) return Render(a);
    if (isBoard) return Board(a);
    if (isPlay) return PlayCommand(a);
    if (isShow) return Show(a);
    if (isPng) return Png(a);
    // Reached when no command matched and Parse found nothing to object to. An unknown command
    // accepts no options, so one given with it is reported first, by the error test above.
    return UsageError("unknown command '" + command + "'");
}
