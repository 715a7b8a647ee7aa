// Reads a descriptor on a thread of its own into a pipe. A pseudo-terminal hands over at most
// 4 KiB a read, and each read waits for the kernel's worker to refill it: off the PC's thread, a
// host that sends at once costs the PC a pipe read of many KiB instead.
#pragma once
#include <poll.h>

#include <atomic>
#include <thread>

namespace host {

class ReadAhead {
public:
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    // Starts reading `source` (non-blocking); false, with nothing started, when it cannot.
    bool Start(int source);
    // The pipe's read end, non-blocking: readable while bytes wait, at its end once the source
    // ended (end of file, or EIO from a pty whose program has gone).
    int Fd() const { return pipe_[0]; }
    // Deepens the pipe to 1 MiB, once: for a reader that keeps up with a source that floods, so
    // that the source's pauses (a pty's worker run late) are ridden out on what the pipe holds.
    // A reader that takes its bytes at a line's pace never asks, and holds the far end back sooner.
    void Deepen();
    // Ends the thread, after it has moved what the source holds now as far as the pipe has room.
    // The pipe's read end stays open, with what it holds, until the destructor.
    void Stop();

private:
    void Run();
    void Drain();  // what the source holds now, without waiting
    // Until `fd` is ready for `events`, or a stop is asked for.
    void WaitFor(int fd, short events);

    int source_ = -1;
    int pipe_[2] = {-1, -1};
    int stop_[2] = {-1, -1};
    char held_[4096];  // read from the source, not yet taken by the pipe
    size_t heldAt_ = 0, heldEnd_ = 0;
    bool deep_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace host
