/*
 * Serves the page over HTTP and then streams the screen to it through a WebSocket, all on
 * non-blocking sockets. The owner calls Listen first, waits on the descriptors from PollFds until
 * NextDueUs, and then calls Service, which accepts, reads, answers and writes. SetFrame,
 * NoteScroll, SetStatus and Bell only record state; each connection remembers what it was last
 * sent, and SendState queues what has changed since. One connection at a time has the session, and
 * a newer one takes it over. Connections that fail or finish are marked dead and removed at the
 * end of Service.
 */
#include "host/web/web_server.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/web/frame_codec.h"

namespace host::web {
namespace {

// A page whose socket still holds this much unsent is not given another frame yet: frames are
// state, and the newest goes once the page has taken what it was sent.
constexpr int kMostUnsentBytes = 64 * 1024;
constexpr size_t kReadChunk = 4096;
constexpr int kListenBacklog = 8;
constexpr uint16_t kCloseNormal = 1000;
constexpr std::string_view kTakenOverText = "The session was taken over by another page.";

}  // namespace

// One accepted socket, first read as an HTTP request and, if that was an upgrade, then run as a
// WebSocket. wslay is given its address as user data, so it must not move while `ws` lives; being
// held by unique_ptr keeps it in place as the list grows.
struct WebServer::Connection {
    int fd = -1;
    std::unique_ptr<Transport> io;
    HttpRequestReader reader;
    std::string inbound;  // bytes that came after the request head, for the WebSocket
    std::string out;  // an HTTP answer on its way
    bool closeWhenWritten = false;
    bool dead = false;
    uint64_t deadlineUs = 0;  // the request's time, while it is being read
    wslay_event_context_ptr ws = nullptr;
    bool hasSession = false;
    bool closeWhenSent = false;  // the page was told it lost the session: close once that has gone
    Frame sent;  // what the page has, or will have once its queue has left
    bool sentAny = false;
    int scrolled = 0;
    uint64_t lastFrameUs = 0;
    uint64_t retryUs = 0;  // a frame held back for a full socket is tried again then
    unsigned statusSent = 0, bellsSent = 0;
    WebServer* server = nullptr;

    ~Connection() {
        if (ws) wslay_event_context_free(ws);
        // The transport goes before the descriptor it uses, which it does not close itself.
        io.reset();
        if (fd >= 0) ::close(fd);
    }
};

namespace {

using Connection = WebServer::Connection;

ssize_t OnSocketRecv(wslay_event_context_ptr ctx, uint8_t* buffer, size_t size, int, void* data) {
    auto& c = *static_cast<Connection*>(data);
    // Bytes that arrived in the same read as the request head must be parsed before any newer ones
    // from the socket, or the WebSocket stream would start in the middle.
    if (!c.inbound.empty()) {
        const size_t n = std::min(size, c.inbound.size());
        std::memcpy(buffer, c.inbound.data(), n);
        c.inbound.erase(0, n);
        return static_cast<ssize_t>(n);
    }
    const ssize_t n = c.io->Read(buffer, size);
    if (n > 0) return n;
    // wslay takes WOULDBLOCK as a pause and goes on at the next call; a callback failure makes
    // wslay_event_recv fail, and Service then drops the connection.
    wslay_event_set_error(ctx, n < 0 ? WSLAY_ERR_WOULDBLOCK : WSLAY_ERR_CALLBACK_FAILURE);
    return -1;
}

ssize_t OnSocketSend(wslay_event_context_ptr ctx, const uint8_t* data, size_t size, int, void* user) {
    auto& c = *static_cast<Connection*>(user);
    const ssize_t n = c.io->Write(data, size);
    if (n > 0) return n;
    wslay_event_set_error(ctx, n < 0 ? WSLAY_ERR_WOULDBLOCK : WSLAY_ERR_CALLBACK_FAILURE);
    return -1;
}

}  // namespace

// The page's messages reach the session only from the page that has it.
struct MessageSink {
    static void OnMessage(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* arg, void* user) {
        auto& c = *static_cast<Connection*>(user);
        // wslay also reports control and binary messages here, and a page that lost the session
        // may still send while its close is on the way: all of these are dropped.
        if (arg->opcode != WSLAY_TEXT_FRAME || !c.hasSession || !c.server) return;
        c.server->DeliverMessage(std::string_view(reinterpret_cast<const char*>(arg->msg), arg->msg_length));
    }
};

WebServer::WebServer(PageAssets assets, Callbacks callbacks)
    : assets_(std::move(assets)), callbacks_(std::move(callbacks)) {}

WebServer::~WebServer() {
    connections_.clear();
    if (listenFd_ >= 0) ::close(listenFd_);
}

bool WebServer::Listen(const ListenAddress& address, const TlsContext* tls, std::string& error) {
    // The context is kept by pointer, so it must outlive the server; one that holds no certificate
    // counts as no TLS.
    tls_ = tls && tls->Loaded() ? tls : nullptr;
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET, v4->sin_port = htons(address.port), length = sizeof *v4;
        if (v4->sin_addr.s_addr == htonl(INADDR_ANY)) length = 0;
    } else if (inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6, v6->sin6_port = htons(address.port), length = sizeof *v6;
        if (IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr)) length = 0;
    } else {
        error = address.host + " is not a numeric address";
        return false;
    }
    // A page's Host names one address; a socket on all of them would have none to check it by.
    if (length == 0) {
        error = "the web view serves one address, not all of them: name it, e.g. web:192.168.1.5:8080";
        return false;
    }
    if (!IsLoopback(address.host) && !tls_) {
        error = "serving on " + address.host +
                ", beyond this machine, needs TLS: set RILO_WEB_CERT and RILO_WEB_KEY to the PEM files of a "
                "certificate and its key";
        return false;
    }
    identity_.token = NewToken();
    if (identity_.token.empty()) {
        error = "no random token could be made (getrandom failed)";
        return false;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, kListenBacklog) != 0) {
        error = "cannot listen on " + HostHeaderValue(address.host, address.port) + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    // With port 0 the kernel has picked one, and it is read back here: the Host, Origin and cookie
    // name all depend on the real port.
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    port_ = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    listenFd_ = fd;
    identity_.tls = tls_ != nullptr;
    identity_.host = HostHeaderValue(address.host, port_);
    identity_.origin = std::string(tls_ ? "https://" : "http://") + identity_.host;
    return true;
}

