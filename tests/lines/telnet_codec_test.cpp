// The telnet codec alone: what reaches the port and what goes on the wire for a given stream.
#include "host/line_telnet.h"

#include <gtest/gtest.h>

#include "loopback.h"

namespace {

using rilo_test::Hex;

// Drives the telnet codec with neither port nor network: its two callbacks append to strings, one
// for bytes bound for the port and one for bytes bound for the wire. Receive feeds in network
// bytes and Send feeds in port bytes one at a time. Negotiation and sent data share the wire
// string, so the send tests empty it before they send.
struct Codec {
    std::string toPort, toNet;
    host::TelnetCodec codec{[this](const uint8_t* d, size_t n) { toPort.append(reinterpret_cast<const char*>(d), n); },
                            [this](const uint8_t* d, size_t n) { toNet.append(reinterpret_cast<const char*>(d), n); }};
    void Receive(const std::string& s) { codec.Receive(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    void Send(const std::string& s) {
        for (char c : s) codec.Send(static_cast<uint8_t>(c));
    }
};

// One NUL as a string, joined on with + because a NUL inside a plain literal would end the text
// there.
const std::string N(1, '\0');

TEST(TelnetCodec, StartOffersBinaryAndSuppressGoAhead) {
    Codec c;
    c.codec.Start();
    EXPECT_EQ(Hex(c.toNet), "FF FB 00 FF FD 00 FF FB 03 FF FD 03");
}

TEST(TelnetCodec, ReceivePath) {
    struct Case {
        const char* what;
        std::string negotiation, stream, toPort;
    } cases[] = {
        {"binary: CR NUL is data", "\xFF\xFB" + N, "a\r" + N + "\xFF\xFF", "a\r" + N + "\xFF"},
        {"not binary: CR NUL is a bare CR", "", "a\r" + N + "b\r\n", "a\rb\r\n"},
        {"not binary: CR NUL split over reads", "", "\r", "\r"},
        {"commands vanish", "\xFF\xFB" + N, "x\xFF\xF1y\xFF\xF9z", "xyz"},
        {"refused option's subnegotiation vanishes", "", "p\xFF\xFA\x18\x01\xFF\xF0q", "pq"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Codec c;
        c.codec.Start();
        c.Receive(k.negotiation);
        c.Receive(k.stream);
        EXPECT_EQ(Hex(c.toPort), Hex(k.toPort));
    }
    // The CR is delivered at once, so the codec must remember it between calls to drop the NUL
    // that opens the next read.
    Codec split;
    split.Receive("\r");
    split.Receive(N + "k");
    EXPECT_EQ(Hex(split.toPort), Hex("\rk"));
}

TEST(TelnetCodec, SendPath) {
    Codec binary;
    binary.codec.Start();
    binary.Receive("\xFF\xFD" + N);  // DO BINARY
    ASSERT_TRUE(binary.codec.BinarySend());
    binary.toNet.clear();
    binary.Send("\r\xFF" + N);
    EXPECT_EQ(Hex(binary.toNet), "0D FF FF 00");

    Codec refused;
    refused.codec.Start();
    refused.Receive("\xFF\xFE" + N);  // DONT BINARY
    EXPECT_FALSE(refused.codec.BinarySend());
    refused.toNet.clear();
    // Without binary a bare CR gains a NUL, while FF is doubled in either mode.
    refused.Send("\r\xFF");
    EXPECT_EQ(Hex(refused.toNet), "0D 00 FF FF");
}

TEST(TelnetCodec, RefusesOptionsItDoesNotKnow) {
    Codec c;
    // DO is refused with WONT (FC) and WILL with DONT (FE).
    c.Receive("\xFF\xFD\x18\xFF\xFB\x01");  // DO TERMINAL-TYPE, WILL ECHO
    EXPECT_EQ(Hex(c.toNet), "FF FC 18 FF FE 01");
    EXPECT_EQ(c.toPort, "");
}

}  // namespace
