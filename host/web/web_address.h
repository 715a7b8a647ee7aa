// Where the web view listens, from RILO_VIEW: `web` (loopback, a port the kernel picks),
// `web:PORT` or `web:ADDR:PORT` (an IPv6 address in brackets).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::web {

struct ListenAddress {
    std::string host = "127.0.0.1";  // a numeric address, IPv6 without brackets
    uint16_t port = 0;  // 0: the kernel's choice
    bool operator==(const ListenAddress&) const = default;
};

// True for `web` and every `web:...`: the setting asks for the web view.
bool AsksForWebView(std::string_view setting);
// The address a `web` setting names; nothing (and `error` says why) when it names none.
std::optional<ListenAddress> ParseListenAddress(std::string_view setting, std::string& error);
// True for 127.0.0.0/8 and ::1: the only addresses served without TLS.
bool IsLoopback(std::string_view host);
// The address as it stands in a URL and a Host header: "127.0.0.1:8080", "[::1]:8080".
std::string HostHeaderValue(std::string_view host, uint16_t port);

}  // namespace host::web
