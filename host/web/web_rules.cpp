/*
 * Decides what a parsed request may have and builds the bytes of each answer. Judge checks the
 * method and Host, then the token from the query or the cookie, and only then looks at the path
 * and at where the request came from. The page's answer stores the token in a cookie, so that
 * later requests can do without the query. The rules work from the request and the Identity passed
 * in, and keep no state between calls.
 */
#include "host/web/web_rules.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>

namespace host::web {
namespace {

constexpr size_t kTokenBytes = 16;
constexpr std::string_view kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kWebSocketKeyLength = 24;  // base64 of 16 bytes

// Headers of every answer: nothing may frame the page, load from elsewhere, keep it, or be told
// where the player came from.
constexpr std::string_view kCommonHeaders =
    "Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\n";

const char* StatusText(int status) {
    switch (status) {
    case 200: return "OK";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Error";
    }
}

// Finds a whole word in a header value separated by commas or spaces; `word` must be in lower
// case, as only the list is lowered. "keep-alive, Upgrade" has "upgrade" at 12, after a space and
// up to the end, so it matches; "upgrade-insecure" does not, because of the '-'.
bool HasWord(std::string_view list, std::string_view word) {
    const std::string lower = Lower(list);
    size_t at = 0;
    while ((at = lower.find(word, at)) != std::string::npos) {
        const bool startOk = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ',';
        const size_t end = at + word.size();
        const bool endOk = end == lower.size() || lower[end] == ' ' || lower[end] == ',';
        if (startOk && endOk) return true;
        at = end;
    }
    return false;
}

// A browser tells where a request comes from; one from another site is never served.
bool FromThisPage(const HttpRequest& request, bool navigation) {
    const auto site = request.Header("sec-fetch-site");
    if (!site) return true;  // older browsers and our tests' own clients do not tell
    // A typed address or a bookmark gives "none", which is accepted for the page itself but not
    // for its script, style or socket.
    return *site == "same-origin" || (navigation && *site == "none");
}

bool IsWebSocketUpgrade(const HttpRequest& request, const Identity& identity) {
    const auto upgrade = request.Header("upgrade"), connection = request.Header("connection");
    const auto version = request.Header("sec-websocket-version"), key = request.Header("sec-websocket-key");
    const auto origin = request.Header("origin");
    // The Origin must be there and match exactly: browsers do not hold WebSockets to the
    // same-origin rule, so the server has to check it.
    return upgrade && Lower(*upgrade) == "websocket" && connection && HasWord(*connection, "upgrade") && version &&
           *version == "13" && key && key->size() == kWebSocketKeyLength && origin && *origin == identity.origin;
}

}  // namespace

std::string NewToken() {
    std::array<unsigned char, kTokenBytes> bytes{};
    size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may return fewer bytes than asked or be interrupted, so the loop goes on from
        // what it has; any other failure gives an empty token.
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    // High digit first: 0xA7 adds "a7".
    for (unsigned char b : bytes) token += kHex[b >> 4], token += kHex[b & 15];
    return token;
}

// An empty token matches nothing, not even an empty one given, so an identity without a token
// admits no one.
bool SameToken(std::string_view given, std::string_view token) {
    // The length is no secret (the address shows it); the digits are compared in constant time.
    if (token.empty() || given.size() != token.size()) return false;
    return CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

std::string Identity::CookieName() const {
    // The last colon is taken because an IPv6 host has more: "[::1]:8080" gives "rilo_8080".
    const size_t colon = host.rfind(':');
    return "rilo_" + host.substr(colon + 1);
}

const char* ResourcePath(Resource resource) {
    switch (resource) {
    case Resource::Page: return "/";
    case Resource::Script: return "/rilo.js";
    case Resource::Style: return "/rilo.css";
    case Resource::Socket: return "/socket";
    default: return "";
    }
}

Resource Judge(const HttpRequest& request, const Identity& identity) {
    // The Host must be our own address: a page of another site whose name was made to point at
    // loopback (DNS rebinding) names its own.
    const auto host = request.Header("host");
    if (request.method != "GET" || !host || *host != identity.host) return Resource::Refused;
    const auto query = request.Query("t");
    const auto cookie = request.Cookie(identity.CookieName());
    // The token comes before the path, so that without it an unknown path gets the same refusal as
    // a real one.
    if (!(query && SameToken(*query, identity.token)) && !(cookie && SameToken(*cookie, identity.token)))
        return Resource::Refused;
    const std::string_view path = request.Path();
    if (path == ResourcePath(Resource::Page)) return FromThisPage(request, true) ? Resource::Page : Resource::Refused;
    if (path == ResourcePath(Resource::Socket))
        return FromThisPage(request, false) && IsWebSocketUpgrade(request, identity) ? Resource::Socket
                                                                                     : Resource::Refused;
    for (Resource r : {Resource::Script, Resource::Style})
        if (path == ResourcePath(r)) return FromThisPage(request, false) ? r : Resource::Refused;
    return Resource::NotFound;
}

std::string Response(int status, std::string_view contentType, std::string_view body, std::string_view extraHeaders) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
    out += kCommonHeaders;
    out += "Content-Type: ";
    out += contentType;
    out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
    // Each extra header must end in its own CRLF, because the blank line that ends the head
    // follows at once.
    out += extraHeaders;
    out += "\r\n";
    out += body;
    return out;
}

std::string RefusedResponse() { return Response(403, "text/plain; charset=utf-8", "Forbidden\n"); }
std::string NotFoundResponse() { return Response(404, "text/plain; charset=utf-8", "Not found\n"); }

std::string PageResponse(std::string_view html, const Identity& identity) {
    const std::string cookie = "Set-Cookie: " + identity.CookieName() + "=" + identity.token +
                               "; Path=/; HttpOnly; SameSite=Strict" + (identity.tls ? "; Secure" : "") + "\r\n";
    return Response(200, "text/html; charset=utf-8", html, cookie);
}

std::string HandshakeResponse(std::string_view key) {
    std::string out = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    out += "Sec-WebSocket-Accept: " + WebSocketAccept(key) + "\r\n";
    out += kCommonHeaders;
    out += "\r\n";
    return out;
}

std::string WebSocketAccept(std::string_view key) {
    const std::string text = std::string(key) + std::string(kWebSocketGuid);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    // Base64 makes 4 characters of every 3 bytes begun, plus the NUL that EVP_EncodeBlock writes
    // but does not count: SHA-1's 20 bytes give 28 characters.
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

}  // namespace host::web
