// A local program on a pseudo-terminal in raw mode: exec:COMMAND, run through /bin/sh -c.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>

#include "host/lines/fd_line.h"

namespace host {

class ExecLine final : public FdLine {
public:
    ExecLine(int fd, pid_t pid, std::string name) : FdLine(fd, std::move(name)), pid_(pid) { ReadOnThread(); }
    ~ExecLine() override;
    pid_t Pid() const { return pid_; }

private:
    void OnHangup() override { EndChild(); }
    // Hangs the program up (SIGHUP) and reaps it, harder if it will not go.
    void EndChild();

    pid_t pid_;
};

std::unique_ptr<pc::SerialLine> OpenExecLine(const std::string& command, std::string& error);

}  // namespace host
