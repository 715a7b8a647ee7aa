/*
 * Makes outgoing TCP connections, opens listening sockets and names the far end of a connection.
 * OpenTcpLine goes through ConnectTcp, which splits the address, resolves it and tries each result
 * in turn until one connects. The sockets made here are non-blocking and close-on-exec from birth,
 * as FdLine's polling needs descriptors that never wait. Failures come back as -1 or a null
 * pointer, with the reason in `error`.
 */
#include "host/lines/tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {
// This limit holds for each address, so a name with three silent addresses can take 30 seconds to
// fail.
constexpr int kConnectTimeoutMs = 10000;

// Splitting at the last colon leaves an IPv6 host whole: "[::1]:23" gives "::1" and "23", the
// brackets being dropped for getaddrinfo. An empty host or port is refused before either output is
// written.
bool SplitHostPort(const std::string& hostPort, std::string& host, std::string& port) {
    const size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == hostPort.size()) return false;
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return true;
}

// A connect that gives up after a while instead of hanging the start-up.
int ConnectOne(const addrinfo* ai, int& err) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
    // On a non-blocking socket this means the connect is under way; any other error is final for
    // this address.
    if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int n;
        do n = ::poll(&p, 1, kConnectTimeoutMs);
        while (n < 0 && errno == EINTR);
        if (n == 0) {
            err = ETIMEDOUT;
        } else {
            // A socket turns writable when its connect fails as well as when it succeeds, so
            // SO_ERROR has to tell which it was.
            socklen_t len = sizeof err;
            err = 0;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) return fd;
        }
    } else {
        err = errno;
    }
    ::close(fd);
    return -1;
}
}  // namespace

// The caller owns the returned descriptor, which is still non-blocking.
int ConnectTcp(const std::string& hostPort, std::string& error) {
    std::string host, port;
    if (!SplitHostPort(hostPort, host, port)) {
        error = "expected HOST:PORT";
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = gai_strerror(rc);
        return -1;
    }
    int err = 0, fd = -1;
    // `err` is overwritten by each failure, so when no address answers, the message is about the
    // last one tried.
    for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) fd = ConnectOne(ai, err);
    freeaddrinfo(found);
    if (fd < 0) {
        error = std::strerror(err);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // keystrokes go at once
    return fd;
}

std::unique_ptr<pc::SerialLine> OpenTcpLine(const std::string& hostPort, std::string& error) {
    const int fd = ConnectTcp(hostPort, error);
    if (fd < 0) return nullptr;
    // The descriptor passes to the line here; a failed connect has already filled in `error`.
    return std::make_unique<TcpLine>(fd, "tcp:" + hostPort);
}

std::string PeerName(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return "a caller";
    char host[NI_MAXHOST], port[NI_MAXSERV];
    // The numeric flags avoid a name lookup, which could hold the caller up.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "a caller";
    return std::string(host) + ":" + port;
}

// Listens on ADDR:PORT, or PORT on 127.0.0.1; -1 with `error` set when it cannot.
int ListenTcp(const std::string& where, std::string& name, std::string& error) {
    // A bare port listens on loopback alone, so other machines reach it only when an address is
    // given.
    std::string host = "127.0.0.1", port = where;
    if (const size_t colon = where.rfind(':'); colon != std::string::npos) {
        host = where.substr(0, colon);
        port = where.substr(colon + 1);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    }
    // The order of these tests matters: std::stoi runs only on one to five digits, so it cannot
    // throw. 70000 passes the length test and is refused by the last one.
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
        std::stoi(port) > 65535) {
        error = "expected listen=PORT or listen=ADDR:PORT";
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = gai_strerror(rc);
        return -1;
    }
    // Only the first address found is used, unlike in ConnectTcp.
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    const int one = 1;
    // Lets a restarted program bind the port again while old connections linger in TIME_WAIT.
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        // errno is read before close, which may change it.
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    // An IPv6 address gets its brackets back, to set its colons apart from the port's: "::1" and
    // "2323" become "[::1]:2323".
    name = host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
    return fd;
}

}  // namespace host
