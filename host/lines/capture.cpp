/*
 * Copies the bytes a port takes off its line into a file while passing them on unchanged. TakeByte
 * and TakeBytes put them in pending_ through Keep, and Flush writes them out at the next Poll, at
 * the size limit, or when Stop ends the capture. A negative fd_ with an empty path_ means that
 * none is running.
 */
#include "host/lines/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <ctime>


namespace host {
namespace {

constexpr size_t kFlushBytes = 4096;
constexpr int kMostNumberedNames = 100;

}  // namespace

bool CapturingLine::Open(const std::string& path, int flags, std::string& error) {
    // The old capture ends first, so its pending bytes go to its own file; if the new open then
    // fails, none is running.
    Stop();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | flags, 0644);
    if (fd < 0) {
        error = path + ": " + (errno == ELOOP ? "is a symbolic link" : std::strerror(errno));
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool CapturingLine::Start(const std::string& path, std::string& error) { return Open(path, 0, error); }

bool CapturingLine::StartNew(const std::string& path, std::string& error) {
    const size_t dot = path.rfind('.');
    const std::string stem = path.substr(0, dot), extension = dot == std::string::npos ? "" : path.substr(dot);
    for (int n = 1; n <= kMostNumberedNames; ++n) {
        // With X.ans and X-2.ans taken, n reaches 3 and X-3.ans is made; O_EXCL makes the test and
        // the creation one step.
        const std::string name = n == 1 ? path : stem + "-" + std::to_string(n) + extension;
        if (Open(name, O_EXCL, error)) return true;
        if (errno != EEXIST && errno != ELOOP) return false;  // a name taken (a link too): the next
    }
    return false;
}

void CapturingLine::Stop() {
    if (fd_ < 0) return;
    Flush();
    if (fd_ < 0) return;  // the last write failed and ended it
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

void CapturingLine::Keep(const uint8_t* bytes, size_t n) {
    if (fd_ < 0 || n == 0) return;
    pending_.append(reinterpret_cast<const char*>(bytes), n);
    if (pending_.size() >= kFlushBytes) Flush();
}

// A write that fails (a full disk, a file-size limit) ends the capture: the status must not say
// "capturing" while nothing reaches the file.
void CapturingLine::Flush() {
    // Only an open capture has pending bytes: Keep refuses them without one, and the end of this
    // method clears them. Poll can therefore call this with no capture running.
    if (pending_.empty()) return;
    std::string_view rest = pending_;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Composed before the close and the clear, which could change errno and would empty
            // the name.
            failure_ = path_ + ": " + (n < 0 ? std::strerror(errno) : "nothing written");
            ::close(fd_);
            fd_ = -1;
            path_.clear();
            break;
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    pending_.clear();
}

void CapturingLine::WatchCarrier() {
    const bool carrier = line_->Dcd();
    // Counts the falling edge only: carrier on, off, off, on, off gives two losses.
    if (hadCarrier_ && !carrier) ++carrierLosses_;
    hadCarrier_ = carrier;
}

bool CapturingLine::Poll() {
    Flush();  // the bytes of the last pass are on the disk before more come
    const bool moved = line_->Poll();
    WatchCarrier();
    return moved;
}

std::optional<uint8_t> CapturingLine::TakeByte() {
    const auto byte = line_->TakeByte();
    if (byte) Keep(&*byte, 1);
    return byte;
}

size_t CapturingLine::TakeBytes(uint8_t* to, size_t most) {
    const size_t n = line_->TakeBytes(to, most);
    Keep(to, n);
    WatchCarrier();
    return n;
}

std::string CaptureFileName(time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[64];
    std::strftime(name, sizeof name, "capture-%Y%m%d-%H%M%S.ans", &local);
    return name;
}

std::string ToggleCapture(CapturingLine* capture) {
    if (!capture) return "No line to capture";
    // The path is also empty after a failed write has ended a capture, so the next call starts a
    // new one.
    if (!capture->Path().empty()) {
        capture->Stop();
        return {};
    }
    std::string error;
    if (capture->StartNew(CaptureFileName(std::time(nullptr)), error)) return {};
    return "Cannot capture: " + error;
}

}  // namespace host
