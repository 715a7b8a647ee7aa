// The PC shown through one View: the user's keys and pointer into the BIOS keyboard and the
// int 33h driver, the bell at its pace, the status and its notices, the overlays over the screen
// (help, look back, notices), the scroll watch and the draws' timing, written once for every view.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/view/bell.h"
#include "host/view/fit.h"
#include "host/view/frame.h"
#include "host/view/key_queue.h"
#include "host/view/notices.h"
#include "host/view/overlay.h"
#include "host/view/pacing.h"
#include "host/view/pointer.h"
#include "host/view/scrollback.h"
#include "host/view/view.h"
#include "pc/cpu.h"

namespace host {

using StatusSource = std::function<StatusInfo()>;
// Alt-C: starts or stops the session's capture; "" when done, else what went wrong.
using CaptureToggle = std::function<std::string()>;

// What a line closed by the far end shows over the screen until a key is pressed.
constexpr const char* kConnectionClosedNotice = "Connection closed - Alt-X to leave";
// What the shell escape's command interpreter starts under.
constexpr const char* kShellComeBack = "Type exit to return";

class Presenter final : public pc::Device {
public:
    // `scrollbackRows` rows that leave the screen's top are kept for looking back (PgUp);
    // `programName` leads the terminal's title.
    Presenter(View& view, StatusSource status, CaptureToggle toggleCapture, size_t scrollbackRows,
              std::string programName = "RiloComm");
    ~Presenter() override { Stop(); }

    // Starts the view and attaches to the PC; false, and nothing done, when the view cannot start.
    bool Start();
    void Stop();
    bool Running() const { return running_; }
    bool DrawsFrames() const { return view_.DrawsFrames(); }
    // Around a program that needs the user's terminal (the shell escape).
    void Suspend();
    void Resume();
    // While handed over: the program did not run, so the hand-over's words are taken off the screen.
    void UnsayHandOver();
    // A notice over the screen (never into video memory) until the next key; a line where the
    // view draws no frames.
    void Notice(const std::string& text);

    bool Tick(uint64_t nowUs) override;
    uint64_t NextDueUs() const override;
    void BeforeWait(uint64_t nowUs) override;
    // The screen is about to move up by `rows` (the PC's watcher).
    void RowsLeaving(const uint8_t* screen, int rows);

private:
    void Enter();
    void Poll(uint64_t nowUs, bool& delivered);
    void WatchStatus(uint64_t nowUs);
    void TellChanges(const StatusInfo& info, uint64_t nowUs);
    void AddShortNotice(std::string text, uint64_t nowUs);
    void UpdateTitle();
    void WatchScrolls(bool poll);
    size_t MostBack() const { return scrolls_.Kept().Size() + static_cast<size_t>(topRow_); }
    void LookAtScreen(uint64_t nowUs);
    bool Read(uint64_t nowUs);
    bool Deliver(uint64_t nowUs);
    void TakeKey(const BiosKey& key);
    void TakePointer(const MouseReport& report, uint64_t nowUs);
    bool FeedKeys() { return FeedBiosKeyboard(keys_); }
    void Resize();
    void Draw(uint64_t nowUs);

    View& view_;
    StatusSource status_;
    CaptureToggle toggleCapture_;
    bool running_ = false;
    bool suspended_ = false;

    std::vector<InputEvent> events_;
    KeyQueue keys_;
    BellPacer bells_;
    PointerFeed pointer_;
    MouseReport lastReport_{};
    ScrollWatch scrolls_;
    const uint8_t* video_ = nullptr;  // the shown buffer, as the last poll found it
    Overlay overlay_;
    DrawPacing pacing_;
    Frame current_, shown_;
    Frame polled_;  // video memory as the last poll found it
    FrameModel model_;
    StatusInfo statusInfo_;
    StatusInfo toldStatus_;  // the status as its changes were last told
    ShortNotices shortNotices_;
    bool repaintNoticeRow_ = false;  // a short notice came or went: the row under it is drawn again
    bool mouseSeen_ = false;  // the user's mouse has moved over the window
    bool brightBackgrounds_ = false;  // the adapter's blink is off: bit 7 brightens the background
    std::string programName_;
    std::string titleShown_;
    WindowSize window_;
    int shownRows_ = pc::video::kRows;
    int topRow_ = 0;
    bool statusDirty_ = true;
    bool dirty_ = false;
    bool fullRedraw_ = true;
    uint64_t nextPollUs_ = 0;
    uint64_t workAtLastLook_ = 0;  // the program's work count at the last look at video memory
    uint64_t nextStatusUs_ = 0;
};

}  // namespace host
