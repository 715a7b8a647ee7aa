// The web view's server: one listening socket and its connections, every one non-blocking and
// moved on only from the PC's own loop (no thread). It serves the page and one WebSocket at a
// time, which is sent the session's frames as state: the page is given a frame only when all it
// was sent before has left, and then the newest, so a slow page never holds the PC up.
#pragma once
#include <poll.h>
#include <wslay/wslay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/view/frame.h"
#include "host/web/http_request.h"
#include "host/web/transport.h"
#include "host/web/web_address.h"
#include "host/web/web_rules.h"

namespace host::web {

// At most one frame in this time, so a burst is sent at a pace a page can draw.
constexpr uint64_t kFrameGapUs = 15'000;
// The most a page may send in one message (a paste goes in pieces), and the connections at once.
constexpr size_t kMostMessageBytes = 4096;
constexpr size_t kMostConnections = 8;
// A request head not complete in this time is dropped.
constexpr uint64_t kRequestTimeUs = 10'000'000;

struct PageAssets {
    std::string html, script, style;
};

class WebServer {
public:
    struct Callbacks {
        std::function<void(std::string_view)> message;  // a text message from the page
        std::function<void()> connected;  // a page has the session (a whole frame is on its way)
        std::function<std::string()> setup;  // the setup message a page is sent first
    };

    struct Connection;

    WebServer(PageAssets assets, Callbacks callbacks);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Listens at `address` (TLS when `tls` is loaded); false, and `error` says why, when it cannot.
    bool Listen(const ListenAddress& address, const TlsContext* tls, std::string& error);
    std::string Url() const;  // the page's address, with its token
    uint16_t Port() const { return port_; }

    // The descriptors and what each waits for; Service moves them on without waiting.
    void PollFds(std::vector<pollfd>& fds) const;
    void Service(uint64_t nowUs);
    // When Service has something timed to do: the next frame, a request's time running out.
    uint64_t NextDueUs() const;

    // The session's state, sent to the page as it can take it.
    void SetFrame(const Frame& frame, bool monochrome);
    void NoteScroll(int rows);  // rows the PC told of leaving the top since the last SetFrame
    void SetStatus(std::string_view text);
    void Bell();
    bool PageConnected() const;
    // The session is over: the page is told `why`, as a page taken over is, and let go.
    void Farewell(std::string_view why);
    // Sends the newest state now, whatever waits before it, for a page about to go without
    // service (the shell escape, the end).
    void Flush(uint64_t nowUs);

    // A text message from the page that has the session, handed to the callbacks.
    void DeliverMessage(std::string_view message);

private:
    void Accept(uint64_t nowUs);
    void ReadHttp(Connection& c, uint64_t nowUs);
    void Answer(Connection& c, uint64_t nowUs);
    void StartSocket(Connection& c);
    // `now`: the newest frame goes at once, behind whatever waits (the PC is about to stop).
    void SendState(Connection& c, uint64_t nowUs, bool now = false);
    void Write(Connection& c);
    void Queue(Connection& c, std::string_view message, wslay_opcode opcode = WSLAY_BINARY_FRAME);
    void LetGo(Connection& c, std::string_view why);  // told why, closed once that has gone
    Connection* Page() const;

    PageAssets assets_;
    Callbacks callbacks_;
    const TlsContext* tls_ = nullptr;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    Identity identity_;
    std::vector<std::unique_ptr<Connection>> connections_;
    Frame frame_;
    bool monochrome_ = false;
    std::string status_;
    unsigned statusVersion_ = 0;
    unsigned bells_ = 0;
};

}  // namespace host::web
