#include "host/view/presenter.h"

#include <algorithm>
#include <utility>

#include "host/text/quoted_text.h"
#include "host/view/board_keys.h"
#include "host/view/compose.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace host {
namespace {

constexpr uint64_t kStatusIntervalUs = 250'000;

// The PC tells of scrolls through a plain function: the one presenter that watches them.
Presenter* watchingRows = nullptr;
void OnRowsLeaving(const uint8_t* screen, int rows) { watchingRows->RowsLeaving(screen, rows); }

void ToDriver(const MouseReport& report) {
    pc::mouse::SetPosition(report.column0 * 8, report.row0 * 8);
    pc::mouse::SetButtons(report.buttons);
}

}  // namespace

Presenter::Presenter(View& view, StatusSource status, CaptureToggle toggleCapture, size_t scrollbackRows,
                     std::string programName)
    : view_(view),
      status_(std::move(status)),
      toggleCapture_(std::move(toggleCapture)),
      scrolls_(scrollbackRows),
      programName_(std::move(programName)) {}

bool Presenter::Start() {
    if (running_) return true;
    if (!view_.Start()) return false;
    bells_ = BellPacer(pc::speaker::BellCount());
    // What holds at the start is no change to tell, but a carrier already lost is.
    if (status_) toldStatus_ = status_(), toldStatus_.carrierLosses = 0;
    running_ = true;
    Enter();
    pc::AttachDevice(this);
    if (view_.DrawsFrames()) {
        watchingRows = this;
        pc::video::SetRowsLeavingWatcher(OnRowsLeaving);
    }
    return true;
}

void Presenter::Stop() {
    if (!running_) return;
    pc::DetachDevice(this);
    if (watchingRows == this) {
        pc::video::SetRowsLeavingWatcher(nullptr);
        watchingRows = nullptr;
    }
    view_.Stop();
    running_ = false;
}

void Presenter::Suspend() {
    if (!running_ || suspended_) return;
    suspended_ = true;
    view_.Suspend(kShellComeBack);
}

void Presenter::UnsayHandOver() {
    if (running_ && suspended_) view_.UnsayComeBack();
}

void Presenter::Resume() {
    if (!running_ || !suspended_) return;
    suspended_ = false;
    view_.Resume();
    Enter();
}

// What every start and return from the shell begins with: no button down, the status as it is,
// the window's size, and everything drawn at the next tick, from video memory as it is then: back
// from a shell escape the program puts its saved screen back first, and the cleared one must not
// flash up between.
void Presenter::Enter() {
    fullRedraw_ = true;
    pc::mouse::SetButtons(0);
    pointer_.Reset();
    lastReport_ = {};
    if (status_) statusInfo_ = status_();
    Resize();
    nextPollUs_ = 0;
    pacing_.Restart();
    titleShown_.clear();
    UpdateTitle();
}

void Presenter::Notice(const std::string& text) {
    if (!view_.DrawsFrames()) return view_.Tell(text);
    overlay_.ShowNotice(QuotedLine(text));
    dirty_ = true;
}

bool Presenter::Tick(uint64_t nowUs) {
    if (suspended_) return false;
    pacing_.Waits(pc::IdleWaits(), nowUs);
    bool delivered = FeedKeys();
    if (bells_.Ring(pc::speaker::BellCount(), nowUs)) view_.Ring();
    if (!view_.DrawsFrames()) {
        if (view_.InputDue(nowUs)) delivered = Read(nowUs) || delivered;
        WatchStatus(nowUs);
    } else if (nowUs >= nextPollUs_) {
        Poll(nowUs, delivered);
    }
    if (shortNotices_.NextDueUs() <= nowUs) {
        shortNotices_.Showing(nowUs);
        repaintNoticeRow_ = dirty_ = true;  // what the notice hid shows again
    }
    if (view_.InputExpiresUs() <= nowUs) {
        view_.ExpireInput(nowUs, events_);
        delivered = Deliver(nowUs) || delivered;
    }
    if (pointer_.NextDueUs() <= nowUs) {
        if (const auto report = pointer_.Due(nowUs)) {
            ToDriver(*report);
            delivered = true;
        }
    }
    if (view_.DrawsFrames() && (dirty_ || fullRedraw_) && nowUs >= pacing_.DueUs()) Draw(nowUs);
    return delivered;
}

