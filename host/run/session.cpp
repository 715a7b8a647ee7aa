#include "host/run/session.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "host/os/wait.h"
#include "host/text/quoted_text.h"
#include "host/view/curses/curses_view.h"
#include "host/view/plain_view.h"
#include "host/web/web_view.h"
#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace host {
namespace {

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

}  // namespace

Session::Session(LineSet lines, std::string captureFile, size_t scrollbackRows, pc::TextSink lineMode)
    : lines_(std::move(lines)),
      captureFile_(std::move(captureFile)),
      scrollbackRows_(scrollbackRows),
      lineMode_(std::move(lineMode)) {
    // The program's own port carries the session: its line is the one a capture records. Each
    // PC's port is wired to a capture, which passes everything on to the line itself; the line set
    // keeps the line, so what it tells after the run is the line's own.
    for (int i = 0; i < 4; ++i) {
        if (!lines_.lines[i]) continue;
        captures_[i] = std::make_unique<CapturingLine>(*lines_.lines[i]);
        if (!captureFile_.empty()) captures_[i]->KeepFromTheStart();
        ports_[i] = captures_[i].get();
    }
}

Session::~Session() {
    ReleaseView();
    pc::SetComOpenedHook(nullptr);
    pc::SetLoopStartHook(nullptr);
    pc::dos::SetExecHooks(nullptr, nullptr);
    pc::dos::SetExecFailureHook(nullptr);
}

void Session::Arm(const std::string& programName, std::function<void(int)> portOpened) {
    portOpened_ = std::move(portOpened);
    if (!programName.empty()) programName_ = programName.substr(programName.rfind('/') + 1);
    pc::SetComOpenedHook([this](int index) { PortOpened(index); });
    pc::SetLoopStartHook([this] { StartView(); });
    // The shell escape's command interpreter gets the user's terminal as it was before the view.
    pc::dos::SetExecHooks(
        [this] {
            if (presenter_) presenter_->Suspend();
        },
        [this] {
            if (presenter_) presenter_->Resume();
        });
    pc::dos::SetExecFailureHook([this](std::string_view path, int error) { TellShellFailed(path, error); });
}

// The program opened its port: the session is the one on it, and RILO_CAPTURE records it from now.
void Session::PortOpened(int index) {
    if (programPort_ != 0) return;
    programPort_ = index + 1;
    if (portOpened_) portOpened_(index);
    std::string error;
    CapturingLine* capture = ProgramCapture();
    if (capture && !captureFile_.empty() && !capture->Start(captureFile_, error)) {
        captureRefused_ = "RILO_CAPTURE: " + error;
        WriteFully(STDERR_FILENO, QuotedLine(captureRefused_) + "\n");
        if (presenter_) presenter_->ShortNotice(captureRefused_);
    }
}

CapturingLine* Session::ProgramCapture() const {
    return programPort_ >= 1 && programPort_ <= 4 ? captures_[programPort_ - 1].get() : nullptr;
}

StatusInfo Session::Status() const {
    StatusInfo info;
    if (programPort_ < 1 || programPort_ > 4) return info;
    info.port = "COM" + std::to_string(programPort_);
    if (const pc::SerialLine* line = ports_[programPort_ - 1]) {
        info.line = QuotedLine(line->Describe());
        info.carrier = line->Dcd();
        info.tellsHangUp = line->TellsHangUp();
        info.dialFailures = line->CallFailures();
        info.dialFailure = QuotedLine(line->LastCallFailure());
    }
    if (const CapturingLine* capture = ProgramCapture()) {
        info.capture = QuotedLine(capture->Path());
        info.captureFailure = QuotedLine(capture->Failure());
        info.carrierLosses = capture->CarrierLosses();
    }
    info.board = QuotedLine(pc::dos::LastFoundFullName());
    return info;
}

// The shell escape's interpreter did not run: said on return, over the screen or as a line.
void Session::TellShellFailed(std::string_view path, int error) {
    const char* setting = std::getenv("COMSPEC") ? "COMSPEC" : "SHELL";
    const std::string text =
        path.empty() ? std::string("No shell to run: set COMSPEC or SHELL")
                     : std::string(setting) + "=" + std::string(path) + " cannot be run: " + DosErrorText(error);
    if (!presenter_) return;
    if (presenter_->DrawsFrames()) {
        presenter_->UnsayHandOver();
        presenter_->Notice(text);
    } else if (lineMode_)
        lineMode_(text + "\r\n");
}

void Session::StartView() {
    if (presenter_) return;
    auto status = [this] { return Status(); };
    auto toggle = [this] { return ToggleCapture(ProgramCapture()); };
    if (!viewSettings_.view.empty()) {
        // A browser shows the screen; the terminal, if any, only the view's own lines.
        view_ = web::MakeWebView(viewSettings_, programName_);
        presenter_ = std::make_unique<Presenter>(*view_, status, toggle, scrollbackRows_);
        if (!presenter_->Start()) pc::Terminate(1);  // the view said why on standard error
        pc::SetStdOutSink(nullptr);
        return;
    }
    view_ = std::make_unique<CursesView>();
    presenter_ = std::make_unique<Presenter>(*view_, status, toggle, scrollbackRows_, programName_);
    if (presenter_->Start()) {
        pc::SetStdOutSink(nullptr);  // the screen is video memory: no sink, so a write skips the call
        // The full screen covers the line said on standard error: told again over it.
        if (!captureRefused_.empty()) presenter_->ShortNotice(captureRefused_);
        return;
    }
    presenter_.reset();
    view_.reset();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    view_ = std::make_unique<PlainView>();
    presenter_ = std::make_unique<Presenter>(*view_, status, toggle, scrollbackRows_, programName_);
    if (!presenter_->Start()) {
        presenter_.reset();
        view_.reset();
        return;
    }
    // A terminal curses cannot drive: plain lines, keys still read raw. Said once, with the cure.
    const char* term = std::getenv("TERM");
    WriteFully(STDERR_FILENO, programName_ + ": no full screen on TERM=" + QuotedLine(term ? term : "") +
                                  "; plain lines follow, Alt-X leaves.\n"
                                  "For the full view, set TERM to your terminal's kind, e.g. TERM=xterm-256color.\n");
}

void Session::ReleaseView() {
    if (!presenter_) return;
    const bool drewFrames = presenter_->DrawsFrames();
    presenter_.reset();  // stops the view
    view_.reset();
    if (drewFrames && lineMode_) pc::SetStdOutSink(lineMode_);
}

std::string Session::StopCapture() {
    CapturingLine* capture = ProgramCapture();
    if (!capture) return {};
    capture->Stop();
    return capture->Failure().empty() ? std::string() : "The capture ended: " + capture->Failure() + "\n";
}

void Session::CloseLines() {
    for (auto& capture : captures_) capture.reset();  // on the disk
    ports_ = {};
    lines_ = {};  // a serial device has its settings back, and a capture is on the disk, before anything is told
}

}  // namespace host
