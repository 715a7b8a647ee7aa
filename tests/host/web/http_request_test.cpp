// A browser's request head read in pieces, and the heads refused before they are looked at.
#include "host/web/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace host::web {
namespace {

// Request heads are fed to an HttpRequestReader in slices, and what it parses or refuses is
// checked. ReadAll calls Feed until the state is no longer NeedMore and adds up the bytes each
// call reports as used. It moves on by the slice size and not by that count, so it relies on Feed
// taking a whole slice while it wants more. The reader keeps its state between calls, so each head
// gets a reader of its own.
HttpRequestReader::State ReadAll(HttpRequestReader& reader, const std::string& bytes, size_t piece,
                                 size_t* usedTotal = nullptr) {
    HttpRequestReader::State state = HttpRequestReader::State::NeedMore;
    size_t total = 0;
    for (size_t at = 0; at < bytes.size() && state == HttpRequestReader::State::NeedMore; at += piece) {
        size_t used = 0;
        state = reader.Feed(std::string_view(bytes).substr(at, piece), used);
        total += used;
    }
    if (usedTotal) *usedTotal = total;
    return state;
}

TEST(HttpRequest, AHeadInAnyPiecesReadsTheSame) {
    const std::string head =
        "GET /socket?t=abc&x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUpgrade:  websocket \r\n"
        "Cookie: a=1; rilo_8080=tok; b=2\r\n\r\nAFTER";
    // At 1 byte every CRLF is split between calls; at 4096 the whole text comes in one call, so
    // Feed itself must stop before the five bytes of AFTER.
    for (size_t piece : {1u, 3u, 17u, 4096u}) {
        HttpRequestReader reader;
        size_t used = 0;
        ASSERT_EQ(ReadAll(reader, head, piece, &used), HttpRequestReader::State::Done) << piece;
        EXPECT_EQ(used, head.size() - 5) << "the bytes after the head are not the head's";
        const HttpRequest& r = reader.Request();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.Path(), "/socket");
        EXPECT_EQ(r.Query("t"), "abc");
        EXPECT_EQ(r.Query("x"), "1");
        EXPECT_FALSE(r.Query("y"));
        EXPECT_EQ(r.Header("host"), "127.0.0.1:8080");
        EXPECT_EQ(r.Header("upgrade"), "websocket");  // names in lower case, values trimmed
        EXPECT_EQ(r.Cookie("rilo_8080"), "tok");
    }
}

TEST(HttpRequest, MalformedHeadsAreRefused) {
    const char* bad[] = {
        "GET / HTTP/1.1 extra\r\n\r\n",  // three blanks in the request line
        "GET /\r\n\r\n",  // no version
        "GET / HTTP/2.0\r\n\r\n",
        "GET http://x/ HTTP/1.1\r\n\r\n",  // not a path
        "G@T / HTTP/1.1\r\n\r\n",
        "GET /\x01 HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nNo colon here\r\n\r\n",
        "GET / HTTP/1.1\r\n folded: line\r\n\r\n",
        "GET / HTTP/1.1\r\nX: a\nY: b\r\n\r\n",  // a bare line feed inside a value
        "GET / HTTP/1.1\r\nX: caf\xc3\xa9\r\n\r\n",  // bytes above 7Eh
    };
    // Every head here ends in a blank line, so Bad comes from what it holds and not from its being
    // cut short.
    for (const char* head : bad) {
        HttpRequestReader reader;
        EXPECT_EQ(ReadAll(reader, head, 4096), HttpRequestReader::State::Bad) << head;
    }
}

TEST(HttpRequest, TheLimitsHold) {
    HttpRequestReader longHead;
    // No blank line ever comes, so the reader must give up by size while it is still reading.
    EXPECT_EQ(ReadAll(longHead, "GET / HTTP/1.1\r\nX: " + std::string(kMostRequestBytes, 'a'), 100),
              HttpRequestReader::State::Bad);
    std::string many = "GET / HTTP/1.1\r\n";
    // The <= makes kMostHeaders + 1 headers. Together they must stay within kMostRequestBytes, or
    // the size limit could give the same Bad and the count would go untested.
    for (size_t i = 0; i <= kMostHeaders; ++i) many += "X" + std::to_string(i) + ": 1\r\n";
    HttpRequestReader manyHeaders;
    EXPECT_EQ(ReadAll(manyHeaders, many + "\r\n", 4096), HttpRequestReader::State::Bad);
    HttpRequestReader justUnder;
    std::string fits = "GET / HTTP/1.1\r\nX: ";
    // 19 bytes so far and 4 for the ending leave kMostRequestBytes - 23 letters: the head is
    // exactly at the limit, which is still allowed.
    fits += std::string(kMostRequestBytes - fits.size() - 4, 'a') + "\r\n\r\n";
    EXPECT_EQ(ReadAll(justUnder, fits, 1000), HttpRequestReader::State::Done);
}

TEST(HttpRequest, AHeaderGivenTwiceHasNoValue) {
    HttpRequestReader reader;
    // Names match without regard to case, so this is one header twice. The head is still Done; the
    // lookup gives nothing instead of choosing between a and b.
    ASSERT_EQ(ReadAll(reader, "GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", 4096), HttpRequestReader::State::Done);
    EXPECT_FALSE(reader.Request().Header("host"));
}

}  // namespace
}  // namespace host::web
