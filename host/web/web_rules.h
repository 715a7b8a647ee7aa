// Who may see the screen: the rules every request to the web view is held to, and the answers
// it gets. A request that breaks one is refused (403) and learns nothing of the session.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "host/web/http_request.h"

namespace host::web {

// 128 random bits, as 32 hexadecimal digits, from getrandom; empty if the kernel gave none.
std::string NewToken();
// Compares in time that does not depend on where the two differ.
bool SameToken(std::string_view given, std::string_view token);

// What one server is: the Host its requests must name, the Origin its page has, its token.
struct Identity {
    std::string host;  // "127.0.0.1:8080"
    std::string origin;  // "http://127.0.0.1:8080"
    std::string token;
    bool tls = false;
    // The cookie that carries the token across a reload, once the address bar no longer shows it;
    // named with the port, since a browser sends cookies to every port of a host.
    std::string CookieName() const;
};

enum class Resource { Page, Script, Style, Socket, Refused, NotFound };
const char* ResourcePath(Resource resource);  // "/", "/rilo.js", ...

// What `request` may have.
Resource Judge(const HttpRequest& request, const Identity& identity);

// The whole answer for a resource (the WebSocket's is HandshakeResponse): status line, the
// headers every answer carries, the body.
std::string Response(int status, std::string_view contentType, std::string_view body, std::string_view extraHeaders = {});
std::string RefusedResponse();
std::string NotFoundResponse();
// The page's answer sets the token's cookie.
std::string PageResponse(std::string_view html, const Identity& identity);
// The 101 answer to a WebSocket handshake with key `key`.
std::string HandshakeResponse(std::string_view key);
// Sec-WebSocket-Accept for `key`: base64 of the SHA-1 of the key and the protocol's own GUID.
std::string WebSocketAccept(std::string_view key);

}  // namespace host::web
