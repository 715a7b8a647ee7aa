#include "host/lines/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/os/wait.h"

namespace host {
namespace {

constexpr size_t kFlushBytes = 4096;

}  // namespace

bool CapturingLine::Start(const std::string& path, std::string& error) {
    Stop();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void CapturingLine::Stop() {
    if (fd_ < 0) return;
    Flush();
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

void CapturingLine::Keep(const uint8_t* bytes, size_t n) {
    if (fd_ < 0 || n == 0) return;
    pending_.append(reinterpret_cast<const char*>(bytes), n);
    if (pending_.size() >= kFlushBytes) Flush();
}

void CapturingLine::Flush() {
    if (pending_.empty()) return;
    WriteFully(fd_, pending_);
    pending_.clear();
}

bool CapturingLine::Poll() {
    Flush();  // the bytes of the last pass are on the disk before more come
    return line_->Poll();
}

std::optional<uint8_t> CapturingLine::TakeByte() {
    const auto byte = line_->TakeByte();
    if (byte) Keep(&*byte, 1);
    return byte;
}

size_t CapturingLine::TakeBytes(uint8_t* to, size_t most) {
    const size_t n = line_->TakeBytes(to, most);
    Keep(to, n);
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
    if (!capture->Path().empty()) {
        capture->Stop();
        return {};
    }
    std::string error;
    if (capture->Start(CaptureFileName(std::time(nullptr)), error)) return {};
    return "Cannot capture: " + error;
}

}  // namespace host
