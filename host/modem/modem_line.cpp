#include "host/modem/modem_line.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/lines/tcp.h"
#include "host/lines/telnet.h"
#include "pc/clock.h"

namespace host {
namespace {

using modem::Result;

// A connect is looked at no oftener than this: each look is a system call, and the PC polls its
// lines at every touch.
// While a call is up or a caller rings, nothing wakes the idle wait for a new caller or for the
// ringing one leaving: it wakes this often to look.
constexpr uint64_t kCallerCheckUs = 100'000;
constexpr uint64_t kDialCheckIntervalUs = 2'000;
constexpr uint64_t kUsPerSecond = 1'000'000;

}  // namespace

ModemLine::ModemLine(Phonebook phonebook, int listenFd, std::string listenName, std::string terminalType)
    : phonebook_(std::move(phonebook)),
      terminalType_(std::move(terminalType)),
      listenFd_(listenFd),
      listenName_(std::move(listenName)) {
    if (listenFd_ >= 0) {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            listenPort_ = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                                        : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
        // Port 0 is the kernel's choice: the name tells the port it chose.
        if (listenName_.ends_with(":0"))
            listenName_ = listenName_.substr(0, listenName_.size() - 1) + std::to_string(listenPort_);
    }
}

ModemLine::~ModemLine() {
    if (caller_ >= 0) ::close(caller_);
    if (listenFd_ >= 0) ::close(listenFd_);
}

uint64_t ModemLine::GuardUs() const { return settings_.s[modem::kGuardTime] * 20'000ull; }

void ModemLine::Say(Result result) { toPort_ += modem::ResultText(result, settings_, bitsPerSecond_); }

void ModemLine::Fail(Result result, const std::string& what, std::string reason) {
    failure_ = std::string(modem::ResultWords(result)) + ": " + (what.empty() ? "" : what + ": ") + reason;
    failureReason_ = std::move(reason);
    ++failures_;
    Say(result);
}

void ModemLine::HangUp() {
    if (ansiBeforeCall_) pc::ActiveAnsiMode = *ansiBeforeCall_;
    ansiBeforeCall_.reset();
    call_.reset();
    dialler_.reset();
    if (caller_ >= 0) ::close(caller_);
    caller_ = -1;
    settings_.s[modem::kRingCount] = 0;
    escapeCount_ = 0;
    state_ = State::Command;
}

void ModemLine::GoOnline(std::unique_ptr<pc::SerialLine> call, std::string name) {
    call_ = std::move(call);
    callName_ = std::move(name);
    failureReason_.clear();  // the status line tells the last failure until a call goes through
    state_ = State::Online;
    escapeCount_ = 0;
    lastPortByteUs_ = pc::clock::NowUs();
    reader_.Clear();
    Say(Result::Connect);
}

void ModemLine::RunCommands(const std::string& commands) {
    const modem::Outcome outcome = modem::Execute(commands, settings_);
    if (outcome.hangUp) HangUp();
    for (const std::string& line : outcome.info) toPort_ += modem::InfoText(line, settings_);
    switch (outcome.action) {
    case modem::Action::None: Say(outcome.result); break;
    case modem::Action::Dial:
        if (state_ == State::Held) HangUp();  // dialling anew ends the held call
        Dial(outcome.dial);
        break;
    case modem::Action::Answer:
        if (caller_ >= 0)
            Answer();
        else
            Fail(Result::NoCarrier, "ATA", "no caller is ringing");
        break;
    case modem::Action::Online:
        if (state_ == State::Held && call_) {
            state_ = State::Online;
            escapeCount_ = 0;
            lastPortByteUs_ = pc::clock::NowUs();
            Say(Result::Connect);
        } else {
            Fail(Result::NoCarrier, "ATO", "no call to go back to");
        }
        break;
    }
}

void ModemLine::Dial(const std::string& number) {
    modem::DialTarget target = modem::ResolveNumber(number, phonebook_);
    if (target.kind == modem::DialTarget::Kind::Malformed) return Fail(Result::Error, "ATD " + number, target.why);
    if (target.kind == modem::DialTarget::Kind::Unlisted) return Fail(Result::NoCarrier, "", target.why);
    if (caller_ >= 0) HangUp();  // dialling out turns a waiting caller away
    dialling_ = std::move(target);
    dialler_ = std::make_unique<modem::Dialler>(dialling_.host, dialling_.port);
    const uint64_t now = pc::clock::NowUs();
    dialDeadlineUs_ = now + settings_.s[modem::kCarrierWait] * kUsPerSecond;
    nextDialCheckUs_ = now;
    state_ = State::Dialling;
    PollDial(now);
}

bool ModemLine::PollDial(uint64_t nowUs) {
    if (nowUs < nextDialCheckUs_) return false;
    nextDialCheckUs_ = nowUs + kDialCheckIntervalUs;
    switch (dialler_->Poll()) {
    case modem::Dialler::Status::Pending:
        if (nowUs < dialDeadlineUs_) return false;
        dialler_.reset();
        state_ = State::Command;
        Fail(Result::NoAnswer, dialling_.Name(),
             "no answer in " + std::to_string(settings_.s[modem::kCarrierWait]) + " s (S7)");
        return true;
    case modem::Dialler::Status::Failed: {
        const std::string why = dialler_->Error();
        dialler_.reset();
        state_ = State::Command;
        Fail(Result::NoCarrier, dialling_.Name(), why);
        return true;
    }
    case modem::Dialler::Status::Connected: {
        const int fd = dialler_->TakeFd();
        dialler_.reset();
        std::unique_ptr<pc::SerialLine> call;
        if (dialling_.kind == modem::DialTarget::Kind::Tcp)
            call = std::make_unique<TcpLine>(fd, dialling_.Name());
        else
            call = std::make_unique<TelnetLine>(fd, dialling_.Name(), terminalType_);
        GoOnline(std::move(call), dialling_.Name());
        if (dialling_.ansi) {  // the phonebook's ansi= for this board, for this call only
            ansiBeforeCall_ = pc::ActiveAnsiMode;
            pc::ActiveAnsiMode = *dialling_.ansi;
        }
        return true;
    }
    }
    return false;
}

bool ModemLine::PollCall(uint64_t nowUs) {
    bool moved = call_->Poll();
    // What the far end sent before it went is the port's first; then the carrier is lost.
    if (!call_->Dcd() && (state_ == State::Held || !call_->ByteAvailable())) {
        const std::string name = callName_;
        HangUp();
        Fail(Result::NoCarrier, name, "the far end hung up");
        return true;
    }
    if (state_ == State::Online && escapeCount_ == 3 && nowUs >= escapeDueUs_) {
        state_ = State::Held;
        escapeCount_ = 0;
        reader_.Clear();
        Say(Result::Ok);
        moved = true;
    }
    return moved;
}

bool ModemLine::Poll() {
    const uint64_t now = pc::clock::NowUs();
    bool moved = false;
    if (listenFd_ >= 0) moved |= PollCallers(now);
    if (state_ == State::Dialling) moved |= PollDial(now);
    if (call_) moved |= PollCall(now);
    return moved;
}

// With hardware flow control, as ours has, nothing goes to the port while RTS is down.
bool ModemLine::ByteAvailable() const {
    return rts_ && (toPortTaken_ < toPort_.size() || (state_ == State::Online && call_ && call_->ByteAvailable()));
}

std::optional<uint8_t> ModemLine::TakeByte() {
    if (!rts_) return std::nullopt;
    if (toPortTaken_ < toPort_.size()) {
        const uint8_t b = static_cast<uint8_t>(toPort_[toPortTaken_++]);
        if (toPortTaken_ == toPort_.size()) toPort_.clear(), toPortTaken_ = 0;
        return b;
    }
    if (state_ == State::Online && call_) return call_->TakeByte();
    return std::nullopt;
}

size_t ModemLine::TakeBytes(uint8_t* to, size_t most) {
    size_t n = 0;
    if (!rts_) return 0;
    while (n < most && toPortTaken_ < toPort_.size()) to[n++] = *TakeByte();
    if (n < most && state_ == State::Online && call_) n += call_->TakeBytes(to + n, most - n);
    return n;
}

void ModemLine::TrackEscape(uint8_t byte, uint64_t nowUs) {
    const uint8_t escape = settings_.s[modem::kEscapeChar];
    const uint64_t sinceLast = nowUs - lastPortByteUs_;
    lastPortByteUs_ = nowUs;
    if (escape > 127 || byte != escape) {
        escapeCount_ = 0;
        return;
    }
    // The first needs the guard time of quiet before it; the others come within it (S12=0: no
    // guard time at all).
    const bool inTime = escapeCount_ == 0 ? sinceLast >= GuardUs() : sinceLast < GuardUs() || GuardUs() == 0;
    if (escapeCount_ < 3 && inTime) {
        if (++escapeCount_ == 3) escapeDueUs_ = nowUs + GuardUs();
    } else {
        escapeCount_ = 0;
    }
}

void ModemLine::SendByte(uint8_t byte) {
    const uint64_t now = pc::clock::NowUs();
    switch (state_) {
    case State::Online:
        TrackEscape(byte, now);
        call_->SendByte(byte);
        return;
    case State::Dialling:
        // A key typed while the modem dials gives the call up, as on a real one.
        HangUp();
        Fail(Result::NoCarrier, dialling_.Name(), "dial given up at a key");
        return;
    case State::Command:
    case State::Held: break;
    }
    if (settings_.echo) {
        toPort_ += static_cast<char>(byte);
        if (byte == settings_.s[modem::kBackspace]) toPort_ += " \b";  // the character goes off the screen too
    }
    switch (reader_.Take(byte, settings_)) {
    case modem::CommandReader::Got::Nothing: break;
    case modem::CommandReader::Got::TooLong: Say(Result::Error); break;
    case modem::CommandReader::Got::Line: RunCommands(reader_.Commands()); break;
    }
}

void ModemLine::SetModemControl(bool dtr, bool rts) {
    rts_ = rts;
    const bool dropped = dtr_ && !dtr;
    dtr_ = dtr;
    if (!dropped || settings_.dtrAction == 0) return;
    if (settings_.dtrAction == 1) {
        if (state_ == State::Online) {
            state_ = State::Held;
            escapeCount_ = 0;
            Say(Result::Ok);
        }
        return;
    }
    const bool inCall = state_ != State::Command;
    HangUp();
    if (settings_.dtrAction == 3) settings_ = modem::FactorySettings();
    if (inCall) Say(Result::NoCarrier);
}

bool ModemLine::Dcd() const {
    return !settings_.carrierFollowsCall || state_ == State::Online || state_ == State::Held;
}

bool ModemLine::Ri() const { return caller_ >= 0 && pc::clock::NowUs() < ringingUntilUs_; }

int ModemLine::Fd() const {
    switch (state_) {
    case State::Online: return call_->Fd();
    case State::Dialling: return dialler_ ? dialler_->Fd() : -1;
    case State::Held: return -1;  // what the far end sends waits for ATO
    case State::Command: return listenFd_;
    }
    return -1;
}

bool ModemLine::SendReady() const { return state_ != State::Online || call_->SendReady(); }

bool ModemLine::OutputPending() const {
    if (state_ == State::Dialling) return dialler_ && dialler_->Fd() >= 0;  // the connect ends writable
    return state_ == State::Online && call_->OutputPending();
}

uint64_t ModemLine::NextDueUs() const {
    const uint64_t now = pc::clock::NowUs();
    uint64_t due = UINT64_MAX;
    switch (state_) {
    case State::Online:
        due = call_->NextDueUs();
        if (escapeCount_ == 3) due = std::min(due, escapeDueUs_);
        break;
    case State::Dialling:
        due = dialDeadlineUs_;
        // A connect under way wakes the idle wait itself, writable once it ends; a name lookup
        // on its thread has no descriptor, so it is looked at every few milliseconds.
        if (dialler_ && dialler_->Fd() < 0) due = std::min(due, std::max(nextDialCheckUs_, now));
        break;
    case State::Held: break;
    case State::Command:
        if (caller_ >= 0) {
            due = nextRingUs_;
            if (ringingUntilUs_ > now) due = std::min(due, ringingUntilUs_);
        }
        break;
    }
    // The listening socket wakes the wait only in command mode with nobody ringing.
    if (listenFd_ >= 0 && (state_ != State::Command || caller_ >= 0))
        due = std::min(due, now + kCallerCheckUs);
    return due;
}

// Short, as the status line leaves it about 30 columns at 80; the whole story is told at exit.
std::string ModemLine::Describe() const {
    switch (state_) {
    case State::Online: return "modem: " + callName_;
    case State::Dialling: return "modem dials " + dialling_.host + ":" + dialling_.port;
    case State::Held: return "modem: ATO to " + callName_;
    case State::Command:
        if (caller_ >= 0) return "modem: RING, " + callerName_;
        if (!failureReason_.empty()) return "modem: " + failureReason_;
        if (!phonebook_.problems.empty()) return "modem: " + phonebook_.problems.front();
        return listenName_.empty() ? "modem ready" : "modem ready on " + listenName_;
    }
    return "modem";
}

std::vector<std::string> ModemLine::ExitNotes() const {
    std::vector<std::string> notes;
    for (const std::string& problem : phonebook_.problems) notes.push_back("modem: " + problem);
    if (!failure_.empty()) notes.push_back("modem: " + failure_);
    return notes;
}

std::unique_ptr<pc::SerialLine> OpenModemLine(const std::string& options, const std::string& terminalType,
                                              std::string& error) {
    std::string phonebookPath, listenAt;
    size_t start = 0;
    while (start < options.size()) {
        size_t comma = options.find(',', start);
        if (comma == std::string::npos) comma = options.size();
        const std::string option = options.substr(start, comma - start);
        start = comma + 1;
        if (option.empty()) continue;
        if (option.rfind("listen=", 0) == 0)
            listenAt = option.substr(7);
        else
            phonebookPath = option;
    }
    int listenFd = -1;
    std::string listenName;
    if (!listenAt.empty()) {
        listenFd = ListenTcp(listenAt, listenName, error);
        if (listenFd < 0) return nullptr;
    }
    Phonebook book =
        phonebookPath.empty() ? LoadPhonebook(DefaultPhonebookPath(), false) : LoadPhonebook(phonebookPath, true);
    return std::make_unique<ModemLine>(std::move(book), listenFd, listenName, terminalType);
}

}  // namespace host
