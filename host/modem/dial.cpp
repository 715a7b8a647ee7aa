/*
 * Turns the text of a dial command into a host and port, then connects to it without holding up
 * the caller. ResolveNumber yields a DialTarget, whose `why` says what was wrong with the text. A
 * Dialler takes host and port, looks the name up on a detached thread if it is not numeric, and
 * moves on only when Poll is called. Poll waits for the lookup, tries its addresses one after
 * another and settles on Connected or Failed, after which TakeFd hands over the socket.
 */
#include "host/modem/dial.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

namespace host::modem {
namespace {

bool IsHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

// The length check comes before stoi, which would throw on a number too big for int. "99999" gets
// past it and is refused by the range.
bool ValidPort(std::string_view port) {
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const int n = std::stoi(std::string(port));
    return n >= 1 && n <= 65535;
}

// Digits and the punctuation written in phone numbers, and at least one digit.
bool IsPhoneNumber(std::string_view s) {
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!std::strchr("-()/ ,#*+", c))
            return false;
    }
    return digit;
}

// HOST[:PORT] or [V6]:PORT; `defaultPort` when the port is left out (empty: it must be given).
DialTarget HostAndPort(std::string_view s, DialTarget::Kind kind, const char* defaultPort) {
    DialTarget t;
    t.kind = kind;
    std::string_view host = s, port;
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.find(']');
        if (close == std::string_view::npos) return {.why = "an IPv6 address needs its closing ]"};
        // For "[::1]:23" the bracket closes at 4, so three characters from 1 give "::1".
        host = s.substr(1, close - 1);
        std::string_view after = s.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return {.why = "expected :PORT after ]"};
            port = after.substr(1);
            if (port.empty()) return {.why = "no port after the colon"};
        }
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
            return {.why = "'" + std::string(host) + "' is not an IPv6 address"};
    } else {
        // The last colon splits host from port, so an IPv6 address without brackets is refused:
        // "::1" gives host ":" and port "1", and ':' is no host character.
        const size_t colon = s.rfind(':');
        if (colon != std::string_view::npos) {
            host = s.substr(0, colon);
            port = s.substr(colon + 1);
            if (port.empty()) return {.why = "no port after the colon"};
        }
        if (host.empty()) return {.why = "no host to dial"};
        for (char c : host)
            if (!IsHostChar(c)) return {.why = "'" + std::string(host) + "' is not a host name or address"};
    }
    if (port.empty()) {
        if (!*defaultPort) return {.why = "tcp: needs HOST:PORT"};
        port = defaultPort;
    }
    if (!ValidPort(port)) return {.why = "'" + std::string(port) + "' is not a port from 1 to 65535"};
    t.host = std::string(host);
    t.port = std::string(port);
    return t;
}

// The prefixes are matched in lower case only; ResolveNumber rewrites a typed one before it calls
// here. Without a prefix the target is telnet.
DialTarget FromTarget(std::string_view s) {
    if (s.substr(0, 4) == "tcp:") return HostAndPort(s.substr(4), DialTarget::Kind::Tcp, "");
    if (s.substr(0, 7) == "telnet:") return HostAndPort(s.substr(7), DialTarget::Kind::Telnet, "23");
    return HostAndPort(s, DialTarget::Kind::Telnet, "23");
}

std::atomic<Resolver> resolver{nullptr};

}  // namespace

void SetResolver(Resolver r) { resolver.store(r); }

std::string DialTarget::Name() const {
    // The host is kept without its brackets; an IPv6 one gets them back so that its colons stay
    // apart from the port's.
    const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return (kind == Kind::Tcp ? "tcp:" : "telnet:") + h + ":" + port;
}

