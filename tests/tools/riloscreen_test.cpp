// riloscreen as outside checks and operators run it, and the pieces it is built from.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tools/riloscreen/screen_image.h"
#include "tools/riloscreen/terminal_view.h"

namespace {

namespace fs = std::filesystem;
using riloscreen::ScreenImage;

// Gives each test its own directory under /tmp and runs the built program there through the shell,
// so file names in the arguments are relative to that directory. out and err hold what the latest
// Run printed; copy them first if a later Run is to be compared with them.
class Riloscreen : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/riloscreen-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a following Run opens it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    std::string Read(const std::string& name) const {
        // A missing file reads as an empty string, and two missing files would compare equal.
        // Check the status of Run or the size before trusting a comparison.
        std::ifstream f(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }

    // Runs riloscreen with `args` (shell words) in the test's directory; stdout and stderr kept.
    int Run(const std::string& args) {
        // The arguments stay unquoted so that a test can put a redirection such as "< in.ans"
        // among them. Only the directory and the program's path are quoted.
        const std::string command = "cd '" + dir.string() + "' && '" RILOSCREEN "' " + args + " >stdout 2>stderr";
        const int status = std::system(command.c_str());
        out = Read("stdout");
        err = Read("stderr");
        // A shell that did not exit normally gives -1, which no test expects as a status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string out, err;
};

// An image holds 25 rows of 80 cells, two bytes to a cell, the character first. Column and row
// count from 1: cell (80, 25) is ((24 * 80) + 79) * 2 = byte 3998. There is no range check, so the
// image must reach that far. The cast lets bytes above 0x7F compare with values such as 0xDB.
uint8_t Char(const std::string& image, int column, int row) {
    return static_cast<uint8_t>(image[((row - 1) * 80 + column - 1) * 2]);
}
// The attribute follows its character: for cell (80, 25) that is byte 3999, the last of a page.
uint8_t Attr(const std::string& image, int column, int row) {
    return static_cast<uint8_t>(image[((row - 1) * 80 + column - 1) * 2 + 1]);
}

TEST_F(Riloscreen, RenderWritesTheScreenImageAndPrintsNothing) {
    // Bold red becomes 0x0C, which is the adapter's red, 4, plus 8 for bright. The reset before
    // the block character on row 2 brings back 0x07.
    Write("in.ans", "\x1b[1;31mHi\r\n\x1b[0m\xdb\x1b[5");  // the last sequence is unfinished
    // The input may be a named file, standard input with no name given, or standard input named
    // "-". All three must give the same screen.
    for (const std::string args :
         {"render in.ans -o out.img", "render -o out.img < in.ans", "render - -o out.img < in.ans"}) {
        SCOPED_TRACE(args);
        ASSERT_EQ(Run(args), 0);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
        const std::string image = Read("out.img");
        ASSERT_EQ(image.size(), 4000u);
        EXPECT_EQ(Char(image, 1, 1), 'H');
        EXPECT_EQ(Attr(image, 2, 1), 0x0C);
        EXPECT_EQ(Char(image, 1, 2), 0xDB);
        EXPECT_EQ(Attr(image, 1, 2), 0x07);
        EXPECT_EQ(Char(image, 2, 2), ' ');  // the unfinished sequence is not drawn
        EXPECT_EQ(Char(image, 80, 25), ' ');
        EXPECT_EQ(Attr(image, 80, 25), 0x07);
    }
}

TEST_F(Riloscreen, BbsRendersThroughTheBoardModeInRenderAndBoard) {
    // A bright background and a sequence the classic renderer prints, a glyph at row 25, column 80.
    Write("in.ans", "\x1b[?7h\x1b[104mA\x1b[25;80HZ");
    // Z goes into the last cell of the screen. The classic renderer then moves on and scrolls one
    // row, which leaves Z on row 24; the board mode keeps it on row 25. The bright blue
    // background, code 104, gives 0x97 there: background 9, foreground 7.
    ASSERT_EQ(Run("render in.ans -o classic.img"), 0);
    ASSERT_EQ(Run("render --bbs in.ans -o bbs.img"), 0);
    ASSERT_EQ(Run("board --bbs -o bbs.brd in.ans"), 0);
    const std::string classic = Read("classic.img"), bbs = Read("bbs.img");
    EXPECT_EQ(Char(classic, 80, 24), 'Z') << "the classic renderer scrolls at the last cell";
    EXPECT_EQ(Char(bbs, 1, 1), 'A');
    EXPECT_EQ(Attr(bbs, 1, 1), 0x97);
    EXPECT_EQ(Char(bbs, 80, 25), 'Z') << "no scroll at the last cell";
    // A board of one page is the same 4,000 bytes as the image that render writes.
    EXPECT_EQ(Read("bbs.brd"), bbs);
    EXPECT_EQ(Run("render --bbs --mono in.ans -o x.img"), 2) << "only board takes --mono";
}

// An input that never ends (a device) is refused with its name, never read until memory runs out.
TEST_F(Riloscreen, AnEndlessInputIsRefused) {
    // The first three commands open the device by name and the last gets it as standard input.
    // Each must end by itself with status 1, or the test would hang.
    for (const char* args : {"show /dev/zero", "show --ansi /dev/zero", "render /dev/zero -o out.img",
                             "render -o out.img </dev/zero"}) {
        EXPECT_EQ(Run(args), 1) << args << ": " << err;
        EXPECT_NE(err.find("cannot read"), std::string::npos) << args << ": " << err;
    }
}

TEST_F(Riloscreen, RenderOfNothingIsABlankScreen) {
    Write("empty", "");
    ASSERT_EQ(Run("render empty -o out.img"), 0);
    std::string blank;
    // 80 x 25 = 2,000 cells, each a space in attribute 0x07, make up the 4,000 bytes.
    for (int i = 0; i < 2000; ++i) blank += " \x07";
    EXPECT_EQ(Read("out.img"), blank);
}

TEST_F(Riloscreen, RenderStopsAtTheEndOfFileByteBeforeASauceRecord) {
    // If anything after the 0x1A byte were read, the clear-screen sequence would wipe "one" and
    // "two" would be drawn, so the image could not match that of the text alone.
    Write("page.ans", std::string("\x1b[1;32mone\x1a\x1b[2Jtwo\r\nSAUCE00title") + std::string(100, ' '));
    Write("text.ans", "\x1b[1;32mone");
    ASSERT_EQ(Run("render text.ans -o text.img"), 0);
    for (const std::string args : {"render page.ans -o page.img", "render -o page.img < page.ans"}) {
        SCOPED_TRACE(args);
        ASSERT_EQ(Run(args), 0);
        EXPECT_EQ(Read("page.img"), Read("text.img"));
    }
}

// What --crlf makes of line feeds, as the renderer then sees the text, and whether riloscreen
// tells, without --crlf, that a file has lone ones.
TEST_F(Riloscreen, CrlfReadsALoneLineFeedAsALineEnd) {
    // A line feed is lone when the byte right before it is not a carriage return. In "ab\r\r\ncd"
    // it has one and stays as it is; in "ab\n\rcd" the return comes too late, so one is added.
    // Whatever follows the 0x1A byte is cut off first and does not count.
    const struct {
        const char* name;
        std::string file;
        std::string rendered;  // what the renderer gets with --crlf
        bool told;
    } cases[] = {
        {"lone LF", "ab\ncd", "ab\r\ncd", true},
        {"CR LF", "ab\r\ncd", "ab\r\ncd", false},
        {"LF CR", "ab\n\rcd", "ab\r\n\rcd", true},
        {"CR CR LF", "ab\r\r\ncd", "ab\r\r\ncd", false},
        {"LF LF", "ab\n\ncd", "ab\r\n\r\ncd", true},
        {"LF first", "\nab", "\r\nab", true},
        {"LF at the end", "ab\n", "ab\r\n", true},
        // Inside a sequence's parameters either byte ends it, shown as text, as without --crlf.
        {"LF in a sequence", "\x1b[1\n;31mX", "\x1b[1\r\n;31mX", true},
        {"LF of a SAUCE record", "ab\r\ncd\x1aSAUCE00\nnotes\n", "ab\r\ncd", false},
        {"LF then SAUCE", "ab\ncd\x1a\nSAUCE00", "ab\r\ncd", true},
        {"no LF", "\x1b[31mab", "\x1b[31mab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library functions are checked directly first and the program after them, so a
        // failure shows which of the two is wrong.
        const std::string_view text = riloscreen::PageText(c.file);
        EXPECT_EQ(riloscreen::LoneLineFeedsAsLineEnds(text), c.rendered);
        EXPECT_EQ(riloscreen::LoneLineFeeds(text) != 0, c.told);

        Write("page.ans", c.file);
        Write("rendered.ans", c.rendered);
        // The expected screen comes from the already converted text, rendered without --crlf. This
        // checks the conversion alone and holds whatever the renderer does with the text.
        ASSERT_EQ(Run("render rendered.ans -o expected.img"), 0);
        ASSERT_EQ(Run("render --crlf page.ans -o crlf.img"), 0);
        // With --crlf the hint would be pointless, so nothing may be printed.
        EXPECT_EQ(err, "");
        EXPECT_EQ(Read("crlf.img"), Read("expected.img"));
        ASSERT_EQ(Run("board --crlf -o crlf.brd page.ans"), 0);
        EXPECT_EQ(Read("crlf.brd"), Read("expected.img"));

        // The hint is only a warning: status stays 0 and the output file is written all the same.
        for (const std::string args : {"render page.ans -o plain.img", "board -o plain.brd page.ans"}) {
            ASSERT_EQ(Run(args), 0);
            if (c.told)
                EXPECT_EQ(err,
                          "riloscreen: page.ans: line feeds without a carriage return keep the column and draw a "
                          "staircase; --crlf reads them as line ends\n")
                    << args;
            else
                EXPECT_EQ(err, "") << args;
        }
    }
}

TEST_F(Riloscreen, CrlfTurnsAStaircaseIntoLinesAndBoardTellsOnceForAllPages) {
    Write("0.ans", "\x1b[0;1;36mtop\nmiddle\nbottom\n");
    Write("1.ans", "plain\r\n");
    Write("2.ans", "x\ny\n");
    ASSERT_EQ(Run("board -o stairs.brd 0.ans 1.ans 2.ans"), 0);
    // One line feed in err means one message for the whole command. Page 1.ans has proper line
    // ends, so only two of the three files are counted: the one named and "1 more".
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("riloscreen: 0.ans and 1 more file: line feeds without"), std::string::npos) << err;
    const std::string stairs = Read("stairs.brd");
    // "top" leaves the cursor in column 4, so "middle" starts there on row 2; its six letters end
    // the line in column 10, where "bottom" starts on row 3.
    EXPECT_EQ(Char(stairs, 4, 2), 'm');  // a line feed keeps the column
    EXPECT_EQ(Char(stairs, 10, 3), 'b');
    ASSERT_EQ(Run("render -o stdin.img < 2.ans"), 0);
    EXPECT_NE(err.find("riloscreen: standard input: line feeds without"), std::string::npos) << err;

    ASSERT_EQ(Run("board --crlf -o lines.brd 0.ans 1.ans 2.ans"), 0);
    EXPECT_EQ(err, "");
    const std::string lines = Read("lines.brd");
    // Three pages of 4,000 bytes. The third one starts at byte 8,000, which is where the last
    // check of this test looks.
    ASSERT_EQ(lines.size(), 12000u);
    // Bold cyan is the adapter's cyan, 3, plus 8: 0x0B.
    EXPECT_EQ(lines.substr(0, 6),
              "t\x0b"
              "o\x0b"
              "p\x0b");
    EXPECT_EQ(Char(lines, 1, 2), 'm');
    EXPECT_EQ(Char(lines, 1, 3), 'b');
    EXPECT_EQ(Char(lines.substr(8000), 1, 2), 'y');
}

// Real art with its CR LFs made lone LFs, as today's collections hold it: --crlf gives back the
// very screen of the original, and without it riloscreen tells.
TEST_F(Riloscreen, CrlfGivesRealArtWithLoneLineFeedsItsOwnScreen) {
    // Our own copy of real art always; the shared corpus as well where it is beside the tree.
    std::vector<fs::path> arts;
    for (const char* folder : {RILO_ART, RILO_ART_CORPUS}) {
        // A folder whose name is empty or that does not exist is passed over, so the test also
        // runs where the shared corpus is absent.
        if (!*folder || !fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) arts.push_back(entry.path());
    }
    int files = 0;
    for (const fs::path& path : arts) {
        if (path.extension() != ".ans") continue;
        SCOPED_TRACE(path.string());
        std::ifstream f(path, std::ios::binary);
        const std::string art{std::istreambuf_iterator<char>(f), {}};
        std::string lone;
        // Drops each carriage return that stands right before a line feed and keeps the others:
        // "ab\r\ncd\r" becomes "ab\ncd\r". The length check keeps a return at the very end from
        // looking past the string.
        for (size_t i = 0; i < art.size(); ++i)
            if (!(art[i] == '\r' && i + 1 < art.size() && art[i + 1] == '\n')) lone += art[i];
        // Such a file would be the same in both forms, and the check below that the two screens
        // differ would fail.
        if (lone == art) continue;  // no CR LF to take apart
        ++files;
        Write("art.ans", art);
        Write("lone.ans", lone);
        ASSERT_EQ(Run("render art.ans -o art.img"), 0);
        ASSERT_EQ(Run("render --crlf lone.ans -o crlf.img"), 0);
        EXPECT_EQ(Read("crlf.img"), Read("art.img"));
        ASSERT_EQ(Run("render lone.ans -o stairs.img"), 0);
        EXPECT_NE(err.find("--crlf reads them as line ends"), std::string::npos);
        // Without the option the screen must come out different; otherwise the match above would
        // prove nothing about --crlf.
        EXPECT_NE(Read("stairs.img"), Read("art.img"));
    }
    // An empty or missing art folder would let the loop pass without testing anything, so at least
    // one file must have been compared.
    EXPECT_GT(files, 0);
}

// A replay paced at N bits a second takes at least ten bits a byte, and draws what it draws
// in the stream's order, ending with its last screen.
TEST_F(Riloscreen, PlayPacesAtTheBitsPerSecondGiven) {
    const std::string letters = "ABCDEFGHIJKL";
    std::string stream;
    // Each letter takes seven bytes, six of them to move the cursor to the top left. Twelve
    // letters make 84 bytes, or at least 840 ms at 1,000 bits a second.
    for (const char letter : letters) stream += std::string("\x1b[1;1H") + letter;  // each over the last
    Write("letters.cap", stream);
    const auto start = std::chrono::steady_clock::now();
    // Standard input is empty here, so the run does not depend on the terminal from which the
    // tests were started.
    ASSERT_EQ(Run("play letters.cap --bps 1000 </dev/null"), 0) << err;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Only the lower bound is checked, as a busy machine may take any amount of time longer.
    EXPECT_GE(elapsed, std::chrono::milliseconds(stream.size() * 10));  // 1,000 bits a second: 10 ms a byte
    EXPECT_EQ(err, "");

    // The letters drawn into the top-left cell, in the order drawn; one between two drawings is not.
    std::string drawn;
    // Cursor to the top left, perhaps a colour sequence, then the letter, which is the one
    // captured group.
    const std::regex topLeft("\x1b\\[1;1H(?:\x1b\\[[0-9;]*m)?([A-Z])");
    for (auto m = std::sregex_iterator(out.begin(), out.end(), topLeft); m != std::sregex_iterator(); ++m)
        drawn += (*m)[1].str();
    ASSERT_FALSE(drawn.empty()) << out;
    // Letters may be skipped when the replay draws less often than they change, so the test asks
    // only for the right order and for the last letter.
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end())) << drawn;
    EXPECT_EQ(drawn.back(), 'L') << drawn;
}

