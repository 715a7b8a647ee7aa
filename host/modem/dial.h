// What the modem dials: the number typed after ATD made into a connection's target, and the
// call itself, resolved and connected without ever blocking the PC.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/modem/phonebook.h"
#include "pc/ansi_mode.h"

struct addrinfo;

namespace host::modem {

struct DialTarget {
    enum class Kind : uint8_t {
        Telnet,
        Tcp,
        Malformed,  // not a number, host or target: ERROR
        Unlisted,  // a phone number the phonebook does not hold: NO CARRIER
    };
    Kind kind = Kind::Malformed;
    std::string host, port;
    std::string why;  // for Malformed and Unlisted
    std::optional<pc::AnsiMode> ansi;  // the phonebook entry's renderer for this board

    // telnet:HOST:PORT or tcp:HOST:PORT, as the status line tells it.
    std::string Name() const;
};

// HOST[:PORT] (telnet, port 23), telnet:HOST[:PORT], tcp:HOST:PORT, or a name or number the
// phonebook holds. A number of digits and dialling punctuation alone is never taken for a host.
DialTarget ResolveNumber(std::string_view number, const Phonebook& phonebook);

// How a name is looked up: getaddrinfo, unless a test puts a resolver of its own in (nullptr
// puts getaddrinfo back). What it finds is freed with freeaddrinfo.
using Resolver = int (*)(const char* host, const char* port, const addrinfo* hints, addrinfo** found);
void SetResolver(Resolver resolver);

// One outgoing call: the name is looked up (names other than numeric addresses on a thread of
// their own, as a lookup may take seconds), then each address is tried with a non-blocking connect.
class Dialler {
public:
    enum class Status : uint8_t { Pending, Connected, Failed };
    Dialler(const std::string& host, const std::string& port);
    ~Dialler();
    Dialler(const Dialler&) = delete;
    Dialler& operator=(const Dialler&) = delete;

    // Moves the call on without waiting.
    Status Poll();
    // The socket being connected, for the idle wait; -1 while the name is looked up.
    int Fd() const { return fd_; }
    // The connected socket, now the caller's to close.
    int TakeFd();
    const std::string& Error() const { return error_; }

private:
    struct Lookup;
    void TryNextAddress();

    std::shared_ptr<Lookup> lookup_;
    addrinfo* addresses_ = nullptr;  // owned by lookup_
    const addrinfo* next_ = nullptr;
    int fd_ = -1;
    int lastError_ = 0;
    Status status_ = Status::Pending;
    std::string error_;
};

}  // namespace host::modem
