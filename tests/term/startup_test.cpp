/*
 * Runs the whole terminal in-process, from command line to exit, and checks what it printed, which
 * link and mouse calls it made and how it left its globals. A test writes board files into the
 * fixture's scratch directory, calls Power to switch the PC on and get the script, times host
 * bytes, keys or a break on it, and then calls Run. Afterwards it reads the Outcome, the call log
 * and the screen kept with each host byte. Script and log are shared, so scripted cases in a loop
 * power on anew. Where the two programs differ, term::kFossil picks the expected result.
 */
#include <algorithm>
#include <filesystem>

#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/console.h"
#include "serial/uart/uart_link.h"
#include "term/term.h"
#include "tests/term/term_run.h"

namespace termtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kBanner =
    std::string("RiloComm version ") + std::string(term::kVersion) + " active.   Alt-J to jump to OS, Alt-X to exit.";
// ESC Q from the host ends the main loop, and the run then gives status 0. It is a std::string so
// that a literal such as "\x1bM1" can be joined to it with +.
const std::string kQuit = "\x1bQ";

// The tests compare this whole list, so the blank first line, the order and the spacing within
// each line all count.
std::vector<std::string> Usage() {
    return {"",
            std::string("RiloComm version ") + std::string(term::kVersion),
            "Syntax:  RiloComm ComPort BaudRate [COLOR] [MONO] [AQ-] [HFC-] [FHE] [IRQx]",
            term::kFossil ? "ComPort = 1-4, BaudRate = 110 - 38400" : "ComPort = 1-4, BaudRate = 110 - 57600",
            "COLOR = Force color monitor support",
            "MONO  = Force monochrome monitor support",
            "AQ-   = Auto-Quit Off - Do not exit RiloComm when exiting Zandervale",
            "HFC-  = Hardware Flow Control Off - Disable hardware handshaking",
            "FHE   = Leave FOSSIL HOT (port open) on exit.  Use with Front Door",
            "IRQx  = Use nonstandard IRQ \"x\".  Example: IRQ5 to use Interrupt 5",
            "NOTE: Parameters must be in capital letters"};
}

// Matches the start of a logged call: "ClosePort" finds both the UART's "ClosePort" and the
// FOSSIL's "ClosePort(1)", while a longer prefix pins the arguments too.
bool Called(const std::string& prefix) {
    return std::any_of(Calls().begin(), Calls().end(), [&](const std::string& c) { return c.starts_with(prefix); });
}

using Startup = TermRun;

TEST_F(Startup, PortOrRateOutOfRangeOrNotANumberGivesTheUsageScreen) {
    // The numbers lie outside the range or are not plain digits. 65646 is 65536 + 110, so it would
    // pass as 110 if it were cut to 16 bits. A leading blank, a sign and trailing letters are
    // refused, not skipped.
    const std::vector<std::vector<std::string>> cases = {
        {"5", "2400"}, {"2", "100"}, {"2", "57601"}, {"2", "fast"}, {"0", "2400"}, {"2", "2400baud"}, {"2", "65646"},
        {"2"},         {},           {"-1", "2400"}, {" 2", "2400"}};
    for (const auto& args : cases) {
        const Outcome run = Run(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.Lines(), ElementsAreArray(Usage())) << ::testing::PrintToString(args);
        EXPECT_FALSE(Called("OpenPort")) << "nothing is opened at the usage screen";
    }
}

// Accepted bounds get past the command-line check to the board-file search.
TEST_F(Startup, BoundsOfPortAndRateAreAccepted) {
    // No board file is written here, so "not found" shows that the arguments were taken and the
    // run went on to the search. A leading zero, as in "02400", does no harm.
    for (const auto& args : std::vector<std::vector<std::string>>{{"4", "57600"}, {"1", "110"}, {"2", "02400"}}) {
        const Outcome run = Run(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.Lines(), ElementsAre("BOARD.CLR not found")) << args[0] << " " << args[1];
        // The UART's call names the port from 1 and the FOSSIL's from 0: for COM4 the FOSSIL logs
        // "OpenPort(3)", which this prefix does not match. Only a UART opening would fail the
        // check.
        EXPECT_FALSE(Called("OpenPort(" + args[0])) << "the UART's port is never opened without a board";
        EXPECT_FALSE(Called("ClosePort")) << "an activated FOSSIL port is left active";
    }
}

