// A raw TCP connection: tcp:HOST:PORT.
#pragma once
#include <memory>
#include <string>

#include "host/lines/fd_line.h"

namespace host {

// Connects to "HOST:PORT" ("[::1]:PORT" for an IPv6 literal); -1 with `error` set when it cannot.
int ConnectTcp(const std::string& hostPort, std::string& error);

// Listens on "ADDR:PORT", or "PORT" on 127.0.0.1, for callers; -1 with `error` set when it cannot.
// `name` becomes where it listens, as the user is told it.
int ListenTcp(const std::string& where, std::string& name, std::string& error);
// Where the far end of a connected socket is, "HOST:PORT"; "a caller" where it cannot be told.
std::string PeerName(int fd);

class TcpLine final : public FdLine {
public:
    TcpLine(int fd, std::string name) : FdLine(fd, std::move(name)) {}
};

std::unique_ptr<pc::SerialLine> OpenTcpLine(const std::string& hostPort, std::string& error);

}  // namespace host
