#include "host/lines/read_ahead.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ReadAhead::~ReadAhead() {
    Stop();
    CloseFd(pipe_[0]);
}

bool ReadAhead::Start(int source) {
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    if (pipe2(stop_, O_NONBLOCK | O_CLOEXEC) != 0) {
        CloseFd(pipe_[0]);
        CloseFd(pipe_[1]);
        return false;
    }
    source_ = source;
    // The thread takes no signals: a break or a resize must end the PC's own wait at once.
    sigset_t all, mask;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &mask);
    bool started = true;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (!started)
        for (int* fd : {&pipe_[0], &pipe_[1], &stop_[0], &stop_[1]}) CloseFd(*fd);
    return started;
}

void ReadAhead::Deepen() {
    constexpr int kDeepPipeBytes = 1024 * 1024;
    if (deep_ || pipe_[0] < 0) return;
    deep_ = true;
    fcntl(pipe_[0], F_SETPIPE_SZ, kDeepPipeBytes);  // where the system allows less, it stays as it is
}

void ReadAhead::Stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true, std::memory_order_relaxed);
    [[maybe_unused]] ssize_t ignored = ::write(stop_[1], "", 1);
    thread_.join();
    CloseFd(stop_[0]);
    CloseFd(stop_[1]);
}

void ReadAhead::Run() {
    // Each step is tried first and waited for only when it cannot go on: a flooding host's
    // bytes cost a read and a write, with no poll between.
    while (!stopping_.load(std::memory_order_relaxed)) {
        if (heldAt_ < heldEnd_) {
            const ssize_t n = ::write(pipe_[1], held_ + heldAt_, heldEnd_ - heldAt_);
            if (n > 0) {
                heldAt_ += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) break;
            // The pipe is full: the source is left unread, so a PC that does not take its
            // bytes holds the far end back, as it would without the thread.
            WaitFor(pipe_[1], POLLOUT);
            continue;
        }
        const ssize_t n = ::read(source_, held_, sizeof held_);
        if (n > 0) {
            heldAt_ = 0;
            heldEnd_ = static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            WaitFor(source_, POLLIN);
            continue;
        }
        break;  // end of file, or an error such as EIO once a pty's other side has closed
    }
    if (stopping_.load(std::memory_order_relaxed)) Drain();
    CloseFd(pipe_[1]);  // the reader sees the end after the last byte
}

void ReadAhead::WaitFor(int fd, short events) {
    pollfd fds[2] = {{stop_[0], POLLIN, 0}, {fd, events, 0}};
    if (::poll(fds, 2, -1) > 0 && fds[0].revents) stopping_.store(true, std::memory_order_relaxed);
}

void ReadAhead::Drain() {
    for (;;) {
        while (heldAt_ < heldEnd_) {
            const ssize_t n = ::write(pipe_[1], held_ + heldAt_, heldEnd_ - heldAt_);
            if (n <= 0) return;  // the pipe is full: the line is closing, and the rest goes with it
            heldAt_ += static_cast<size_t>(n);
        }
        const ssize_t n = ::read(source_, held_, sizeof held_);
        if (n <= 0) return;
        heldAt_ = 0;
        heldEnd_ = static_cast<size_t>(n);
    }
}

}  // namespace host