// The phonebook is asked first, so an entry may itself look like a phone number or a host name.
DialTarget ResolveNumber(std::string_view number, const Phonebook& phonebook) {
    if (number.empty()) return {.why = "no number to dial"};
    if (const PhonebookEntry* entry = phonebook.FindEntry(number)) {
        DialTarget target = FromTarget(entry->target);
        target.ansi = entry->ansi;
        return target;
    }
    if (IsPhoneNumber(number))
        return {.kind = DialTarget::Kind::Unlisted, .why = "'" + std::string(number) + "' is not in the phonebook"};
    std::string lower;
    // Seven characters are enough to hold "telnet:"; the rest of the number keeps its case.
    for (char c : number.substr(0, 7)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("tcp:", 0) == 0) return FromTarget("tcp:" + std::string(number.substr(4)));
    if (lower.rfind("telnet:", 0) == 0) return FromTarget("telnet:" + std::string(number.substr(7)));
    return FromTarget(number);
}

// The answer of a name lookup, shared with the thread that makes it: whichever lets go last frees it.
struct Dialler::Lookup {
    std::string host, port;
    std::atomic<bool> done{false};
    int rc = 0;
    addrinfo* found = nullptr;
    ~Lookup() {
        if (found) freeaddrinfo(found);
    }
    void Run(int flags) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = flags;
        const Resolver r = resolver.load();
        rc = (r ? r : getaddrinfo)(host.c_str(), port.c_str(), &hints, &found);
        // The release pairs with the acquire in Poll: once `done` is seen there, `rc` and `found`
        // can be read without a lock.
        done.store(true, std::memory_order_release);
    }
};

Dialler::Dialler(const std::string& host, const std::string& port) : lookup_(std::make_shared<Lookup>()) {
    lookup_->host = host;
    lookup_->port = port;
    // A numeric address needs no lookup and cannot block; only a name goes to the thread.
    lookup_->Run(AI_NUMERICHOST | AI_NUMERICSERV);
    if (lookup_->rc == EAI_NONAME) {
        // A fresh Lookup is needed because the first one is already marked done. The thread holds
        // its own reference, so the Dialler may be destroyed while the lookup is still running.
        lookup_ = std::make_shared<Lookup>();
        lookup_->host = host;
        lookup_->port = port;
        std::thread([lookup = lookup_] { lookup->Run(AI_NUMERICSERV); }).detach();
    }
}

Dialler::~Dialler() {
    if (fd_ >= 0) ::close(fd_);
}

// The caller owns the socket from here on; with `fd_` at -1 the destructor leaves it open.
int Dialler::TakeFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// Returns with a connect under way in `fd_`, or with the status Failed once the list has run out.
// `next_` moves on before the attempt, so no address is tried twice.
void Dialler::TryNextAddress() {
    while (next_) {
        const addrinfo* ai = next_;
        next_ = next_->ai_next;
        fd_ = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd_ < 0) {
            lastError_ = errno;
            continue;
        }
        // On a non-blocking socket EINPROGRESS is the usual answer, and Poll learns the outcome
        // later.
        if (::connect(fd_, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) return;
        lastError_ = errno;
        ::close(fd_);
        fd_ = -1;
    }
    status_ = Status::Failed;
    error_ = std::strerror(lastError_ ? lastError_ : ECONNREFUSED);
}

Dialler::Status Dialler::Poll() {
    if (status_ != Status::Pending) return status_;
    if (!addresses_) {
        if (!lookup_->done.load(std::memory_order_acquire)) return status_;
        if (lookup_->rc != 0) {
            status_ = Status::Failed;
            error_ = gai_strerror(lookup_->rc);
            return status_;
        }
        // The list still belongs to `lookup_`, which must be kept as long as `next_` points into
        // it.
        addresses_ = lookup_->found;
        next_ = addresses_;
        TryNextAddress();
        if (status_ != Status::Pending) return status_;
    }
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1) return status_;
    int err = 0;
    socklen_t len = sizeof err;
    // A failed connect makes the socket ready too, so only SO_ERROR tells it from a finished one.
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
        lastError_ = err;
        ::close(fd_);
        fd_ = -1;
        // The status stays Pending if another address is being tried, and the next Poll looks at
        // that one.
        TryNextAddress();
        return status_;
    }
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // keystrokes go at once
    status_ = Status::Connected;
    return status_;
}

}  // namespace host::modem
