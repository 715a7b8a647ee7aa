// The view for a terminal that curses cannot drive (TERM=dumb, or a kind the terminal database
// does not know): the console's text stays plain lines on standard output, but keys are read raw
// as in the full view, so Alt-X leaves and every key reaches the host.
#pragma once
#include <termios.h>

#include "host/view/terminal_view.h"

namespace host {

class PlainView final : public TerminalView {
public:
    PlainView();
    ~PlainView() override { Stop(); }

    // Puts standard input in raw mode and starts reading keys. False when it is not a terminal.
    bool Start() override;
    void Stop() override;
    // The terminal's own modes while the command interpreter runs.
    void Suspend(std::string_view comeBack) override;
    void Resume() override;

    bool DrawsFrames() const override { return false; }
    WindowSize Window() const override { return {}; }
    bool TakeWindowChange() override { return false; }
    void Draw(const FrameModel&) override {}
    void Tell(std::string_view notice) override;
    void Ring() override;

    bool Pointer() const override { return false; }

private:
    void EnterRaw();

    termios startModes_{};
    bool running_ = false;
    bool suspended_ = false;
};

}  // namespace host
