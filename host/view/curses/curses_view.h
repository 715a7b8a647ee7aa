// The curses view: the frame model drawn in the user's terminal with ncursesw, its keys and mouse
// reports read raw. Every curses call of the project is behind this header.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>

#include "host/view/terminal_view.h"

namespace host {

class CursesView final : public TerminalView {
public:
    CursesView();
    ~CursesView() override;

    // False, and nothing done, when standard input and output are not both a terminal or curses
    // cannot drive it (an unknown TERM, or one without cursor addressing such as dumb).
    bool Start() override;
    // Gives the user's terminal back as it was, its palette included.
    void Stop() override;
    // Hands the terminal over as it was before the start, cleared, with a line that says how to
    // come back; then takes it back for the whole screen to be drawn again.
    void Suspend(std::string_view comeBack) override;
    void Resume() override;
    void UnsayComeBack() override;

    bool DrawsFrames() const override { return true; }
    WindowSize Window() const override;
    bool TakeWindowChange() override;
    void Draw(const FrameModel& frame) override;
    void Tell(std::string_view) override {}
    void Ring() override;
    // The title, where TERM takes one: pushed at the start, the user's own popped back at the end.
    void SetTitle(std::string_view title) override;

    bool Pointer() const override { return mouse_; }

private:
    struct Curses;  // what curses holds for us, kept out of this header
    void Enter();
    void Leave();
    void Resize();
    std::string GiveBackModes() const;
    void ChooseLooks();
    void PutCell(int row, int column, uint8_t character, uint8_t attribute);
    void PutScreen(const FrameModel& frame);
    void SetCursor(bool visible);

    std::unique_ptr<Curses> curses_;
    bool running_ = false;
    bool suspended_ = false;
    bool mouse_ = true;
    std::map<int, std::string> palette_;  // the entries we set, with what they held before
    std::pair<std::string, std::string> title_;  // what a title is put between; empty: no titles
    Frame shown_;  // the screen as last drawn
    std::vector<Span> spans_;
    int cursorShown_ = -1;
    bool brightBackgrounds_ = false;  // which of the two looks of each attribute cells take
};

// The colours TERM offers, for programs that write colour themselves (riloscreen show).
enum class ColourDepth { None, Colours8, Colours16, Colours256, Direct };
ColourDepth TerminalColourDepth();

}  // namespace host
