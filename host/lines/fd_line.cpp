#include "host/lines/fd_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/clock.h"
#include "pc/cpu.h"

namespace host {
namespace {

// A PC touches its lines at every port access and BIOS call, millions of times a second, and a
// read() is a system call: the descriptor is read again only when little is left in hand, and,
// after a read that found nothing, only every so many touches. The count, not a clock, keeps the
// touch itself cheap; an idle PC loses nothing by it, as its poll() returns at once while the
// descriptor has bytes. A read that found bytes is followed at once: a flooding host keeps the
// line's buffer from running dry, which a program would take for a pause in the host's output.
// The first touch after the PC has waited reads too: what ended the wait may be this line.
constexpr size_t kReadBelow = 16 * 1024;
constexpr unsigned kTouchesBetweenReads = 32;
// A PC that takes this much from the read-ahead this quickly is keeping up with a flood (a paced
// line takes a few KiB a second): the read-ahead's pipe is deepened for it.
constexpr size_t kFloodBytes = 256 * 1024;
constexpr uint64_t kFloodUs = 50'000;
// What one Poll reads at most: a host whose bytes yield nothing for the port (a storm of telnet
// negotiations, a subnegotiation that never ends) must not keep the PC from its keys.
constexpr size_t kMostReadPerPoll = 64 * 1024;

}  // namespace

bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

FdLine::FdLine(int fd, std::string name) : fd_(fd), readFd_(fd), name_(std::move(name)) {
    struct stat st;
    isSocket_ = fstat(fd_, &st) == 0 && S_ISSOCK(st.st_mode);
}

FdLine::~FdLine() {
    readAhead_.reset();  // its thread reads fd_: it ends first
    if (fd_ >= 0) ::close(fd_);
}

void FdLine::ReadOnThread() {
    if (fd_ < 0 || readAhead_) return;
    auto readAhead = std::make_unique<ReadAhead>();
    if (!readAhead->Start(fd_)) return;  // no thread to be had: read here, as any line
    readAhead_ = std::move(readAhead);
    readFd_ = readAhead_->Fd();
}

void FdLine::Hangup() {
    if (fd_ < 0) return;
    BeforeClose();
    readAhead_.reset();
    ::close(fd_);
    fd_ = readFd_ = -1;
    outgoing_.Clear();
    OnHangup();
}

bool FdLine::FlushOut() {
    bool moved = false;
    while (fd_ >= 0 && !outgoing_.Empty()) {
        size_t length = 0;
        const uint8_t* data = outgoing_.Contiguous(length);
        // A far end that has gone must show as a hang-up, not end the program with SIGPIPE.
        const ssize_t n = isSocket_ ? ::send(fd_, data, length, MSG_NOSIGNAL) : ::write(fd_, data, length);
        if (n > 0) {
            outgoing_.Drop(static_cast<size_t>(n));
            moved = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // EPIPE, ECONNRESET, EIO: the far end is gone. What it sent before it went is still
        // there to read, and the port should have it.
        if (readAhead_) readAhead_->Stop();
        ReadAvailable();
        Hangup();
    }
    return moved;
}

bool FdLine::ReadAvailable() {
    bool moved = false;
    // Read no more than there is room for: what is not taken waits in the kernel, not lost.
    uint8_t chunk[16 * 1024];
    for (size_t read = 0; fd_ >= 0 && received_.Room() > 0 && read < kMostReadPerPoll;) {
        const size_t want = std::min(sizeof chunk, received_.Room());
        const ssize_t n = ::read(readFd_, chunk, want);
        if (n > 0) {
            read += static_cast<size_t>(n);
            OnRead(chunk, static_cast<size_t>(n));
            if (readAhead_) NoteReadAhead(static_cast<size_t>(n));
            moved = true;
            continue;  // a pty hands over a few KiB a read, however much waits
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended_ = true;  // end of file, or an error such as EIO once a pty's other side has closed
        return true;
    }
    return moved;
}

void FdLine::NoteReadAhead(size_t bytes) {
    readSinceMark_ += bytes;
    if (readSinceMark_ < kFloodBytes) return;
    const uint64_t now = pc::clock::NowUs();
    if (now - markUs_ <= kFloodUs) readAhead_->Deepen();
    readSinceMark_ = 0;
    markUs_ = now;
}

bool FdLine::Poll() {
    if (fd_ < 0) return false;
    bool moved = !outgoing_.Empty() && FlushOut();
    const uint64_t idleWaits = pc::IdleWaits();
    const bool waited = idleWaits != idleWaitsAtTouch_;
    idleWaitsAtTouch_ = idleWaits;
    if (received_.Size() < kReadBelow && (++touchesSinceRead_ >= kTouchesBetweenReads || waited)) {
        const bool read = ReadAvailable();
        // Bytes came: the next touch that finds little in hand reads again at once.
        touchesSinceRead_ = read ? kTouchesBetweenReads : 0;
        moved |= read;
    }
    if (ended_) Hangup();
    if (!outgoing_.Empty()) moved |= FlushOut();
    return moved;
}

std::optional<uint8_t> FdLine::TakeByte() {
    if (!ByteAvailable()) return std::nullopt;
    return received_.Pop();
}

size_t FdLine::TakeBytes(uint8_t* to, size_t most) {
    size_t taken = 0;
    while (taken < most && ByteAvailable()) {
        size_t length = 0;
        const uint8_t* data = received_.Contiguous(length);
        length = std::min(length, most - taken);
        std::copy_n(data, length, to + taken);
        received_.Drop(length);
        taken += length;
    }
    return taken;
}

void FdLine::Deliver(const uint8_t* data, size_t length) { received_.PushBytes(data, length); }

void FdLine::Queue(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length && fd_ >= 0; ++i) {
        if (outgoing_.Full()) FlushOut();
        // The port's own bytes stop at the reserve (SendReady): only a far end that reads none of
        // the line's replies either gets this far, and what it will not read is not waited for.
        if (outgoing_.Full()) return;
        outgoing_.Push(data[i]);
    }
}

void FdLine::SendByte(uint8_t byte) {
    if (fd_ < 0) return;  // no carrier: the byte goes nowhere, as into a modem on hook
    OnSend(byte);
    FlushOut();
}

void FdLine::SetModemControl(bool dtr, bool rts) {
    if (dtr_ && !dtr) Hangup();
    dtr_ = dtr;
    rts_ = rts;
}

}  // namespace host
