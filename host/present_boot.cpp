#include "host/present_boot.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "host/presenter.h"
#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/keyboard.h"

namespace host {
namespace {

pc::TextSink lineModeSink;
std::array<pc::SerialLine*, 4> portLines{};
int chosenPort = 0;  // 1..4 from the command line; 0 when it names none

StatusInfo CurrentStatus() {
    StatusInfo info;
    if (chosenPort < 1 || chosenPort > 4) return info;
    info.port = "COM" + std::to_string(chosenPort);
    if (const pc::SerialLine* line = portLines[chosenPort - 1]) {
        info.line = line->Describe();
        info.carrier = line->Dcd();
    }
    return info;
}

}  // namespace

void ArmPresenter(int argc, char** argv, const std::array<pc::SerialLine*, 4>& lines, pc::TextSink lineMode) {
    lineModeSink = std::move(lineMode);
    portLines = lines;
    chosenPort = argc > 1 ? std::atoi(argv[1]) : 0;
    // The full-screen view begins with the main loop: its first key test, mouse read or FOSSIL status.
    pc::SetLoopStartHook(StartFullScreenView);
    // The shell escape's command interpreter gets the user's terminal as it was before the view.
    pc::dos::SetExecHooks(SuspendPresenter, ResumePresenter);
}

void StartFullScreenView() {
    if (PresenterRunning()) return;
    if (StartPresenter(CurrentStatus)) {
        pc::SetStdOutSink([](std::string_view) {});
    } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        // A terminal curses does not know: say why the screen stays plain lines.
        const char* term = std::getenv("TERM");
        const std::string note = std::string("cannot drive this terminal (TERM=") + (term ? term : "") +
                                 "); the screen goes on as plain lines and keys are not read\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, note.data(), note.size());
    }
}

void ReleaseUserTerminal() {
    if (!PresenterRunning()) return;
    StopPresenter();
    if (lineModeSink) pc::SetStdOutSink(lineModeSink);
}

}  // namespace host