TEST_F(Riloscreen, BoardWritesPagesInOrderDroppingSauceAndMapsToMonochrome) {
    Write("0.ans", "\x1b[44;33mzero");
    // "SAUCE00title" is 12 bytes, and 116 blanks fill it up to the 128 bytes of a SAUCE record.
    Write("1.ans", std::string("\x1b[1;34mone\x1a") + "SAUCE00title" + std::string(116, ' '));
    ASSERT_EQ(Run("board -o BOARD.CLR 0.ans 1.ans"), 0);
    const std::string colour = Read("BOARD.CLR");
    ASSERT_EQ(colour.size(), 8000u);
    // The literal is split after each attribute because a hex escape takes in every hex digit that
    // follows: "\x16e" would be read as one escape, not as 0x16 and 'e'.
    EXPECT_EQ(colour.substr(0, 8),
              "z\x16"
              "e\x16"
              "r\x16"
              "o\x16");  // brown on blue
    // Page 1 starts at byte 4,000. Bold blue is 1 plus 8, hence 0x09.
    EXPECT_EQ(colour.substr(4000, 6),
              "o\x09"
              "n\x09"
              "e\x09");
    EXPECT_EQ(Char(colour.substr(4000), 4, 1), ' ');  // nothing of the SAUCE record

    ASSERT_EQ(Run("board --mono -o BOARD.MON 0.ans 1.ans"), 0);
    const std::string mono = Read("BOARD.MON");
    ASSERT_EQ(mono.size(), 8000u);
    // Text on the blue background, 0x16, becomes reverse video. On page 1 bold blue turns into
    // bright white, and the untouched cell after the text keeps 0x07.
    EXPECT_EQ(Attr(mono, 1, 1), 0x70);
    EXPECT_EQ(Attr(mono.substr(4000), 1, 1), 0x0F);
    EXPECT_EQ(Attr(mono.substr(4000), 5, 1), 0x07);
}

