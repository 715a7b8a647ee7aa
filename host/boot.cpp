#include "host/boot.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/exit_notes.h"
#include "host/exit_status.h"
#include "host/line_capture.h"
#include "host/line_serial.h"
#include "host/lines.h"
#include "host/plain_text.h"
#include "host/present_boot.h"
#include "host/presenter.h"
#include "host/quit_watch.h"
#include "host/quoted_text.h"
#include "host/settings.h"
#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/fossil.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"

namespace host {
namespace {

void OnBreakSignal(int) { pc::RaiseBreak(); }

void InstallSignals() {
    struct sigaction sa = {};
    sa.sa_handler = OnBreakSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write (EFBIG, error 101), not the run
}

volatile std::sig_atomic_t windowChanged = 0;
void OnWindowChange(int) { windowChanged = 1; }
struct sigaction previousWinch = {};
bool watchingWindow = false;

// What a crash writes and puts back, kept ready: a handler may make async-signal-safe calls only.
struct termios crashModes;
char crashReset[1024];
size_t crashResetLength = 0;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnFatalSignal(int signal) {
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, crashReset, crashResetLength);
    tcsetattr(STDIN_FILENO, TCSANOW, &crashModes);
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // and goes on dying
}

// DOS ends lines with CR LF; a Linux terminal, pipe or mail from cron wants LF.
void WriteLineMode(int fd, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r') out += c;
    WriteFully(fd, out);
}

// A terminal program's console text carries what the host sent: plain lines only, no controls.
// Until the main loop, it also tells whether the program answered a failure of its own.
PlainText plainLines;
StartFailures startFailures;
void WritePlainLines(std::string_view text) {
    if (!MainLoopStarted()) startFailures.See(text);
    // A host's cursor-forward leaves its gap as blanks.
    std::string out = plainLines.MoveTo(pc::video::CursorColumn0(), pc::video::CursorRow0());
    out += plainLines.Translate(text);
    WriteFully(1, out);
}

// The program's own port carries the session: its line is the one a capture records.
// The PC's port is wired to the capture, which passes everything on to the line itself; the
// line set keeps the line, so what it tells after the run is the line's own.
std::unique_ptr<CapturingLine> CaptureSession(LineSet& lines, int argc, char** argv, const std::string& captureFile,
                                              std::array<pc::SerialLine*, 4>& ports) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    if (port < 1 || port > 4 || !lines.lines[port - 1]) return nullptr;
    auto capture = std::make_unique<CapturingLine>(*lines.lines[port - 1]);
    std::string error;
    if (!captureFile.empty() && !capture->Start(captureFile, error))
        WriteLineMode(2, QuotedLine("RILO_CAPTURE: " + error) + "\n");
    SetSessionCapture(capture.get());
    ports[port - 1] = capture.get();
    return capture;
}

// A FOSSIL call names eight rates and asks 600 bit/s for any other (57600, 110): the port of
// such a command line is kept at its rate instead, as a FOSSIL driver could lock it, unless its
// serial device names a rate of its own.
void LockUnnamedFossilRate(int argc, char** argv, const LineSet& lines) {
    if (argc < 3) return;
    const int port = std::atoi(argv[1]);
    const std::string rateText = argv[2];
    if (port < 1 || port > 4 || !lines.lines[port - 1] || rateText.empty() || rateText.size() > 5 ||
        rateText.find_first_not_of("0123456789") != std::string::npos)
        return;
    const uint32_t rate = static_cast<uint32_t>(std::stoul(rateText));
    for (uint32_t named : {300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u})
        if (rate == named) return;
    if (rate < 110 || rate > 57600) return;  // the program refuses it itself
    if (const auto* device = dynamic_cast<const SerialDeviceLine*>(lines.lines[port - 1].get());
        device && device->LockedRate())
        return;
    pc::fossil::LockRate(port - 1, rate);
    WriteLineMode(2, "COM" + std::to_string(port) + " is kept at " + rateText +
                         " bit/s: a FOSSIL call cannot name that rate and would set 600\n");
}

std::vector<pollfd> watched;
std::vector<int> readyFds;  // watched descriptors the idle wait found ready

}  // namespace

void WriteFully(int fd, std::string_view rest) {
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

void WatchWindowChanges() {
    if (watchingWindow) return;
    // Ours before curses starts, so that curses leaves window changes to the presenter.
    struct sigaction sa = {};
    sa.sa_handler = OnWindowChange;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &previousWinch);
    watchingWindow = true;
}

void UnwatchWindowChanges() {
    if (!watchingWindow) return;
    sigaction(SIGWINCH, &previousWinch, nullptr);
    watchingWindow = false;
}

bool TakeWindowChange() {
    if (!windowChanged) return false;
    windowChanged = 0;
    return true;
}