std::string WebServer::Url() const { return identity_.origin + "/?t=" + identity_.token; }

void WebServer::PollFds(std::vector<pollfd>& fds) const {
    if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
    for (const auto& c : connections_) {
        short events = POLLIN;
        const bool writing = !c->out.empty() || (c->ws && wslay_event_want_write(c->ws));
        // A TLS read may be waiting to write with nothing of ours queued, so the transport's last
        // want counts as well.
        if (writing || c->io->LastWant() == Want::Write) events |= POLLOUT;
        fds.push_back({c->fd, events, 0});
    }
}

WebServer::Connection* WebServer::Page() const {
    for (const auto& c : connections_)
        if (c->hasSession && !c->dead) return c.get();
    return nullptr;
}

bool WebServer::PageConnected() const { return Page() != nullptr; }

void WebServer::DeliverMessage(std::string_view message) {
    if (callbacks_.message) callbacks_.message(message);
}

void WebServer::Accept(uint64_t nowUs) {
    while (listenFd_ >= 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (connections_.size() >= kMostConnections) {
            ::close(fd);
            continue;
        }
        // A frame goes the moment it is made: Nagle's wait for the last one's ACK, which the
        // browser delays, would add 40 ms to a key's echo.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->io = tls_ ? tls_->Accept(fd) : PlainTransport(fd);
        // The deadline is set once: bytes that trickle in do not extend it, and a TLS handshake
        // counts against it too, since it runs inside the reads.
        c->deadlineUs = nowUs + kRequestTimeUs;
        c->server = this;
        // Leaving the scope destroys the Connection, whose destructor closes the descriptor.
        if (!c->io) continue;
        connections_.push_back(std::move(c));
    }
}

// Feeds the reader until the head is complete or refused, or the socket has no more for now; the
// reader keeps its state between calls.
void WebServer::ReadHttp(Connection& c, uint64_t nowUs) {
    char buffer[kReadChunk];
    while (!c.closeWhenWritten && !c.ws && !c.dead) {
        const ssize_t n = c.io->Read(buffer, sizeof buffer);
        if (n < 0) return;
        if (n == 0) {
            c.dead = true;
            return;
        }
        size_t used = 0;
        const std::string_view bytes(buffer, static_cast<size_t>(n));
        switch (c.reader.Feed(bytes, used)) {
        case HttpRequestReader::State::NeedMore: break;
        case HttpRequestReader::State::Bad:
            c.out = RefusedResponse();
            c.closeWhenWritten = true;
            return;
        case HttpRequestReader::State::Done:
            // If a 300-byte read holds the last 280 bytes of the head, `used` is 280 and the 20
            // bytes left are kept for the WebSocket.
            c.inbound.assign(bytes.substr(used));
            Answer(c, nowUs);
            return;
        }
    }
}