TEST_F(Riloscreen, ShowAndPngOfABoardPage) {
    Write("0.ans", "page zero");
    Write("1.ans", "\xb0\xc9 one");
    ASSERT_EQ(Run("board -o board 0.ans 1.ans"), 0);
    // Pages are numbered from 0, so this asks for the second file given to board.
    ASSERT_EQ(Run("show board 1"), 0);
    EXPECT_NE(out.find("\xe2\x96\x91\xe2\x95\x94 one"), std::string::npos);  // CP437 as UTF-8
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 25);

    ASSERT_EQ(Run("png board 1 -o page.png"), 0) << err;
    const std::string png = Read("page.png");
    // The header bytes up to 23 are cut out below, and substr throws if it starts past the end of
    // a string.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Width and height are big-endian in the PNG header: 0x0280 is 640 and 0x0190 is 400, so a
    // cell is 8 x 16 pixels. The length 8 is passed because the literal contains zero bytes, at
    // the first of which the string would otherwise end.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x90", 8));  // 640 x 400
}

TEST_F(Riloscreen, ShowAndPngAnsiRenderTheFileUpToItsEndOfFileByte) {
    Write("art.ans", std::string("\xb0\xc9 art\r\n\x1a hidden SAUCE"));
    ASSERT_EQ(Run("show --ansi art.ans"), 0) << err;
    EXPECT_NE(out.find("\xe2\x96\x91\xe2\x95\x94 art"), std::string::npos);
    EXPECT_EQ(out.find("hidden"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 25);
    // The same screen as render makes and show draws.
    const std::string ansiShown = out;
    // Drawing the ANSI file directly and drawing the image that render made of it must give the
    // same output to the last byte.
    ASSERT_EQ(Run("render art.ans -o art.img"), 0);
    ASSERT_EQ(Run("show art.img"), 0);
    EXPECT_EQ(out, ansiShown);
    ASSERT_EQ(Run("png --ansi art.ans -o art.png"), 0) << err;
    EXPECT_EQ(Read("art.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(Riloscreen, ShowUsesTheColoursTermOffers) {
    Write("p.ans", "\x1b[1;33;44mY");  // yellow (14) on blue (1)
    ASSERT_EQ(Run("board -o board p.ans"), 0);
    struct Case {
        const char* env;
        const char* look;
    };
    // The same cell, attribute 0x1E, in falling order of what the terminal can show: exact RGB,
    // the 256-colour palette, sixteen colours with bright codes, eight colours with bold for
    // bright, and bold alone.
    for (const Case& c : {
             Case{"COLORTERM=truecolor TERM=xterm-256color", "\x1b[0;38;2;255;255;85;48;2;0;0;170mY"},
             Case{"COLORTERM= TERM=xterm-256color", "\x1b[0;38;5;227;48;5;19mY"},
             Case{"COLORTERM= TERM=rxvt-unicode", "\x1b[0;93;44mY"},  // 88 colours: the sixteen
             Case{"COLORTERM= TERM=xterm", "\x1b[0;1;33;44mY"},
             Case{"COLORTERM= TERM=dumb", "\x1b[0;1mY"},
         }) {
        // The environment has to be set in front of the program's name, which Run leaves no room
        // for, so the command is built here. COLORTERM is emptied in the later cases to hide the
        // value of the shell that runs the tests.
        const std::string command = std::string("env ") + c.env + " '" RILOSCREEN "' show board 0";
        ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " + command + " >stdout").c_str()), 0);
        EXPECT_NE(Read("stdout").find(c.look), std::string::npos) << c.env;
    }
}

TEST_F(Riloscreen, ClearErrors) {
    Write("one.img", std::string(4000, ' '));
    // One byte short of a whole screen, so the size check is tested right at its edge.
    Write("short", std::string(3999, ' '));
    Write("empty", "");
    Write("page.ans", "\x1b[1mart\r\n");
    // Status 2 is for a command line that makes no sense, status 1 for a sound one whose file or
    // page cannot be used. "show one.img x" gives 2, while "show one.img 1" gives 1, because the
    // file holds only page 0. The rates include one above the upper limit and one too large for 32
    // bits.
    const struct {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "name a command"},
        {"paint x", 2, "unknown command 'paint'"},
        {"render one.img", 2, "render needs -o IMAGE"},
        {"render missing.ans -o out.img", 1, "cannot read missing.ans"},
        {"render a b -o out.img", 2, "one input file"},
        {"render -x -o out.img", 2, "unknown option -x"},
        {"board -o", 2, "-o needs a file name"},
        {"board -o out.clr", 2, "at least one page file"},
        {"show one.img 1", 1, "pages 0 to 0, not 1"},
        {"show one.img x", 2, "PAGE must be a page number"},
        {"show one.img -o x", 2, "unknown option -o"},
        {"show empty", 1, "holds no whole screen"},
        // A raw ANSI file, or a screen cut short, is not drawn as cells.
        {"show short", 1, "short is not a screen image or board-screen file: its 3999 bytes are not whole screens"},
        {"png page.ans -o out.png", 1, "for ANSI text, use --ansi"},
        {"show --ansi page.ans 1", 2, "--ansi takes one ANSI file and no page"},
        {"show --ansi missing.ans", 1, "cannot read missing.ans"},
        {"render --ansi page.ans -o x", 2, "unknown option --ansi"},
        {"png one.img -o out.png --font missing.psf", 1, "cannot open font missing.psf"},
        {"png one.img -o no/such/dir/out.png", 1, "cannot write no/such/dir/out.png"},
        {"play", 2, "play takes one capture file"},
        {"play one.img one.img", 2, "play takes one capture file"},
        {"play missing.cap", 1, "cannot read missing.cap: No such file or directory"},
        {"play one.img --bps", 2, "--bps needs a number of bits per second"},
        {"play one.img --bps fast", 2, "--bps must be a number of bits per second from 1 to 100000000, not 'fast'"},
        {"play one.img --bps 0", 2, "not '0'"},
        {"play one.img --bps -300", 2, "not '-300'"},
        {"play one.img --bps 100000001", 2, "not '100000001'"},
        {"play one.img --bps 9999999999", 2, "not '9999999999'"},
        {"play one.img --crlf", 2, "unknown option --crlf"},
        {"render one.img --bps 300 -o x", 2, "unknown option --bps"},
        {"show one.img --crlf", 2, "unknown option --crlf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(c.args), c.status);
        // The message needs only to occur somewhere in err, so the text around it may change
        // without breaking the table.
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Help that was asked for is no error: status 0, and the text goes to standard output.
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(out.find("riloscreen render [--crlf] [--bbs] [FILE] -o IMAGE"), std::string::npos);
    EXPECT_NE(out.find("riloscreen play FILE [--bps N]"), std::string::npos);
}

// The cells a replay sends its terminal: a host's scroll as the terminal's own scroll within
// the 25 rows and the rows it brings in; other changes as the changed cells alone.
TEST(TerminalUpdate, AScrollIsSentAsAScrollAndTheRowsItBringsIn) {
    // Writes one row, counted from 0, and fills it with blanks to column 80, all in attribute
    // 0x1E, bright yellow on blue. Every cell is set, so nothing from an earlier frame remains in
    // the row.
    auto fill = [](host::Frame& frame, int row0, const std::string& text) {
        for (int column = 0; column < 80; ++column) {
            frame.cells[(row0 * 80 + column) * 2] = column < int(text.size()) ? text[column] : ' ';
            frame.cells[(row0 * 80 + column) * 2 + 1] = 0x1E;
        }
    };
    host::Frame last;
    for (int row = 0; row < 25; ++row) fill(last, row, "row " + std::to_string(row) + " and its words");
    // 24 is the largest scroll that still keeps a row: what was row 24 is then row 0.
    for (const int by : {1, 4, 24}) {
        SCOPED_TRACE(by);
        host::Frame now = last;
        for (int row = 0; row < 25; ++row)
            row + by < 25 ? fill(now, row, "row " + std::to_string(row + by) + " and its words")
                          : fill(now, row, "brought in " + std::to_string(row));
        const std::string out = riloscreen::TerminalUpdate(last, now, {}, host::ColourDepth::Colours16, false);
        // Colours are reset before the scroll, since many terminals fill new rows with the current
        // background. The margins confine the scroll to rows 1 to 25, each line feed on row 25
        // moves them up by one, and the margins are lifted afterwards.
        const std::string scroll = "\x1b[0m\x1b[1;25r\x1b[25;1H" + std::string(by, '\n') + "\x1b[r";
        ASSERT_EQ(out.substr(0, scroll.size()), scroll);
        // Then each brought-in row, whole, and nothing else.
        std::string rows;
        // The colour is sent for the first of these rows only, as it stays in force for the rest.
        // "brought in " is 11 characters, so row 24 with its two digits is followed by 67 blanks.
        for (int row = 25 - by; row < 25; ++row)
            rows += "\x1b[" + std::to_string(row + 1) + ";1H" + (row == 25 - by ? "\x1b[0;93;44m" : "") +
                    "brought in " + std::to_string(row) + std::string(80 - 11 - std::to_string(row).size(), ' ');
        EXPECT_EQ(out.substr(scroll.size()), rows);
    }

    host::Frame now = last;
    // The cell at row 2, column 5, counted from 0, is row 3, column 6 for the terminal. Only the
    // cursor move, the colour and the one character may be sent.
    now.cells[(2 * 80 + 5) * 2] = 'X';
    EXPECT_EQ(riloscreen::TerminalUpdate(last, now, {}, host::ColourDepth::Colours16, false),
              "\x1b[3;6H\x1b[0;93;44mX");
    // A window of 24 rows shows rows 1-24 here: no scroll of its own, row 25 not drawn.
    host::Frame scrolled = last;
    for (int row = 0; row < 25; ++row)
        fill(scrolled, row, row < 24 ? "row " + std::to_string(row + 1) + " and its words" : "new");
    const std::string out = riloscreen::TerminalUpdate(last, scrolled, {.topRow0 = 0, .rows = 24, .columns = 80},
                                                       host::ColourDepth::Colours16, false);
    // This is the end of the margin sequence together with the cursor move after it, as sent in
    // the scrolls above; finding it would mean that the terminal was told to scroll.
    EXPECT_EQ(out.find("r\x1b[25;1H"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
}

TEST(MonochromeAttribute, ColoursBecomeWhatAMonochromeAdapterShows) {
    // Any coloured background becomes reverse video, 0x70, and loses the bright bit, as 0x1F
    // shows. Foreground 1 is kept, being underline on a monochrome adapter, but its bright form
    // becomes 0x0F. Black on black, 0x00, turns into visible 0x07. The blink bit passes through:
    // 0x8C becomes 0x8F.
    const struct {
        uint8_t colour, mono;
    } cases[] = {
        {0x07, 0x07}, {0x02, 0x07}, {0x00, 0x07}, {0x0E, 0x0F}, {0x08, 0x0F}, {0x01, 0x01}, {0x09, 0x0F},
        {0x1F, 0x70}, {0x70, 0x70}, {0x47, 0x70}, {0x87, 0x87}, {0x8C, 0x8F}, {0xF0, 0xF0}, {0x81, 0x81},
    };
    // The cast makes a failure print the attribute as a number and not as a character.
    for (const auto& c : cases) EXPECT_EQ(riloscreen::MonochromeAttribute(c.colour), c.mono) << int(c.colour);
}

}  // namespace
