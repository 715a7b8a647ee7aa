/*
 * Collects the head of an HTTP request from pieces of any size and splits it into method, target
 * and headers. Feed gathers bytes until the blank line that ends the head, then Parse checks and
 * stores each part; the first thing out of form ends in Bad. Header names are stored in lower
 * case, and the lookups for header, query and cookie return views into the request's own strings,
 * valid only while those stay unchanged.
 */
#include "host/web/http_request.h"

#include <algorithm>

namespace host::web {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

bool IsTokenChar(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// An empty name fails, and so does one with a blank before its colon, as a blank is no token
// character.
bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

// A target, a header value: visible ASCII, blanks and tabs; no control byte, no byte above 7Eh.
bool IsPlainText(std::string_view text, bool blanks) {
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == ' ' || u == '\t') {
            if (!blanks) return false;
        } else if (u < 0x21 || u > 0x7E) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of `name` in a list of `name=value` items split by `separator`.
std::optional<std::string_view> Item(std::string_view list, char separator, std::string_view name) {
    // The first item with the name wins, and items without `=` are passed over. The value runs to
    // the separator and may hold further `=` signs: `b` in "a=1; b=2=3" gives "2=3". Nothing is
    // unescaped, and an empty value is still a value, not nullopt.
    while (!list.empty()) {
        const size_t end = list.find(separator);
        const std::string_view item = Trim(list.substr(0, end));
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == name) return item.substr(equals + 1);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Names are compared exactly, so `name` must be given in lower case. A header sent twice reads the
// same as one not sent at all.
std::optional<std::string_view> HttpRequest::Header(std::string_view name) const {
    std::optional<std::string_view> found;
    for (const auto& [key, value] : headers) {
        if (key != name) continue;
        if (found) return std::nullopt;  // twice: which one a proxy saw cannot be known
        found = value;
    }
    return found;
}

std::string_view HttpRequest::Path() const { return std::string_view(target).substr(0, target.find('?')); }

std::optional<std::string_view> HttpRequest::Query(std::string_view name) const {
    const size_t mark = target.find('?');
    if (mark == std::string::npos) return std::nullopt;
    return Item(std::string_view(target).substr(mark + 1), '&', name);
}

std::optional<std::string_view> HttpRequest::Cookie(std::string_view name) const {
    // Through Header, so a request with two Cookie headers has no cookies.
    const auto cookies = Header("cookie");
    if (!cookies) return std::nullopt;
    return Item(*cookies, ';', name);
}

HttpRequestReader::State HttpRequestReader::Feed(std::string_view bytes, size_t& used) {
    used = 0;
    // Done and Bad are final: later bytes are not taken, and `used` stays 0.
    if (state_ != State::NeedMore) return state_;
    // Only as much as can still complete the head within the limit is taken.
    const size_t before = head_.size();
    // This cannot wrap: a head that reached the limit without its end has already turned the state
    // to Bad.
    const size_t room = kMostRequestBytes - before;
    head_.append(bytes.substr(0, room));
    // The end mark may be split between two calls, so the search backs up three bytes. With 100
    // bytes held ending in CR LF CR, an LF arriving now is found from 97, and `used` is 97 + 4 -
    // 100 = 1.
    const size_t searchFrom = before >= kHeadEnd.size() ? before - (kHeadEnd.size() - 1) : 0;
    const size_t end = head_.find(kHeadEnd, searchFrom);
    if (end == std::string::npos) {
        used = head_.size() - before;
        if (head_.size() >= kMostRequestBytes) state_ = State::Bad;
        return state_;
    }
    // Counts only this call's bytes up to the end of the head; what follows is left to the caller.
    used = end + kHeadEnd.size() - before;
    head_.resize(end + 2);  // the last header line keeps its CR LF
    state_ = Parse();
    return state_;
}

// Relies on head_ ending in CR LF, so that each search for a line's end succeeds. request_ is
// filled along the way and is complete only when Done is returned.
HttpRequestReader::State HttpRequestReader::Parse() {
    std::string_view rest = head_;
    const size_t lineEnd = rest.find("\r\n");
    const std::string_view requestLine = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd + 2);
    const size_t firstBlank = requestLine.find(' ');
    const size_t lastBlank = requestLine.rfind(' ');
    if (firstBlank == std::string_view::npos || firstBlank == lastBlank) return State::Bad;
    const std::string_view method = requestLine.substr(0, firstBlank);
    // Whatever stands between the first and the last blank is the target, so a further blank lands
    // in it and is refused below.
    const std::string_view target = requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1);
    const std::string_view version = requestLine.substr(lastBlank + 1);
    if (!IsToken(method) || target.empty() || target.front() != '/' || !IsPlainText(target, false)) return State::Bad;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return State::Bad;
    request_.method = method;
    request_.target = target;
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return State::Bad;  // folded lines too
        const std::string_view value = Trim(line.substr(colon + 1));
        if (!IsPlainText(value, true)) return State::Bad;
        // Tested before adding: exactly kMostHeaders are accepted, and one more makes the request
        // Bad.
        if (request_.headers.size() == kMostHeaders) return State::Bad;
        request_.headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
    }
    return State::Done;
}

}  // namespace host::web