// A look at the terminal and at video memory, once every poll interval.
void Presenter::Poll(uint64_t nowUs, bool& delivered) {
    nextPollUs_ = nowUs + DrawPacing::kPollIntervalUs;
    if (view_.InputDue(nowUs)) delivered = Read(nowUs) || delivered;
    if (view_.TakeWindowChange()) Resize();
    LookAtScreen(nowUs);
    WatchStatus(nowUs);
    if (current_ != shown_ || statusDirty_) dirty_ = true;
}

void Presenter::WatchStatus(uint64_t nowUs) {
    if (nowUs < nextStatusUs_ || !status_) return;
    nextStatusUs_ = nowUs + kStatusIntervalUs;
    StatusInfo info = status_();
    // The far end hung up: said over the screen, since the PC's own screen may not show it.
    // Watched across a shell escape too, so a line lost meanwhile is told on return.
    if (info.carrierLosses > toldStatus_.carrierLosses && !info.tellsHangUp) Notice(kConnectionClosedNotice);
    TellChanges(info, nowUs);
    if (info != statusInfo_) statusInfo_ = std::move(info), statusDirty_ = true;
}

// What changed since the status was last told: short notices over a frame, and the title.
void Presenter::TellChanges(const StatusInfo& info, uint64_t nowUs) {
    if (view_.DrawsFrames())
        for (std::string& notice : StatusNotices(toldStatus_, info)) AddShortNotice(std::move(notice), nowUs);
    toldStatus_ = info;
    UpdateTitle();
}

void Presenter::AddShortNotice(std::string text, uint64_t nowUs) {
    shortNotices_.Add(std::move(text), nowUs);
    repaintNoticeRow_ = dirty_ = true;
}

void Presenter::UpdateTitle() {
    const std::string title = TitleText(programName_, toldStatus_);
    if (title == titleShown_) return;
    titleShown_ = title;
    view_.SetTitle(title);
}

uint64_t Presenter::NextDueUs() const {
    if (suspended_) return UINT64_MAX;
    if (!keys_.Empty() && pc::keyboard::Room() > 0) return 0;
    uint64_t due = std::min({view_.InputExpiresUs(), pointer_.NextDueUs(), status_ ? nextStatusUs_ : UINT64_MAX,
                             shortNotices_.NextDueUs()});
    if (view_.DrawsFrames() && (dirty_ || fullRedraw_)) due = std::min(due, pacing_.DueUs());
    return due;
}

// The program wrote since the last look (a burst's last bytes): look now, before the PC sleeps,
// or its last screen would wait for whatever wakes the PC next.
void Presenter::BeforeWait(uint64_t nowUs) {
    if (suspended_ || !view_.DrawsFrames()) return;
    if (pc::LastWorkTouch() != workAtLastLook_) {
        LookAtScreen(nowUs);
        if (current_ != shown_) dirty_ = true;
    }
    pacing_.BeforeWait(dirty_, nowUs);
}

void Presenter::RowsLeaving(const uint8_t* screen, int rows) {
    if (!scrolls_.Watching() || suspended_) return;
    video_ = screen;
    WatchScrolls(false);  // a scroll made otherwise since the last look is kept first
    scrolls_.Leaving(screen, rows);
    overlay_.Kept(static_cast<size_t>(rows), MostBack());  // the view stays put
}

void Presenter::WatchScrolls(bool poll) {
    if (!scrolls_.Watching() || suspended_) return;
    if (poll || !video_) video_ = pc::video::Memory(pc::video::ShownSegment());
    if (!video_) return;
    const int kept = scrolls_.Look(video_, pc::video::CursorRow0(), poll);
    overlay_.Kept(static_cast<size_t>(kept), MostBack());  // the view stays put
}