void WebServer::Answer(Connection& c, uint64_t) {
    const HttpRequest& request = c.reader.Request();
    c.closeWhenWritten = true;
    switch (Judge(request, identity_)) {
    case Resource::Page: c.out = PageResponse(assets_.html, identity_); break;
    case Resource::Script: c.out = Response(200, "text/javascript; charset=utf-8", assets_.script); break;
    case Resource::Style: c.out = Response(200, "text/css; charset=utf-8", assets_.style); break;
    case Resource::NotFound: c.out = NotFoundResponse(); break;
    case Resource::Refused: c.out = RefusedResponse(); break;
    case Resource::Socket:
        // Judge gives Socket only after finding this header, so the value is there. The 101 waits
        // in `out`, which Write empties before it lets wslay send.
        c.out = HandshakeResponse(*request.Header("sec-websocket-key"));
        c.closeWhenWritten = false;
        StartSocket(c);
        break;
    }
}

void WebServer::StartSocket(Connection& c) {
    static const wslay_event_callbacks callbacks = {OnSocketRecv, OnSocketSend, nullptr, nullptr, nullptr, nullptr,
                                                    MessageSink::OnMessage};
    if (wslay_event_context_server_init(&c.ws, &callbacks, &c) != 0) {
        c.ws = nullptr;
        c.dead = true;
        return;
    }
    wslay_event_config_set_max_recv_msg_length(c.ws, kMostMessageBytes);
    // One page has the session: the one before is told why it has no more, and let go.
    for (const auto& other : connections_)
        if (other->hasSession && other.get() != &c) LetGo(*other, kTakenOverText);
    c.hasSession = true;
    // Version 0 makes the status count as unsent once one has been set, while bells rung before
    // the page came count as already told.
    c.statusSent = 0;
    c.bellsSent = bells_;
    if (callbacks_.setup) Queue(c, callbacks_.setup());
    if (callbacks_.connected) callbacks_.connected();
}

// The session is given up at once, but the close waits until Write has sent the reason.
void WebServer::LetGo(Connection& c, std::string_view why) {
    c.hasSession = false;
    Queue(c, EncodeText(kTakenMessage, why));
    c.closeWhenSent = true;
}

// Writes at once rather than at the next Service; when the socket takes it all, the close goes out
// in the same call.
void WebServer::Farewell(std::string_view why) {
    for (const auto& c : connections_) {
        if (!c->hasSession || c->dead) continue;
        LetGo(*c, why);
        Write(*c);
    }
}

void WebServer::Queue(Connection& c, std::string_view message, wslay_opcode opcode) {
    if (!c.ws) return;
    wslay_event_msg msg{static_cast<uint8_t>(opcode), reinterpret_cast<const uint8_t*>(message.data()),
                        message.size()};
    wslay_event_queue_msg(c.ws, &msg);  // wslay copies the bytes
}

void WebServer::SendState(Connection& c, uint64_t nowUs, bool now) {
    if (!c.hasSession || !c.ws) return;
    int unsent = 0;
    const bool socketFull = ioctl(c.fd, SIOCOUTQ, &unsent) == 0 && unsent > kMostUnsentBytes;
    // Taken before the status and bell are queued, so that these do not hold back the frame behind
    // them. `now` passes over a full queue, but the frame still has to differ from the last one
    // sent.
    const bool queued = !now && (!c.out.empty() || wslay_event_want_write(c.ws) || socketFull);
    if (c.statusSent != statusVersion_) {
        Queue(c, EncodeText(kStatusMessage, status_));
        c.statusSent = statusVersion_;
    }
    // Rings since the last pass are told as one: going from 3 to 5 sends a single bell message.
    if (c.bellsSent != bells_) {
        Queue(c, std::string(1, static_cast<char>(kBellMessage)));
        c.bellsSent = bells_;
    }
    if (c.sentAny && c.sent == frame_) return;
    if (c.sentAny && !now && nowUs < c.lastFrameUs + kFrameGapUs) return;
    if (socketFull) c.retryUs = nowUs + kFrameGapUs;
    if (queued) return;
    // The difference is against what this page will have, not against the frame before: if A was
    // sent, B held back and then C came, the page gets A to C. `sent` must change together with
    // the queueing, or the next difference would be applied to the wrong screen.
    Queue(c, c.sentAny ? EncodeFrame(c.sent, frame_, c.scrolled, monochrome_) : EncodeWholeFrame(frame_, monochrome_));
    c.sent = frame_;
    c.sentAny = true;
    c.scrolled = 0;
    c.lastFrameUs = nowUs;
}

