// One HTTP/1.1 request head as a browser sends it, read piece by piece as the bytes arrive.
// Only what the web view serves is understood: a GET with headers and no body. Anything longer
// than the limits, or not well formed, is refused before it is looked at further.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::web {

// The most a request head may hold, and how many header lines.
constexpr size_t kMostRequestBytes = 8192;
constexpr size_t kMostHeaders = 64;

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, values trimmed

    // The value of header `name` (lower case); nothing when it is missing or given more than once.
    std::optional<std::string_view> Header(std::string_view name) const;
    std::string_view Path() const;  // the target up to its '?'
    // The value of query parameter `name`, as sent (no decoding: ours are plain letters and digits).
    std::optional<std::string_view> Query(std::string_view name) const;
    // The value of cookie `name` in the Cookie header.
    std::optional<std::string_view> Cookie(std::string_view name) const;
};

class HttpRequestReader {
public:
    enum class State { NeedMore, Done, Bad };
    // Takes the next bytes; `used` says how many belonged to the head (the rest follow it).
    State Feed(std::string_view bytes, size_t& used);
    const HttpRequest& Request() const { return request_; }

private:
    State Parse();

    std::string head_;
    HttpRequest request_;
    State state_ = State::NeedMore;
};

// The ASCII lower case of `text`.
std::string Lower(std::string_view text);

}  // namespace host::web