void Presenter::LookAtScreen(uint64_t nowUs) {
    workAtLastLook_ = pc::LastWorkTouch();
    WatchScrolls(true);
    CaptureFrame(polled_, mouseSeen_);
    if (polled_ != current_) current_ = polled_, pacing_.Changed(nowUs);
}

bool Presenter::Read(uint64_t nowUs) {
    view_.ReadInput(nowUs, events_);
    return Deliver(nowUs);
}

bool Presenter::Deliver(uint64_t nowUs) {
    if (events_.empty()) return false;
    for (const InputEvent& event : events_) {
        if (const auto* key = std::get_if<BiosKey>(&event))
            TakeKey(*key);
        else if (const auto* report = std::get_if<MouseReport>(&event))
            TakePointer(*report, nowUs);
    }
    events_.clear();
    FeedKeys();
    return true;
}

// A key the user typed: queued for the BIOS, unless the overlay takes it.
void Presenter::TakeKey(const BiosKey& key) {
    // In board mode the cursor and function keys go as a board reads them (QueueKey).
    if (!view_.DrawsFrames()) return QueueKey(keys_, key);  // nothing over the screen: every key is the PC's
    const KeyOutcome outcome = overlay_.Key(key, shownRows_, MostBack(), BoardModeOn());
    if (outcome.redrawWhole) fullRedraw_ = true;
    if (outcome.toPc) QueueKey(keys_, key);
    switch (outcome.action) {
    case KeyOutcome::Action::ToggleCapture: {
        const std::string failed = toggleCapture_ ? toggleCapture_() : std::string();
        if (!failed.empty()) AddShortNotice(QuotedLine(failed), pc::clock::NowUs());
        nextStatusUs_ = 0;  // the status line tells it at once
        break;
    }
    case KeyOutcome::Action::OpenHelp:
        dirty_ = true;
        if (status_) statusInfo_ = status_();
        break;
    case KeyOutcome::Action::None: break;
    }
}

void Presenter::TakePointer(const MouseReport& report, uint64_t nowUs) {
    if (!view_.Pointer() || shownRows_ == 0) return;
    if (report.wheel != 0) {
        if (overlay_.Wheel(report.wheel, MostBack())) fullRedraw_ = true;
        return;
    }
    if (!overlay_.PointerPicks()) return;  // what shows is not the PC's screen: nothing to pick
    const auto onScreen = ReportOnScreen(report, topRow_, shownRows_, lastReport_);
    if (!onScreen) return;
    lastReport_ = *onScreen;
    mouseSeen_ = true;  // the PC's pointer shows from now on
    if (const auto now = pointer_.Report(*onScreen, nowUs)) ToDriver(*now);
}

void Presenter::Resize() {
    window_ = view_.Window();
    shownRows_ = ShownRows(window_.columns, window_.rows);
    fullRedraw_ = true;
}

void Presenter::Draw(uint64_t nowUs) {
    pacing_.Drew(nowUs);
    dirty_ = false;
    if (brightBackgrounds_ == pc::video::BlinkEnabled()) {  // iCE colours turned on or off
        brightBackgrounds_ = !pc::video::BlinkEnabled();
        fullRedraw_ = true;
    }
    const int top = shownRows_ > 0 ? ShownTopRow(window_.rows, current_.cursorRow0) : 0;
    if (top != topRow_) topRow_ = top, fullRedraw_ = true;
    const ShownScreen shown{current_, window_, topRow_, shownRows_, fullRedraw_, BoardModeOn()};
    ComposeModel(shown, overlay_, scrolls_.Kept(), MostBack(), statusInfo_, statusDirty_, model_);
    if (shownRows_ > 0) {
        ComposeShortNotice(shown, shortNotices_.Showing(nowUs), repaintNoticeRow_, model_);
        repaintNoticeRow_ = false;
    }
    model_.brightBackgrounds = brightBackgrounds_;
    view_.Draw(model_);
    if (shownRows_ > 0) statusDirty_ = false;
    fullRedraw_ = false;
    shown_ = current_;
}

}  // namespace host