TEST_F(Startup, FossilDriverIsAskedFirstAndItsAbsenceEndsTheRun) {
    if (!term::kFossil) GTEST_SKIP() << "RiloCommF only";
    Power();
    OpenSucceeds = false;
    // There is no board file either, yet the driver's message is the only line: the driver is
    // asked before the board is looked for.
    const Outcome run = Run({"2", "2400", "COLOR"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.Lines(), ElementsAre("FOSSIL for COM2 not loaded"));
    EXPECT_THAT(Calls(), ElementsAre("mouse 0000", "OpenPort(1)")) << "before the options and the flow setting";
}

TEST_F(Startup, BoardNameFollowsTheDisplayAndTheLastOptionThatNamesOne) {
    struct Case {
        bool mono;
        std::vector<std::string> options;
        const char* board;
    };
    // With no board file present, the error line tells which name was chosen. Options count only
    // in capitals, so "mono" and "Mono" leave the colour default; of COLOR and MONO the later one
    // wins, and words that name no board change nothing.
    const std::vector<Case> cases = {
        {false, {}, "BOARD.CLR"},
        {false, {"MONO"}, "BOARD.MON"},
        {false, {"color", "mono", "Mono"}, "BOARD.CLR"},
        {false, {"COLOR", "MONO"}, "BOARD.MON"},
        {false, {"MONO", "COLOR"}, "BOARD.CLR"},
        {false, {"MONO", "XYZ", "FHE", "IRQ5"}, "BOARD.MON"},
        {true, {}, "BOARD.MON"},
        {true, {"COLOR"}, "BOARD.CLR"},
    };
    for (const Case& c : cases) {
        Power({.mono = c.mono});
        const Outcome run = Run([&] {
            std::vector<std::string> args{"1", "9600"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            return args;
        }());
        EXPECT_THAT(run.Lines(), ElementsAre(std::string(c.board) + " not found"))
            << ::testing::PrintToString(c.options);
        // The segment follows the adapter the PC was powered on with, whatever board file the
        // options ask for.
        EXPECT_EQ(term::ScreenSegment, c.mono ? 0xB000 : 0xB800) << "options never move the screen buffer";
    }
}

TEST_F(Startup, FullRunCallsTheLinkAndTheMouseInOrder) {
    dir.Write("BOARD.CLR", Board(2));
    Script& s = Power();
    s.HostBytes(10, kQuit);
    const Outcome run = Run({"2", "2400", "HFC-", "IRQ5"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> hostByte = {"mouse 0002", "mouse 0001"};
    std::vector<std::string> calls;
    // How many of these reads are logged depends on how often the idle loop goes round, so they
    // are taken out before the exact comparison.
    for (const auto& c : Calls())
        if (c != "mouse 0003") calls.push_back(c);  // the idle loop's reads
    if (term::kFossil) {
        // Flow control is switched on first and then off by HFC-, before the rate is set. The port
        // is numbered from 0 here, so COM2 is 1, and IRQ5 leaves no trace.
        EXPECT_THAT(calls, ElementsAre("mouse 0000", "OpenPort(1)", "SetHardwareFlow(1,on)", "SetHardwareFlow(1,off)",
                                       "SetBaudRate(1,2400)", "mouse 0001", "mouse 0002", "mouse 0001", "ClosePort(1)",
                                       "mouse 0007", "mouse 0008", "mouse 0002"));
    } else {
        // Both flow settings come before OpenPort, which already carries the line chosen by IRQ5.
        // The link is closed before the last three mouse calls.
        EXPECT_THAT(calls, ElementsAre("mouse 0000", "StartLink", "SetHardwareFlow(on)", "SetHardwareFlow(off)",
                                       "OpenPort(2,2400) irq 5", "mouse 0001", "mouse 0002", "mouse 0001", "ClosePort",
                                       "mouse 0007", "mouse 0008", "mouse 0002"));
    }
    EXPECT_THAT(run.Lines(), Contains(kBanner));
    EXPECT_THAT(run.Lines(), Not(Contains("DESQview detected.")));
}

TEST_F(Startup, OptionsOnlyOneProgramKnowsAreIgnoredByTheOther) {
    dir.Write("BOARD.CLR", Board(1));
    struct Case {
        std::vector<std::string> options;
        bool portLeftOpen;  // RiloCommF
        int irq;  // RiloComm, COM2
    };
    // COM2's default line is 3. Of two IRQ options the last one wins, giving 7, and the case after
    // it expects 3 again, so no choice may carry over from one run to the next.
    for (const Case& c : {Case{{}, false, 3}, Case{{"FHE"}, true, 3}, Case{{"IRQ5"}, false, 5},
                          Case{{"IRQ5", "IRQ7"}, false, 7}, Case{{"IRQ0"}, false, 3}, Case{{"IRQ1"}, false, 3},
                          Case{{"IRQ12"}, false, 3}, Case{{"IRQ"}, false, 3}, Case{{"irq5", "fhe"}, false, 3}}) {
        Script& s = Power();
        s.HostBytes(1, kQuit);
        std::vector<std::string> args{"2", "2400"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(Run(args).status, 0);
        const std::string options = ::testing::PrintToString(c.options);
        if (term::kFossil) {
            // With FHE the FOSSIL port must not be closed at all; in every other case the shutdown
            // closes it.
            EXPECT_EQ(Called("ClosePort(1)"), !c.portLeftOpen) << options;
            EXPECT_EQ(term::LeavePortOpen, c.portLeftOpen) << options;
        } else {
            EXPECT_TRUE(Called("OpenPort(2,2400) irq " + std::to_string(c.irq))) << options;
            // FHE means nothing to this program, so the port is closed in that case too.
            EXPECT_TRUE(Called("ClosePort")) << options;
        }
    }
}

// IRQx takes one digit naming a line of the first 8259 that a card can use, 2 to 7, for the
// port being opened only; the timer's and keyboard's lines, 8 and 9, and any other form leave
// the default.
TEST_F(Startup, IrqOptionTakesLinesTwoToSevenForThePortBeingOpened) {
    if (term::kFossil) GTEST_SKIP() << "RiloComm only";
    dir.Write("BOARD.CLR", Board(1));
    // '/' and ':' are the characters just before '0' and just after '9', so they test both edges
    // of the digit check. Two digits are refused as a whole: IRQ55 gives 3, not 5.
    const struct {
        const char* option;
        int irq;  // COM2's line at OpenPort
    } cases[] = {
        {"IRQ0", 3}, {"IRQ1", 3}, {"IRQ2", 2}, {"IRQ3", 3},  {"IRQ4", 4},  {"IRQ5", 5}, {"IRQ6", 6},
        {"IRQ7", 7}, {"IRQ8", 3}, {"IRQ9", 3}, {"IRQ12", 3}, {"IRQ55", 3}, {"IRQ", 3},  {"IRQA", 3},
        {"IRQ/", 3}, {"IRQ:", 3}, {"irq5", 3}, {"IRQ 5", 3}, {"IRQ-5", 3},
    };
    for (const auto& c : cases) {
        Script& s = Power();
        s.HostBytes(1, kQuit);
        EXPECT_EQ(Run({"2", "2400", c.option}).status, 0);
        EXPECT_TRUE(Called("OpenPort(2,2400) irq " + std::to_string(c.irq))) << c.option;
        // PortIrq is indexed by COM number from 1. COM1 and COM3 stay on 4 and COM4 on 3, though
        // the option has changed COM2's entry.
        EXPECT_EQ(serial::uart::PortIrq[1], 4) << c.option << ": the other ports keep theirs";
        EXPECT_EQ(serial::uart::PortIrq[3], 4) << c.option;
        EXPECT_EQ(serial::uart::PortIrq[4], 3) << c.option;
    }
}

TEST_F(Startup, UartThatDoesNotAnswerEndsAfterTheBanner) {
    if (term::kFossil) GTEST_SKIP() << "RiloComm only";
    dir.Write("BOARD.CLR", Board(1));
    Script& s = Power({.desqview = true});
    // This key is due at once, so it would reach the host if the main loop ran. The check that
    // nothing was sent relies on it.
    s.Key(0, 'x');
    OpenSucceeds = false;
    const Outcome run = Run({"3", "1200"});
    EXPECT_EQ(run.status, 0);
    // The failed opening is reported before the banner, and start-up still goes on to the DESQview
    // line before it ends.
    EXPECT_THAT(run.Lines(), ElementsAre("Unable to open Comm Port!!", kBanner, "DESQview detected."));
    EXPECT_TRUE(Called("ClosePort"));
    EXPECT_TRUE(Sent().empty()) << "the main loop never ran";
}

TEST_F(Startup, BoardFileFromTheFirstPathDirectoryThatHoldsIt) {
    const std::string empty = dir.Make("empty"), first = dir.Make("first"), second = dir.Make("second");
    dir.Write(first + "/BOARD.CLR", Board(2));
    // The second directory holds the same pages in reverse order, so the page that ESC M1 shows
    // tells which file was read: BoardPage(1) from the first, BoardPage(0) from the second.
    dir.Write(second + "/BOARD.CLR", BoardPage(1) + BoardPage(0));
    env = {"PATH=" + empty + ":" + first + ":" + second};
    Script& s = Power();
    s.HostBytes(1, "\x1bM1" + kQuit);
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    ASSERT_FALSE(TakenBytes().empty());
    // Each taken byte keeps the screen from just before it was taken. The last byte is the Q, so
    // its screen shows what ESC M1 painted.
    EXPECT_EQ(TakenBytes().back().screen, BoardPage(1));
}

TEST_F(Startup, MonoOptionOnAColourDisplayPaintsTheMonochromeBoardIntoTheColourBuffer) {
    dir.Write("BOARD.CLR", Board(2));
    // The pages are swapped here, so ESC M0 shows BoardPage(1) only if the monochrome file was the
    // one read.
    dir.Write("BOARD.MON", BoardPage(1) + BoardPage(0));
    Script& s = Power();
    s.HostBytes(1, "\x1bM0" + kQuit);
    EXPECT_EQ(Run({"1", "2400", "MONO"}).status, 0);
    EXPECT_EQ(term::ScreenSegment, 0xB800);
    ASSERT_FALSE(TakenBytes().empty());
    EXPECT_EQ(TakenBytes().back().screen, BoardPage(1));
}

// A board file that goes bad under the running terminal is a run-time error, and the link is
// released on that way out too.
TEST_F(Startup, BoardFileReadErrorEndsTheRunWithTheRunTimeError) {
    const std::string board = dir.Write("BOARD.CLR", Board(20));  // too large for the pool: read on demand
    // Cuts the board file to its first page once the PC clock reaches 1 ms, which is before the
    // host asks for page 5 at 2 ms. That page would start at byte 20,000, past the new end. Tick
    // acts once and returns true only for that call.
    struct Truncate : pc::Device {
        std::string path;
        bool done = false;
        bool Tick(uint64_t nowUs) override {
            if (done || nowUs < 1000) return false;
            std::filesystem::resize_file(path, 4000);
            return done = true;
        }
    } truncate;
    truncate.path = board;
    Script& s = Power();
    // The PC gets the address of a local, which has to outlive the run.
    pc::AttachDevice(&truncate);
    s.HostBytes(2, "\x1bM5");
    std::string err;
    pc::SetStdErrSink([&err](std::string_view t) { err.append(t); });
    const Outcome run = Run({"1", "2400"});
    // The sink refers to the local err, so it is taken off before err goes out of scope.
    pc::SetStdErrSink(nullptr);
    EXPECT_FALSE(term::BoardInMemory);
    EXPECT_EQ(run.status, 100);
    EXPECT_THAT(err, HasSubstr("Runtime error 100 at "));
    EXPECT_TRUE(Called("ClosePort"));
}

// Files copied from a DOS disk keep whatever case the copy gave them.
TEST_F(Startup, BoardFileNameInAnyCaseIsFoundAlongThePath) {
    const std::string bin = dir.Make("bin");
    dir.Write(bin + "/board.clr", Board(2));
    env = {"PATH=" + bin};
    Script& s = Power();
    s.HostBytes(1, kQuit);
    const Outcome run = Run({"1", "2400"});
    EXPECT_EQ(run.status, 0);
    // Two pages counted means that the lower-case file was found and read.
    EXPECT_EQ(term::PageCount, 2);
}

TEST_F(Startup, PagesAreWholeScreenImagesAndThePartialLastOneIsNeverShown) {
    // 3 x 4,000 + 345 = 12,345 bytes: FileSize counts them all, PageCount only the three whole
    // pages.
    dir.Write("BOARD.CLR", Board(3) + std::string(345, 'x'));
    Script& s = Power();
    s.HostBytes(1, kQuit);
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    EXPECT_EQ(term::FileSize, 12345);
    EXPECT_EQ(term::PageCount, 3);
    EXPECT_TRUE(term::BoardInMemory);
}

// A board as large as the pool's largest free block is read whole and its file closed; one byte
// more and the pages are read from the open file.
TEST_F(Startup, ABoardThatFitsThePoolIsReadWholeAndItsFileClosed) {
    // The terminal runs in this process, so a board file it left open shows up among the process's
    // own descriptors. The error_code form makes a link that cannot be read an empty path instead
    // of an exception.
    auto boardOpen = [] {
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (std::filesystem::read_symlink(fd.path(), ec).filename() == "BOARD.CLR") return true;
        }
        return false;
    };
    for (const uint32_t size : {65536u, 65537u}) {
        // Sixteen pages are 64,000 bytes, and 1,536 or 1,537 more bytes give the two sizes on
        // either side of the limit.
        const std::string board = Board(16) + std::string(size - 64000, 'x');
        dir.Write("BOARD.CLR", board);
        Script& s = Power();
        s.HostBytes(1, "\x1bM0");
        s.HostBytes(2, kQuit);
        EXPECT_EQ(Run({"1", "2400"}).status, 0);
        EXPECT_EQ(term::BoardInMemory, size <= 65536) << size;
        // Page 0 must look the same whether it came from memory or from the open file.
        EXPECT_EQ(TakenBytes().back().screen, board.substr(0, 4000)) << size;
        EXPECT_FALSE(boardOpen()) << size << ": closed by the load or by the shutdown";
    }
}

TEST_F(Startup, DesqviewWindowIsTheScreenBufferAndIsAnnounced) {
    dir.Write("BOARD.CLR", Board(1));
    Script& s = Power({.desqview = true});
    s.HostBytes(1, kQuit);
    const Outcome run = Run({"1", "2400"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(term::ScreenSegment, 0x9C00);
    EXPECT_FALSE(screen::console::DirectScreenWrite);
    const auto lines = run.Lines();
    // The two ASSERTs keep the lines after the search from reading past the end of the list when
    // the banner, or the line after it, is absent.
    const auto banner = std::find(lines.begin(), lines.end(), kBanner);
    ASSERT_NE(banner, lines.end());
    ASSERT_NE(banner + 1, lines.end());
    EXPECT_EQ(banner[1], "DESQview detected.");
}

TEST_F(Startup, WithoutAMouseNoMouseCallIsMade) {
    dir.Write("BOARD.CLR", Board(1));
    Script& s = Power({.mouse = false});
    // The run draws text before it quits, so drawing without a mouse is covered as well as
    // start-up and shutdown.
    s.HostBytes(1, "hi" + kQuit);
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    EXPECT_FALSE(Called("mouse 000")) << ::testing::PrintToString(Calls());
}

// A break (the console's Ctrl-Break, or SIGINT, SIGTERM, SIGHUP from outside) releases the link.
TEST_F(Startup, BreakEndsTheRunThroughTheLinksReleaseOnce) {
    dir.Write("BOARD.CLR", Board(1));
    Script& s = Power();
    // No quit is scripted, so the break is what ends this run.
    s.Break(50);
    const Outcome run = Run({"2", "2400"});
    EXPECT_EQ(run.status, 255);
    EXPECT_THAT(run.out, HasSubstr("^C"));
    const auto closes =
        std::count_if(Calls().begin(), Calls().end(), [](const std::string& c) { return c.starts_with("ClosePort"); });
    EXPECT_EQ(closes, 1);
    // The normal shutdown does not release a second time when the exit procedures run later.
    Script& again = Power();
    // Power has cleared the log, so the count below covers this run alone.
    again.HostBytes(1, kQuit);
    EXPECT_EQ(Run({"2", "2400"}).status, 0);
    // Terminate leaves by throwing ProgramExit, which has to be caught here for the test to go on
    // to its count.
    try {
        pc::Terminate(0);
    } catch (const pc::ProgramExit&) {}
    EXPECT_EQ(
        std::count_if(Calls().begin(), Calls().end(), [](const std::string& c) { return c.starts_with("ClosePort"); }),
        1);
}

}  // namespace
}  // namespace termtest
