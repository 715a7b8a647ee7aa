// Start-up, options, main loop and shutdown of the terminal.
#include <charconv>
#include <string>

#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "screen/board_ansi.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "screen/multitasker.h"
#include "term/link.h"
#include "term/term.h"

namespace term {

// Takes the program from its command line to its exit, and defines the run state that the host
// byte dispatcher and the mouse pick also work from. Main resets that state, starts the services,
// checks port and rate, picks a board file and text segment from the video mode, and lets the
// options override those defaults. It then loads the board, sets up the link and polls until
// QuitRequested. What it took is given back by two guarded release functions, shared by the normal
// shutdown and the exit procedure.
uint16_t ComPort = 0;
uint16_t FossilPort = 0;
uint16_t BaudRate = 0;
bool AutoQuit = true;
bool QuitRequested = false;
bool LeavePortOpen = false;
std::string BoardName;
uint16_t ScreenSegment = pc::video::kColourSegment;
// -1 stands for no open file: before LoadBoard, and again once the board has been copied to
// memory.
pc::dos::Handle BoardFile = -1;
int32_t FileSize = 0;
uint16_t PageCount = 0;
bool BoardInMemory = false;
uint8_t* BoardBlock = nullptr;
uint8_t StartMode = 3;
uint16_t MouseColumn = 1, MouseRow = 1;

namespace {

namespace console = screen::console;
namespace mouse = screen::mouse;
using screen::multitasker::DESQviewPresent;

constexpr uint8_t kMonoMode = 7;
using pc::video::kColourSegment;
using pc::video::kMonoSegment;
// The lower bound also keeps zero away from the UART's OpenPort, which divides by the rate.
constexpr uint16_t kLowestRate = 110;
constexpr uint16_t kHighestRate = 57600;

// Each flag says that there is something to give back. BoardInMemory then tells whether the board
// is a block or an open file.
bool boardTaken = false;
bool linkTaken = false;

// This only forgets handles and pointers and frees nothing, so it belongs before anything is
// taken.
void ResetRunState() {
    ComPort = FossilPort = BaudRate = 0;
    AutoQuit = true;
    QuitRequested = false;
    LeavePortOpen = false;
    BoardName.clear();
    ScreenSegment = kColourSegment;
    BoardFile = -1;
    FileSize = 0;
    PageCount = 0;
    BoardInMemory = false;
    BoardBlock = nullptr;
    StartMode = 3;
    MouseColumn = MouseRow = 1;
    boardTaken = linkTaken = false;
}

void StartServices() {
    console::StartConsole();
    screen::multitasker::StartMultitasker();
    mouse::StartMouse();
    screen::ansi::ResetRenderer();
    screen::board::ResetRenderer();
#if !RILO_FOSSIL
    serial::uart::StartLink();
#endif
}

// A parameter that is not wholly a decimal number, or too large for 16 bits, reads as 0.
uint16_t NumberParam(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "9600x" parses as 9600 but stops short of the end, so it is refused. 70000 fits an unsigned
    // but would wrap to 4464 in the cast. The 0 returned fails Main's range check for port and
    // rate alike.
    if (text.empty() || ec != std::errc() || ptr != end || value > 0xFFFF) return 0;
    return static_cast<uint16_t>(value);
}

void WriteUsage() {
    console::ConsoleWriteLine("");
    console::ConsoleWriteLine(std::string("RiloComm version ") + std::string(kVersion));
    console::ConsoleWriteLine("Syntax:  RiloComm ComPort BaudRate [COLOR] [MONO] [AQ-] [HFC-] [FHE] [IRQx]");
    console::ConsoleWriteLine(kFossil ? "ComPort = 1-4, BaudRate = 110 - 38400"
                                      : "ComPort = 1-4, BaudRate = 110 - 57600");
    console::ConsoleWriteLine("COLOR = Force color monitor support");
    console::ConsoleWriteLine("MONO  = Force monochrome monitor support");
    console::ConsoleWriteLine("AQ-   = Auto-Quit Off - Do not exit RiloComm when exiting Zandervale");
    console::ConsoleWriteLine("HFC-  = Hardware Flow Control Off - Disable hardware handshaking");
    console::ConsoleWriteLine("FHE   = Leave FOSSIL HOT (port open) on exit.  Use with Front Door");
    console::ConsoleWriteLine("IRQx  = Use nonstandard IRQ \"x\".  Example: IRQ5 to use Interrupt 5");
    console::ConsoleWriteLine("NOTE: Parameters must be in capital letters");
}

// IRQ and one digit naming a line of the first 8259 that a serial port can use; timer (0) and
// keyboard (1) are never a UART's, so those and any other form leave the table as it is.
void ApplyIrqOption([[maybe_unused]] const std::string& param) {
#if !RILO_FOSSIL
    // Exactly four characters: "IRQ5" passes, "IRQ10" is ignored.
    if (param.size() != 4) return;
    const char digit = param[3];
    if (digit < '2' || digit > '7') return;
    // Main has already checked that ComPort is 1-4, so the index is in range. The entry must be
    // written after StartLink fills the defaults and before OpenPort looks the line up.
    serial::uart::PortIrq[ComPort] = static_cast<uint8_t>(digit - '0');
#endif
}

void ApplyOptions() {
    // Parameters 1 and 2 are the port and the rate. An unknown word is skipped, and of COLOR and
    // MONO the later one wins.
    for (int i = 3; i <= pc::dos::ParamCount(); ++i) {
        const std::string param = pc::dos::ParamStr(i);
        if (param == "COLOR") {
            BoardName = "BOARD.CLR";
        } else if (param == "MONO") {
            BoardName = "BOARD.MON";
        } else if (param == "AQ-") {
            AutoQuit = false;
        } else if (param == "HFC-") {
            link::SetHardwareFlow(false);
        } else if (param.starts_with("IRQ")) {
            ApplyIrqOption(param);
        } else if (param == "FHE") {
            if (kFossil) LeavePortOpen = true;
        }
    }
}

// INT 10h function 0Fh returns the current video mode in AL.
uint8_t VideoMode() {
    pc::Regs r;
    r.SetAH(0x0F);
    pc::Intr(0x10, r);
    return r.AL();
}

void ReleaseBoard() {
    if (!boardTaken) return;
    // Cleared before the release, so that a second call, from the exit procedure after Shutdown,
    // finds nothing to do.
    boardTaken = false;
    if (BoardInMemory) {
        // FileSize must still be the size LoadBoard asked GetMem for.
        pc::memory::FreeMem(BoardBlock, static_cast<uint32_t>(FileSize));
        BoardBlock = nullptr;
    } else {
        pc::dos::Close(BoardFile);
        BoardFile = -1;
    }
}

void ReleaseLink() {
    if (!linkTaken) return;
    linkTaken = false;
#if RILO_FOSSIL
    if (!LeavePortOpen) serial::fossil::ClosePort(FossilPort);
#else
    // ClosePort returns at once when no port is open, so linkTaken may be set before OpenPort has
    // run or when it has failed.
    serial::uart::ClosePort();
#endif
}

void LoadBoard() {
    const std::string found = pc::dos::FSearch(BoardName, pc::dos::GetEnv("PATH"));
    pc::dos::Handle handle = -1;
    if (found.empty() || pc::dos::Open(pc::dos::FExpand(found), pc::dos::Access::Read, handle) != 0) {
        console::ConsoleWriteLine(BoardName + " not found");
        linkTaken = false;  // an activated FOSSIL port is left as it is on this way out
        pc::Terminate(0);
    }
    BoardFile = handle;
    // From here an error exit has a file to close. The not-found exit above leaves the flag false.
    boardTaken = true;
    BoardInMemory = false;
    uint32_t size = 0;
    if (int err = pc::dos::FileSize(BoardFile, size)) pc::RunError(err, BoardName);
    FileSize = static_cast<int32_t>(size);
    // Only whole pages count: with 4000-byte pages, 10000 bytes give 2, and ShowPage ignores
    // requests for page 2 and up. An empty file gives 0 pages and stays open, unread.
    const uint32_t pages = size / kPageBytes;
    PageCount = static_cast<uint16_t>(pages > 0xFFFF ? 0xFFFF : pages);
    if (size > 0 && pc::memory::MaxAvail() >= size) {
        BoardBlock = static_cast<uint8_t*>(pc::memory::GetMem(size));
        uint32_t got = 0;
        if (int err = pc::dos::Read(BoardFile, BoardBlock, size, got)) pc::RunError(err, BoardName);
        if (got != size) pc::RunError(pc::runerror::kDiskReadError, BoardName);
        if (int err = pc::dos::Close(BoardFile)) pc::RunError(err, BoardName);
        BoardFile = -1;
        // Set last, after the full read and the close; until then ReleaseBoard closes the file
        // rather than freeing the block.
        BoardInMemory = true;
    }
}

void MainLoop() {
    while (!QuitRequested) {
        // One event is handled per pass, host bytes first: keys wait while bytes are queued, and
        // the mouse is polled only when both are idle.
        if (link::ByteWaiting()) {
            HandleHostByte();
        } else if (console::KeyWaiting()) {
            HandleKey();
        } else if (mouse::MousePresent) {
            // MousePick returns only after the buttons are up, so one click is not picked again on
            // the next pass.
            if (mouse::MouseRead(MouseColumn, MouseRow) != 0) MousePick(MouseColumn, MouseRow);
        }
    }
}

void Shutdown() {
    ReleaseBoard();
    ReleaseLink();
    if (mouse::MousePresent) {
        mouse::MouseSetLimits();
        mouse::MouseHide();
    }
    console::RestoreStartMode();
}

}  // namespace

void Main() {
    ResetRunState();
    StartServices();

    ComPort = NumberParam(pc::dos::ParamStr(1));
    BaudRate = NumberParam(pc::dos::ParamStr(2));
    if (ComPort < 1 || ComPort > 4 || BaudRate < kLowestRate || BaudRate > kHighestRate) {
        WriteUsage();
        pc::Terminate(0);
    }
    FossilPort = static_cast<uint16_t>(ComPort - 1);

#if RILO_FOSSIL
    if (!serial::fossil::OpenPort(FossilPort)) {
        console::ConsoleWriteLine("FOSSIL for COM" + std::to_string(ComPort) + " not loaded");
        pc::Terminate(0);
    }
#endif

    // The detected adapter sets the defaults, so this must precede ApplyOptions, where COLOR or
    // MONO may replace the board name.
    if (VideoMode() == kMonoMode) {
        ScreenSegment = kMonoSegment;
        BoardName = "BOARD.MON";
    } else {
        ScreenSegment = kColourSegment;
        BoardName = "BOARD.CLR";
    }
    if (DESQviewPresent) {
        // Under DESQview its own segment replaces the adapter's; ScreenCharAt and ShowPage then
        // work on that memory.
        ScreenSegment = screen::multitasker::VideoSegment();
        console::DirectScreenWrite = false;
    }

    // These defaults come before ApplyOptions, whose options can only switch away from them.
    AutoQuit = true;
    link::SetHardwareFlow(true);
    LeavePortOpen = false;
    ApplyOptions();

    // From here a break, like a run-time error, ends the program through the release of what
    // it took, as the shutdown releases it.
    linkTaken = true;
    pc::AddExitProc([] {
        ReleaseBoard();
        ReleaseLink();
    });
    // The board is loaded before the UART is opened, so a missing board file ends the program with
    // that port untouched.
    LoadBoard();

#if RILO_FOSSIL
    serial::fossil::SetBaudRate(FossilPort, BaudRate);
    QuitRequested = false;
#else
    // A failed open does not exit here: it makes MainLoop return at once, and Shutdown still
    // releases the board and restores the screen mode.
    QuitRequested = !serial::uart::OpenPort(ComPort, BaudRate);
    if (QuitRequested) console::ConsoleWriteLine("Unable to open Comm Port!!");
#endif

    console::ConsoleWriteLine(std::string("RiloComm version ") + std::string(kVersion) +
                              " active.   Alt-J to jump to OS, Alt-X to exit.");
    if (screen::multitasker::DetectDESQview()) console::ConsoleWriteLine("DESQview detected.");

    StartMode = pc::video::Mode();
    if (mouse::MousePresent) mouse::MouseShow();

    MainLoop();
    Shutdown();
}

}  // namespace term