void ArmCrashReset(std::string_view reset, const termios& modes) {
    crashModes = modes;
    crashResetLength = std::min(reset.size(), sizeof crashReset);
    std::memcpy(crashReset, reset.data(), crashResetLength);
    struct sigaction sa = {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (int signal : kFatalSignals) sigaction(signal, &sa, nullptr);
}

void DisarmCrashReset() {
    for (int signal : kFatalSignals) ::signal(signal, SIG_DFL);
}

void WatchFd(int fd, short events) {
    for (pollfd& p : watched)
        if (p.fd == fd) {
            p.events = events;
            return;
        }
    watched.push_back({fd, events, 0});
}
void UnwatchFd(int fd) {
    std::erase_if(watched, [fd](const pollfd& p) { return p.fd == fd; });
}
bool TakeFdReady(int fd) { return std::erase(readyFds, fd) > 0; }

void PollWithWatched(std::vector<pollfd> fds, int timeoutMs) {
    const size_t firstWatched = fds.size();
    fds.insert(fds.end(), watched.begin(), watched.end());
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (size_t i = firstWatched; i < fds.size(); ++i)
        if (fds[i].revents & (fds[i].events | POLLHUP | POLLERR) &&
            !std::count(readyFds.begin(), readyFds.end(), fds[i].fd))
            readyFds.push_back(fds[i].fd);
}

bool TerminalReads::Due(uint64_t nowUs) {
    if (pc::IdleWaits() != waitsSeen_) waitsSeen_ = pc::IdleWaits(), sinceUs_ = nowUs;
    if (!TakeFdReady(STDIN_FILENO) && nowUs < sinceUs_ + busyIntervalUs_) return false;
    sinceUs_ = nowUs;
    return true;
}

int RunProgram(Program program, int argc, char** argv, const std::function<void()>& body) {
    const Settings settings = ReadSettings();
    startFailures = {};
    plainLines = {};
    LineSet lines;
    std::unique_ptr<CapturingLine> capture;  // the session's capture, over the program's port
    pc::Config config;
    config.monochrome = settings.monochrome;
    config.mouse = settings.mouse;
    config.desqview = settings.desqview;
    pc::ActiveAnsiMode = settings.ansi;
    config.comIrq = settings.comIrq;
    if (program != Program::Rilomain) {
        for (const std::string& refused : settings.refused) WriteLineMode(2, QuotedLine(refused) + "\n");
        lines = OpenLines(settings);
        SetScrollbackRows(settings.scrollbackRows);
        for (int i = 0; i < 4; ++i) config.com[i] = lines.lines[i].get();
        capture = CaptureSession(lines, argc, argv, settings.captureFile, config.com);
        config.serial = program == Program::RiloCommF ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
    }
    pc::PowerOn(config);
    if (program == Program::RiloCommF) LockUnnamedFossilRate(argc, argv, lines);
    pc::dos::SetCommandLine(argc, argv);
    pc::dos::SetEnvironment(environ);
    pc::dos::SetDataFolders(settings.dataFolders);
    if (program == Program::Rilomain)
        pc::SetStdOutSink([](std::string_view t) { WriteLineMode(1, t); });
    else
        pc::SetStdOutSink(WritePlainLines);
    // The user's terminal is given back before anything is told on standard error.
    pc::SetStdErrSink([](std::string_view t) {
        ReleaseUserTerminal();
        WriteLineMode(2, t);
    });
    if (program != Program::Rilomain) {
        ChooseView(settings);
        ArmPresenter(argc, argv, config.com, WritePlainLines);
        ArmQuitWatch();
    }
    struct TerminalGuard {
        ~TerminalGuard() { ReleaseUserTerminal(); }
    } terminalGuard;  // whatever way the run ends
    InstallSignals();
    // The lines as the PC's ports hold them (a capture wraps the program's own): a device is
    // asked whether it wants the very line it reads from.
    pc::SetIdleWaiter([&config](int timeoutMs) {
        std::vector<pollfd> fds;
        for (const pc::SerialLine* line : config.com) {
            if (!line || line->Fd() < 0) continue;
            // A line is read only when its port would take a byte now and none is in hand: one
            // whose bytes are not wanted yet would end every wait at once. Its next byte's due
            // time bounds the wait instead.
            const bool wanted = !line->ByteAvailable() && pc::InputWanted(*line);
            const short events = static_cast<short>((wanted ? POLLIN : 0) | (line->OutputPending() ? POLLOUT : 0));
            if (events) fds.push_back({line->Fd(), events, 0});
        }
        PollWithWatched(std::move(fds), timeoutMs);
    });

    int status = 0;
    try {
        body();
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    ReleaseUserTerminal();
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool lineFailed = port >= 1 && port <= 4 && !lines.failures[port - 1].empty();
    std::string notes = ExitNotes(lines, pc::VacantPortsReached(), pc::dos::LastMissedSearch());
    if (capture) capture->Stop();  // its last bytes written, or why they could not be
    if (capture && !capture->Failure().empty()) notes += "The capture ended: " + capture->Failure() + "\n";
    // The PC must not outlive the lines behind its ports, nor its idle wait the descriptors.
    pc::SetIdleWaiter(nullptr);
    pc::PowerOn(pc::Config{});
    SetSessionCapture(nullptr);
    capture.reset();  // on the disk
    lines = {};  // a serial device has its settings back, and a capture is on the disk, before anything is told
    WriteLineMode(2, QuotedLines(notes));
    return program == Program::Rilomain ? status : startFailures.ExitStatus(status, lineFailed);
}

}  // namespace host
