/*
 * Runs a raw-mode terminal as a device of the PC: typed input becomes events, its keys wait in a
 * queue, and the queue feeds the BIOS keyboard. Start saves the terminal's modes, attaches the
 * device and watches standard input; Stop undoes all three. In between, Tick does the work and
 * NextDueUs tells when it is next wanted. The functions at the end own the one instance and pass
 * calls on to it.
 */
#include "host/present_plain.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "host/board_keys.h"
#include "host/boot.h"
#include "host/present_keys.h"
#include "host/terminal_input.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"

namespace host {
namespace {

constexpr uint64_t kReadIntervalUs = 20'000;  // while the PC is too busy to wait
constexpr uint64_t kStatusIntervalUs = 250'000;

class PlainView final : public pc::Device {
public:
    explicit PlainView(StatusSource status) : status_(std::move(status)) {}

    bool Start() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &startModes_) != 0) return false;
        // The modes must be saved by now: EnterRaw builds on them, and Stop and Suspend put them
        // back.
        EnterRaw();
        bells_ = BellPacer(pc::speaker::BellCount());
        pc::AttachDevice(this);
        WatchFd(STDIN_FILENO);
        running_ = true;
        return true;
    }

    void Stop() {
        if (!running_) return;
        pc::DetachDevice(this);
        UnwatchFd(STDIN_FILENO);
        tcsetattr(STDIN_FILENO, TCSANOW, &startModes_);
        running_ = false;
    }

    void Suspend() {
        if (!running_ || suspended_) return;
        tcsetattr(STDIN_FILENO, TCSANOW, &startModes_);
        suspended_ = true;
        WriteFully(STDOUT_FILENO, "\nType exit to return\n");
    }

    void Resume() {
        if (!running_ || !suspended_) return;
        suspended_ = false;
        EnterRaw();
        // A fresh parser, so that nothing half read before the hand-over joins what is typed after
        // it. Keys already queued stay.
        input_ = TerminalInput();
    }

    bool Running() const { return running_; }

    bool Tick(uint64_t nowUs) override {
        // The device stays attached while another program has the terminal, so it must neither
        // read nor write here.
        if (suspended_) return false;
        // Keys left from an earlier tick are tried again, as the keyboard may have room by now.
        bool delivered = Feed();
        // Our own bell, paced; the host's bytes never reach the terminal as controls.
        if (bells_.Ring(pc::speaker::BellCount(), nowUs)) WriteFully(STDOUT_FILENO, "\a");
        // The call stands left of the || so that it is made even when `delivered` is already true.
        if (terminalReads_.Due(nowUs)) delivered = Read(nowUs) || delivered;
        if (input_.NextDueUs() <= nowUs) {
            input_.Expire(nowUs, events_);
            delivered = Take() || delivered;
        }
        if (status_ && nowUs >= nextStatusUs_) {
            nextStatusUs_ = nowUs + kStatusIntervalUs;
            const StatusInfo info = status_();
            // A rise of any size is told once: from 2 to 4 gives one notice. A line that tells the
            // hang-up itself gets none.
            if (info.carrierLosses > carrierLosses_ && !info.tellsHangUp)
                WriteFully(STDOUT_FILENO, std::string("\n") + kConnectionClosedNotice + "\n");
            // Taken over even when nothing was said, or the same loss would come up again at the
            // next look.
            carrierLosses_ = info.carrierLosses;
        }
        return delivered;
    }

    uint64_t NextDueUs() const override {
        if (suspended_) return UINT64_MAX;
        // Due at once only if a key can go in; with a full keyboard, 0 would ask for tick after
        // tick that moves nothing.
        if (!keys_.Empty() && pc::keyboard::Room() > 0) return 0;
        return std::min(input_.NextDueUs(), status_ ? nextStatusUs_ : UINT64_MAX);
    }

private:
    // Keys as they are typed, no echo, no signals from Ctrl-C; output keeps its line ends.
    void EnterRaw() {
        termios modes = startModes_;
        modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        // With ICRNL off Enter stays a carriage return, and with IXON off Ctrl-S and Ctrl-Q arrive
        // as keys.
        modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }

    bool Read(uint64_t nowUs) {
        ReadUserTerminal(input_, events_, nowUs);
        return Take();
    }

    bool Take() {
        if (events_.empty()) return false;
        // Only keys are of use to this view; other events go with the clear below.
        for (const InputEvent& event : events_)
            if (const auto* key = std::get_if<BiosKey>(&event)) QueueKey(keys_, *key);
        events_.clear();
        Feed();
        // True for any event taken, even if its key still waits in the queue.
        return true;
    }

    bool Feed() { return FeedBiosKeyboard(keys_); }

    StatusSource status_;
    termios startModes_{};
    bool running_ = false;
    bool suspended_ = false;
    unsigned carrierLosses_ = 0;  // those told; one before the view began is told at its start
    TerminalInput input_;
    std::vector<InputEvent> events_;
    KeyQueue keys_;
    BellPacer bells_;
    TerminalReads terminalReads_{kReadIntervalUs};
    uint64_t nextStatusUs_ = 0;
};

std::unique_ptr<PlainView> plain;

}  // namespace

bool StartPlainView(StatusSource status) {
    // A second start leaves the view as it is, and the new status source is not used.
    if (plain) return plain->Running();
    plain = std::make_unique<PlainView>(std::move(status));
    if (plain->Start()) return true;
    plain.reset();
    return false;
}

void StopPlainView() {
    if (!plain) return;
    plain->Stop();
    plain.reset();
}

bool PlainViewRunning() { return plain && plain->Running(); }
void SuspendPlainView() {
    if (plain) plain->Suspend();
}
void ResumePlainView() {
    if (plain) plain->Resume();
}

}  // namespace host
