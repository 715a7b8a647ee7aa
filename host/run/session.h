// A terminal program's session with the user: the lines behind the COM ports, the capture over
// the program's own, and one view of the PC, which takes the user's terminal when the main loop
// begins (the curses view; where curses cannot drive the terminal, the plain view) and gives it
// back at every exit before anything is told on standard error.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "host/lines/capture.h"
#include "host/run/line_set.h"
#include "host/settings.h"
#include "host/view/presenter.h"
#include "host/view/view.h"
#include "pc/program.h"
#include "pc/serial_line.h"

namespace host {

class Session {
public:
    // `lines` stand behind the ports, each through a capture; the program's own (the one it opens)
    // is captured from its open into `captureFile` where that names one. `lineMode` is the standard
    // output sink used until the view starts.
    Session(LineSet lines, std::string captureFile, size_t scrollbackRows, pc::TextSink lineMode);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The lines as the PC's ports hold them: each through its capture.
    const std::array<pc::SerialLine*, 4>& Ports() const { return ports_; }
    const LineSet& Lines() const { return lines_; }
    // Readies the session for the run: the capture starts when the program opens its port, the
    // view with the main loop (its first key test, mouse read or FOSSIL status), and the view
    // hands the terminal over around the shell escape.
    // `portOpened`, where given, is told too when the program opens its port (index 0-3).
    void Arm(const std::string& programName, std::function<void(int)> portOpened = nullptr);
    // The settings that choose the view: a web page where RILO_VIEW asks for one.
    void ChooseView(const Settings& settings) { viewSettings_ = settings; }
    // Starts the view and mutes the line-mode output; on a terminal curses cannot drive, the
    // plain view instead, said once on standard error.
    void StartView();
    // Ends the view if it runs and gives standard output back to line mode. Safe at any time.
    void ReleaseView();
    // Stops the capture of the program's port: its last bytes written. What standard error is
    // to tell of a capture that ended by itself (a write that failed); "" when none did.
    std::string StopCapture();
    // The capture on the disk and the lines closed, a serial device given back its settings.
    void CloseLines();

private:
    void PortOpened(int index);
    CapturingLine* ProgramCapture() const;
    StatusInfo Status() const;
    void TellShellFailed(std::string_view path, int error);

    LineSet lines_;
    std::array<std::unique_ptr<CapturingLine>, 4> captures_;  // over each line
    std::array<pc::SerialLine*, 4> ports_{};
    std::string captureFile_;
    std::string captureRefused_;  // why RILO_CAPTURE could not start; "" when it did or was not set
    int programPort_ = 0;  // 1-4 once the program opened its port (the PC tells which)
    size_t scrollbackRows_ = 0;
    pc::TextSink lineMode_;
    std::string programName_ = "RiloComm";
    std::function<void(int)> portOpened_;
    Settings viewSettings_;
    std::unique_ptr<View> view_;
    std::unique_ptr<Presenter> presenter_;
};

}  // namespace host
