// Who may see the screen: the token, the Host, the Origin, and what each request is given.
#include "host/web/web_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/web/web_address.h"

namespace host::web {
namespace {

// Hand-built requests are judged against one fixed server identity, and the answers, the token and
// the listening address are checked beside them. Request and Upgrade make a request that passes,
// and the cases then spoil one thing at a time, so a refusal points at one rule. The host, the
// origin and the cookie name rilo_8080 all carry port 8080 and have to change together. The
// token's last character matters too, as near misses are made by altering it.
const Identity kServer{"127.0.0.1:8080", "http://127.0.0.1:8080", "0123456789abcdef0123456789abcdef"};

// No HttpRequestReader runs here, so extra names must be given in lower case, as the reader would
// store them. Host goes in first, and the rebinding check below changes it as headers[0].
HttpRequest Request(std::string target, std::vector<std::pair<std::string, std::string>> extra = {}) {
    HttpRequest r{"GET", std::move(target), {{"host", kServer.host}}};
    for (auto& h : extra) r.headers.push_back(std::move(h));
    return r;
}

// The headers a browser sends to open a WebSocket, with only the origin left to vary. Connection
// holds a list, so the upgrade has to be found among its items and not by comparing the whole
// value.
std::vector<std::pair<std::string, std::string>> Upgrade(std::string origin = kServer.origin) {
    return {{"upgrade", "websocket"}, {"connection", "keep-alive, Upgrade"}, {"sec-websocket-version", "13"},
            {"sec-websocket-key", "dGhlIHNhbXBsZSBub25jZQ=="}, {"origin", std::move(origin)}};
}

TEST(WebRules, TokensAreRandomAndCompareWhole) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string token = NewToken();
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        // The set drops duplicates, so its size reaches 100 only if no token came twice.
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_TRUE(SameToken(kServer.token, kServer.token));
    EXPECT_FALSE(SameToken(kServer.token.substr(0, 31), kServer.token));
    EXPECT_FALSE(SameToken(kServer.token + "0", kServer.token));
    EXPECT_FALSE(SameToken("", ""));  // a server without a token serves nothing
    std::string last = kServer.token;
    // The token ends in f, so this copy differs in its last character alone: a comparison that
    // stops early would take it for equal.
    last.back() = 'e';
    EXPECT_FALSE(SameToken(last, kServer.token));
}

TEST(WebRules, EachRequestGetsWhatTheRulesAllow) {
    const std::string t = "?t=" + kServer.token;
    const std::string cookie = kServer.CookieName() + "=" + kServer.token;
    struct Case {
        const char* what;
        HttpRequest request;
        Resource expected;
    };
    // Both carry the right token and would get the page but for the one thing changed: the method
    // here, the missing Host below.
    HttpRequest post = Request("/" + t);
    post.method = "POST";
    HttpRequest noHost = Request("/" + t);
    noHost.headers.clear();
    // The token decides before the path does: /other is NotFound with it and Refused without, so a
    // stranger can't learn which paths exist. A right token is still not enough for a socket whose
    // origin differs, even in the scheme alone, or for a fetch the browser marks as coming from
    // another site. Browsers share cookies between the ports of a host, which is why the port is
    // part of the cookie's name.
    const Case cases[] = {
        {"the page with its token", Request("/" + t), Resource::Page},
        {"the page by its cookie (a reload)", Request("/", {{"cookie", "x=1; " + cookie}}), Resource::Page},
        {"the script by the cookie", Request("/rilo.js", {{"cookie", cookie}}), Resource::Script},
        {"the style", Request("/rilo.css" + t), Resource::Style},
        {"the socket", Request("/socket" + t, Upgrade()), Resource::Socket},
        {"an unknown path, token right", Request("/other" + t), Resource::NotFound},
        {"no token", Request("/"), Resource::Refused},
        {"a wrong token", Request("/?t=0123456789abcdef0123456789abcdee"), Resource::Refused},
        {"another port's cookie", Request("/", {{"cookie", "rilo_8081=" + kServer.token}}), Resource::Refused},
        {"an unknown path, no token", Request("/other"), Resource::Refused},
        {"not a GET", post, Resource::Refused},
        {"no Host", noHost, Resource::Refused},
        {"a socket from another origin", Request("/socket" + t, Upgrade("http://evil.example")), Resource::Refused},
        {"a socket from the page over https", Request("/socket" + t, Upgrade("https://127.0.0.1:8080")),
         Resource::Refused},
        {"a socket without the upgrade", Request("/socket" + t), Resource::Refused},
        {"a page fetched by another site", Request("/" + t, {{"sec-fetch-site", "cross-site"}}), Resource::Refused},
        {"the script from another site", Request("/rilo.js" + t, {{"sec-fetch-site", "same-site"}}),
         Resource::Refused},
        {"the page typed into the address bar", Request("/" + t, {{"sec-fetch-site", "none"}}), Resource::Page},
    };
    for (const Case& c : cases) EXPECT_EQ(Judge(c.request, kServer), c.expected) << c.what;
    // Here the token is right and only the Host is foreign, as when another name is made to
    // resolve to this address.
    HttpRequest rebinding = Request("/" + t);
    rebinding.headers[0].second = "rebind.example:8080";
    EXPECT_EQ(Judge(rebinding, kServer), Resource::Refused);
}

TEST(WebRules, AnswersCarryThePoliciesAndNothingElseOfTheSession) {
    for (const std::string& answer :
         {RefusedResponse(), NotFoundResponse(), PageResponse("<html>", kServer), HandshakeResponse("x")}) {
        EXPECT_NE(answer.find("Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\r\n"),
                  std::string::npos);
        EXPECT_NE(answer.find("Referrer-Policy: no-referrer\r\n"), std::string::npos);
        EXPECT_NE(answer.find("Cache-Control: no-store\r\n"), std::string::npos);
    }
    // rfind with position 0 looks only at the start, so this is a prefix test.
    EXPECT_EQ(RefusedResponse().rfind("HTTP/1.1 403 ", 0), 0u);
    EXPECT_EQ(RefusedResponse().find(kServer.token), std::string::npos);
    const std::string page = PageResponse("<html>", kServer);
    // This cookie is what lets a reload, or the script and style, through without t in the
    // address. HttpOnly keeps it from the page's scripts, and SameSite=Strict from requests that
    // other sites start.
    EXPECT_NE(page.find("Set-Cookie: rilo_8080=" + kServer.token + "; Path=/; HttpOnly; SameSite=Strict\r\n"),
              std::string::npos);
}

// The browser works out the same value from the key it sent and drops the connection if the answer
// differs.
TEST(WebRules, TheHandshakeAcceptsAsTheProtocolSays) {
    // The example of the WebSocket protocol's own definition.
    EXPECT_EQ(WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebAddress, SettingsNameWhereToListen) {
    struct Case {
        const char* setting;
        std::optional<ListenAddress> expected;
    };
    // Port 0 leaves the choice of a free port to the system. An IPv6 address needs brackets to
    // keep its colons apart from the port's, and they are gone from the parsed address. 65536 is
    // one more than a port can hold.
    const Case cases[] = {
        {"web", ListenAddress{"127.0.0.1", 0}},
        {"web:8080", ListenAddress{"127.0.0.1", 8080}},
        {"web:0", ListenAddress{"127.0.0.1", 0}},
        {"web:192.168.1.5:443", ListenAddress{"192.168.1.5", 443}},
        {"web:[::1]:8080", ListenAddress{"::1", 8080}},
        {"web:65536", std::nullopt},
        {"web:", std::nullopt},
        {"web:80x", std::nullopt},
        {"web:localhost:8080", std::nullopt},  // a name would be looked up: numeric addresses only
        {"webby", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ParseListenAddress(c.setting, error), c.expected) << c.setting;
        // A refused setting must also leave a message to show.
        if (!c.expected) {
            EXPECT_FALSE(error.empty()) << c.setting;
        }
    }
    EXPECT_TRUE(IsLoopback("127.0.0.1"));
    EXPECT_TRUE(IsLoopback("127.3.2.1"));
    EXPECT_TRUE(IsLoopback("::1"));
    EXPECT_FALSE(IsLoopback("128.0.0.1"));
    EXPECT_FALSE(IsLoopback("0.0.0.0"));
    EXPECT_FALSE(IsLoopback("::"));
    EXPECT_EQ(HostHeaderValue("::1", 80), "[::1]:80");
}

}  // namespace
}  // namespace host::web
