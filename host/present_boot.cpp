#include "host/present_boot.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "host/boot.h"
#include "host/line_capture.h"
#include "host/line_modem.h"
#include "host/quoted_text.h"
#include "host/present_plain.h"
#include "host/presenter.h"
#include "host/settings.h"
#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/program.h"

namespace host {
namespace {

pc::TextSink lineModeSink;
std::array<pc::SerialLine*, 4> portLines{};
int chosenPort = 0;  // 1..4 from the command line; 0 when it names none
std::string programName = "RiloComm";
bool loopStarted = false;
OtherView otherView;
Settings viewSettings;

bool OtherViewRunning() { return otherView.running && otherView.running(); }

StatusInfo CurrentStatus() {
    StatusInfo info;
    if (chosenPort < 1 || chosenPort > 4) return info;
    info.port = "COM" + std::to_string(chosenPort);
    if (const pc::SerialLine* line = portLines[chosenPort - 1]) {
        info.line = QuotedLine(line->Describe());
        info.carrier = line->Dcd();
        info.tellsHangUp = line->TellsHangUp();
    }
    if (const CapturingLine* capture = SessionCapture()) {
        info.capture = QuotedLine(capture->Path());
        info.captureFailure = QuotedLine(capture->Failure());
        info.carrierLosses = capture->CarrierLosses();
        if (const auto* modem = dynamic_cast<const ModemLine*>(&capture->Line())) {
            info.dialFailures = modem->Failures();
            info.dialFailure = QuotedLine(modem->Failure());
        }
    }
    info.board = QuotedLine(pc::dos::LastFoundFullName());
    return info;
}

void HandOver() {
    SuspendPresenter();
    SuspendPlainView();
    if (OtherViewRunning()) otherView.suspend();
}

void TakeBack() {
    ResumePresenter();
    ResumePlainView();
    if (OtherViewRunning()) otherView.resume();
}

std::string DosErrorText(int error) {
    switch (error) {
    case pc::runerror::kFileNotFound: return "file not found";
    case pc::runerror::kPathNotFound: return "path not found";
    case pc::runerror::kAccessDenied: return "access denied";
    case pc::runerror::kNotEnoughMemory: return "not enough memory";
    case pc::runerror::kInvalidFormat: return "not a program";
    default: return "DOS error " + std::to_string(error);
    }
}

// The shell escape's interpreter did not run: said on return, over the screen or as a line.
void TellShellFailed(std::string_view path, int error) {
    const char* setting = std::getenv("COMSPEC") ? "COMSPEC" : "SHELL";
    const std::string text =
        path.empty() ? std::string("No shell to run: set COMSPEC or SHELL")
                     : std::string(setting) + "=" + std::string(path) + " cannot be run: " + DosErrorText(error);
    if (PresenterRunning()) {
        UnsayPresenterHandOver();
        ShowPresenterNotice(text);
    } else if (OtherViewRunning()) {
        otherView.notice(text);
    } else if (PlainViewRunning() && lineModeSink) {
        lineModeSink(text + "\r\n");
    }
}

}  // namespace

void ArmPresenter(int argc, char** argv, const std::array<pc::SerialLine*, 4>& lines, pc::TextSink lineMode) {
    lineModeSink = std::move(lineMode);
    portLines = lines;
    chosenPort = argc > 1 ? std::atoi(argv[1]) : 0;
    loopStarted = false;
    if (argc > 0 && argv[0]) {
        const std::string path = argv[0];
        programName = path.substr(path.rfind('/') + 1);
    }
    // The full-screen view begins with the main loop: its first key test, mouse read or FOSSIL status.
    pc::SetLoopStartHook(StartFullScreenView);
    // The shell escape's command interpreter gets the user's terminal as it was before the view.
    pc::dos::SetExecHooks(HandOver, TakeBack);
    pc::dos::SetExecFailureHook(TellShellFailed);
}

bool MainLoopStarted() { return loopStarted; }
void SetOtherView(OtherView view) { otherView = std::move(view); }
void ChooseView(const Settings& settings) { viewSettings = settings; }

void StartFullScreenView() {
    loopStarted = true;
    if (PresenterRunning() || PlainViewRunning() || OtherViewRunning()) return;
    if (!viewSettings.view.empty() && otherView.start) {
        if (!otherView.start(viewSettings, CurrentStatus)) pc::Terminate(1);
        pc::SetStdOutSink(nullptr);  // the page shows the screen; the terminal, if any, the view's own lines
        return;
    }
    if (StartPresenter(CurrentStatus, programName)) {
        pc::SetStdOutSink(nullptr);  // the screen is video memory: no sink, so a write skips the call
    } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && StartPlainView(CurrentStatus)) {
        // A terminal curses cannot drive: plain lines, keys still read raw. Said once, with the cure.
        const char* term = std::getenv("TERM");
        WriteFully(STDERR_FILENO,
                   programName + ": no full screen on TERM=" + QuotedLine(term ? term : "") +
                       "; plain lines follow, Alt-X leaves.\n"
                       "For the full view, set TERM to your terminal's kind, e.g. TERM=xterm-256color.\n");
    }
}

void ReleaseUserTerminal() {
    StopPlainView();
    if (OtherViewRunning()) {
        otherView.stop();
        if (lineModeSink) pc::SetStdOutSink(lineModeSink);
    }
    if (!PresenterRunning()) return;
    StopPresenter();
    if (lineModeSink) pc::SetStdOutSink(lineModeSink);
}

}  // namespace host