void WebServer::Write(Connection& c) {
    while (!c.out.empty()) {
        const ssize_t n = c.io->Write(c.out.data(), c.out.size());
        if (n < 0) return;
        if (n == 0) {
            c.dead = true;
            return;
        }
        c.out.erase(0, static_cast<size_t>(n));
    }
    if (c.closeWhenWritten) c.dead = true;
    if (c.ws && wslay_event_want_write(c.ws) && wslay_event_send(c.ws) != 0) c.dead = true;
    // wslay sends a close ahead of the messages queued: it is queued once they have gone.
    if (c.ws && c.closeWhenSent && !wslay_event_want_write(c.ws)) {
        c.closeWhenSent = false;
        wslay_event_queue_close(c.ws, kCloseNormal, nullptr, 0);
        if (wslay_event_send(c.ws) != 0) c.dead = true;
    }
}

void WebServer::Service(uint64_t nowUs) {
    Accept(nowUs);
    // Dead connections stay in the list until the loop is done, as erasing one here would break
    // the iteration. A page let go by the upgrade of a connection later in the list gets its
    // message out in the next pass.
    for (const auto& c : connections_) {
        if (!c->ws) {
            ReadHttp(*c, nowUs);
            if (!c->ws && !c->closeWhenWritten && nowUs >= c->deadlineUs) c->dead = true;
        } else if (wslay_event_want_read(c->ws) && wslay_event_recv(c->ws) != 0) {
            c->dead = true;
        }
        if (c->dead) continue;
        SendState(*c, nowUs);
        Write(*c);
        // wslay wants neither direction once the close has gone both ways.
        if (c->ws && !wslay_event_want_read(c->ws) && !wslay_event_want_write(c->ws)) c->dead = true;
    }
    std::erase_if(connections_, [](const auto& c) { return c->dead; });
}

// Sends the newest frame without waiting for the frame gap or an emptier queue; connections found
// dead here are left for Service to remove.
void WebServer::Flush(uint64_t nowUs) {
    for (const auto& c : connections_) {
        if (c->dead) continue;
        SendState(*c, nowUs, true);
        Write(*c);
    }
}

// Tells when Service has to run even if no socket becomes ready: UINT64_MAX for no such time, 0
// for at once.
uint64_t WebServer::NextDueUs() const {
    uint64_t due = UINT64_MAX;
    for (const auto& c : connections_) {
        if (!c->ws && !c->closeWhenWritten) due = std::min(due, c->deadlineUs);
        if (!c->hasSession || !c->ws) continue;
        if (!c->sentAny || c->sent != frame_) {
            // A frame held back for a full socket is tried again a frame's time on; one held
            // back for wslay's own queue waits for the socket to take it (POLLOUT).
            const bool waitsForSocket = !c->out.empty() || wslay_event_want_write(c->ws);
            if (!waitsForSocket) due = std::min(due, std::max(c->lastFrameUs + kFrameGapUs, c->retryUs));
        }
        if (c->statusSent != statusVersion_ || c->bellsSent != bells_) due = 0;
    }
    return due;
}

void WebServer::SetFrame(const Frame& frame, bool monochrome) {
    frame_ = frame;
    monochrome_ = monochrome;
}

void WebServer::NoteScroll(int rows) {
    // The rows add up across frames a page has skipped, and stop at the screen's height, past
    // which nothing of the old screen is left.
    for (const auto& c : connections_)
        if (c->hasSession) c->scrolled = std::min(c->scrolled + rows, pc::video::kRows);
}

void WebServer::SetStatus(std::string_view text) {
    // Setting the same text again sends nothing; a new one raises the version, which SendState
    // compares with the one each page was sent.
    if (text == status_) return;
    status_ = text;
    ++statusVersion_;
}

void WebServer::Bell() { ++bells_; }

}  // namespace host::web
