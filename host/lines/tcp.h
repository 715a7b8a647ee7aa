// A raw TCP connection: tcp:HOST:PORT.
#pragma once
#include <memory>
#include <string>

#include "host/lines/fd_line.h"

namespace host {

// Connects to "HOST:PORT" ("[::1]:PORT" for an IPv6 literal); -1 with `error` set when it cannot.
int ConnectTcp(const std::string& hostPort, std::string& error);

class TcpLine final : public FdLine {
public:
    TcpLine(int fd, std::string name) : FdLine(fd, std::move(name)) {}
};

std::unique_ptr<pc::SerialLine> OpenTcpLine(const std::string& hostPort, std::string& error);

}  // namespace host
