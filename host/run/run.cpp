#include "host/run/run.h"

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
#include <optional>
#include <string>
#include <vector>

#include "host/os/signals.h"
#include "host/os/wait.h"
#include "host/run/exit_notes.h"
#include "host/run/exit_status.h"
#include "host/run/line_set.h"
#include "host/run/session.h"
#include "host/settings.h"
#include "host/text/console_lines.h"
#include "host/text/quoted_text.h"
#include "host/view/quit_watch.h"
#include "pc/ansi_mode.h"
#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/fossil.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"

namespace host {
namespace {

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
    if (!pc::LoopStarted()) startFailures.See(text);
    // A host's cursor-forward leaves its gap as blanks.
    std::string out = plainLines.MoveTo(pc::video::CursorColumn0(), pc::video::CursorRow0());
    out += plainLines.Translate(text);
    WriteFully(1, out);
}

// Whether a line the program reached for could not be opened: the port it found vacant (the
// PC tells which) had a line set that failed.
bool ProgramLineFailed(const LineSet& lines) {
    const std::array<bool, 4> reached = pc::VacantPortsReached();
    for (int i = 0; i < 4; ++i)
        if (reached[i] && !lines.failures[i].empty()) return true;
    return false;
}

pc::Config ConfigFrom(const Settings& settings) {
    pc::Config config;
    config.monochrome = settings.monochrome;
    config.mouse = settings.mouse;
    config.desqview = settings.desqview;
    config.comIrq = settings.comIrq;
    return config;
}

// The PC's idle wait over `ports`, the lines as the PC's ports hold them (a capture wraps the
// program's own): a device is asked whether it wants the very line it reads from.
void WaitOnLines(const std::array<pc::SerialLine*, 4>& ports, int timeoutMs) {
    std::vector<pollfd> fds;
    for (const pc::SerialLine* line : ports) {
        if (!line || line->Fd() < 0) continue;
        // A line is read only when its port would take a byte now and none is in hand: one whose
        // bytes are not wanted yet would end every wait at once. Its next byte's due time bounds
        // the wait instead.
        const bool wanted = !line->ByteAvailable() && pc::InputWanted(*line);
        const short events = static_cast<short>((wanted ? POLLIN : 0) | (line->OutputPending() ? POLLOUT : 0));
        if (events) fds.push_back({line->Fd(), events, 0});
    }
    PollWithWatched(std::move(fds), timeoutMs);
}

// A FOSSIL call names eight rates and asks 600 bit/s for any other (57600, 110): the port the
// program opens (`index`) is kept at its command line's rate instead, as a FOSSIL driver could
// lock it, unless its serial device names a rate of its own.
void LockUnnamedFossilRate(int index, int argc, char** argv, const LineSet& lines) {
    if (argc < 3 || index < 0 || index > 3 || !lines.lines[index]) return;
    const std::string rateText = argv[2];
    if (rateText.empty() || rateText.size() > 5 || rateText.find_first_not_of("0123456789") != std::string::npos)
        return;
    const uint32_t rate = static_cast<uint32_t>(std::stoul(rateText));
    for (uint32_t named : {300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u})
        if (rate == named) return;
    if (rate < 110 || rate > 57600) return;  // the program refuses it itself
    if (lines.lines[index]->LockedRate()) return;
    pc::fossil::LockRate(index, rate);
    WriteLineMode(2, "RiloCommF: COM" + std::to_string(index + 1) + " is kept at " + rateText +
                         " bit/s: a FOSSIL call cannot name that rate and would set 600\n");
}

// DOS as the program finds it: its command line, environment, data folders and standard output.
void StartDos(Program program, int argc, char** argv, const Settings& settings) {
    pc::dos::SetCommandLine(argc, argv);
    pc::dos::SetEnvironment(environ);
    pc::dos::SetDataFolders(settings.dataFolders);
    if (program == Program::Rilomain)
        pc::SetStdOutSink([](std::string_view t) { WriteLineMode(1, t); });
    else
        pc::SetStdOutSink(WritePlainLines);
}

// A terminal program's session readied for its run, and Alt-X watched whatever the program waits on.
void ArmSession(Program program, int argc, char** argv, Session& session) {
    // RiloCommF's port is opened by the FOSSIL init, before it asks for a rate.
    std::function<void(int)> opened;
    if (program == Program::RiloCommF)
        opened = [&session, argc, argv](int index) { LockUnnamedFossilRate(index, argc, argv, session.Lines()); };
    session.Arm(argc > 0 && argv[0] ? argv[0] : "", std::move(opened));
    ArmQuitWatch();
}

}  // namespace

int RunProgram(Program program, int argc, char** argv, const std::function<void()>& body) {
    const Settings settings = ReadSettings();
    startFailures = {};
    plainLines = {};
    pc::Config config = ConfigFrom(settings);
    pc::ActiveAnsiMode = settings.ansi;
    std::optional<Session> session;  // a terminal program's: its lines, capture and view
    if (program != Program::Rilomain) {
        for (const std::string& refused : settings.refused) WriteLineMode(2, QuotedLine(refused) + "\n");
        session.emplace(OpenLines(settings), settings.captureFile, settings.scrollbackRows, WritePlainLines);
        config.com = session->Ports();
        config.serial = program == Program::RiloCommF ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
    }
    pc::PowerOn(config);
    StartDos(program, argc, argv, settings);
    // The user's terminal is given back before anything is told on standard error.
    pc::SetStdErrSink([&session](std::string_view t) {
        if (session) session->ReleaseView();
        WriteLineMode(2, t);
    });
    // Whatever way the run ends, the user's terminal is given back, and standard error no longer
    // reaches for the session.
    struct TerminalGuard {
        std::optional<Session>& session;
        ~TerminalGuard() {
            if (session) session->ReleaseView();
            pc::SetStdErrSink([](std::string_view t) { WriteLineMode(2, t); });
        }
    } terminalGuard{session};
    if (session) {
        session->ChooseView(settings);
        ArmSession(program, argc, argv, *session);
    }
    InstallSignals();
    pc::SetIdleWaiter([&config](int timeoutMs) { WaitOnLines(config.com, timeoutMs); });

    int status = 0;
    try {
        body();
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    if (session) session->ReleaseView();
    const LineSet none;
    const LineSet& lines = session ? session->Lines() : none;
    const bool lineFailed = ProgramLineFailed(lines);
    std::string notes = ExitNotes(lines, pc::VacantPortsReached(), pc::dos::LastMissedSearch());
    if (session) notes += session->StopCapture();  // its last bytes written, or why they could not be
    // The PC must not outlive the lines behind its ports, nor its idle wait the descriptors.
    pc::SetIdleWaiter(nullptr);
    pc::PowerOn(pc::Config{});
    if (session) session->CloseLines();
    WriteLineMode(2, QuotedLines(notes));
    return program == Program::Rilomain ? status : startFailures.ExitStatus(status, lineFailed);
}

}  // namespace host
