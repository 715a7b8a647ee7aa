#include "host/web/web_address.h"

#include <arpa/inet.h>

#include <charconv>

namespace host::web {
namespace {

constexpr std::string_view kWeb = "web";

bool IsNumericAddress(const std::string& host) {
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

std::optional<uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no minus sign for an unsigned value, and stopping short of the end means
    // trailing characters: "80x", "-1" and "65536" all give nothing.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

}  // namespace

bool AsksForWebView(std::string_view setting) {
    return setting == kWeb || (setting.size() > kWeb.size() && setting.starts_with("web:"));
}

std::optional<ListenAddress> ParseListenAddress(std::string_view setting, std::string& error) {
    ListenAddress address;
    if (setting == kWeb) return address;
    if (!AsksForWebView(setting)) {
        error = "not a web view setting";
        return std::nullopt;
    }
    std::string_view rest = setting.substr(kWeb.size() + 1);
    // The last colon parts host from port, since an IPv6 host has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080", while "8080" alone keeps the default host.
    const size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos) {
        std::string_view host = rest.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        address.host = std::string(host);
        rest.remove_prefix(colon + 1);
        if (!IsNumericAddress(address.host)) {
            error = "\"" + address.host + "\" is not a numeric address (such as 127.0.0.1 or [::1])";
            return std::nullopt;
        }
    }
    const auto port = ParsePort(rest);
    if (!port) {
        error = "\"" + std::string(rest) + "\" is not a port number from 0 to 65535";
        return std::nullopt;
    }
    address.port = *port;
    return address;
}

bool IsLoopback(std::string_view host) {
    const std::string text(host);
    in_addr v4;
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string HostHeaderValue(std::string_view host, uint16_t port) {
    const bool v6 = host.find(':') != std::string_view::npos;
    return (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

}  // namespace host::web
