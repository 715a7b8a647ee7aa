// The telnet codec alone: what reaches the port and what goes on the wire for a given stream.
#include "host/lines/telnet.h"

#include <gtest/gtest.h>

#include "loopback.h"

namespace {

using rilo_test::Hex;

// Runs one codec between two strings: what it decodes for the port lands in toPort, what it puts
// on the wire, data and replies alike, in toNet. Both only grow, so a test clears toNet when it
// wants to look at later output alone. The two callbacks hold this object's address, so don't copy
// or move a Codec: the copy would go on writing into the strings of the first one.
struct Codec {
    std::string toPort, toNet;
    host::TelnetCodec codec{[this](const uint8_t* d, size_t n) { toPort.append(reinterpret_cast<const char*>(d), n); },
                            [this](const uint8_t* d, size_t n) { toNet.append(reinterpret_cast<const char*>(d), n); },
                            "ANSI"};
    void Receive(const std::string& s) { codec.Receive(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    void Send(const std::string& s) {
        for (char c : s) codec.Send(static_cast<uint8_t>(c));
    }
};

// A NUL as a string of its own. Inside a literal it would end the conversion to std::string, so
// "\xFF\xFB" + N is how the three bytes IAC WILL BINARY are built.
const std::string N(1, '\0');

TEST(TelnetCodec, StartOffersBinaryAndSuppressGoAhead) {
    Codec c;
    c.codec.Start();
    EXPECT_EQ(Hex(c.toNet), "FF FB 00 FF FD 00 FF FB 03 FF FD 03");
}

// WILL and WONT BINARY from the far end decide how its CR NUL is read: as two data bytes in
// binary, as a bare CR otherwise. The lone "\r" case shows that a CR ending a read is delivered at
// once, not held until the next byte tells what it was.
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
        {"binary on, then off again: CR NUL is a bare CR once more", "\xFF\xFB" + N + "\xFF\xFC" + N, "a\r" + N + "b",
         "a\rb"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Codec c;
        c.codec.Start();
        c.Receive(k.negotiation);
        c.Receive(k.stream);
        EXPECT_EQ(Hex(c.toPort), Hex(k.toPort));
    }
    // The CR has already gone to the port when the NUL opens the next read, so the codec must
    // remember it across calls to drop that NUL: "\r", then NUL and "k", give "\rk".
    Codec split;
    split.Receive("\r");
    split.Receive(N + "k");
    EXPECT_EQ(Hex(split.toPort), Hex("\rk"));
}

// DO and DONT BINARY from the far end govern this direction. IAC is doubled in both modes, but CR
// gains a NUL only outside binary.
TEST(TelnetCodec, SendPath) {
    Codec binary;
    binary.codec.Start();
    binary.Receive("\xFF\xFD" + N);  // DO BINARY
    ASSERT_TRUE(binary.codec.BinarySend());
    // Drops the offers made by Start, so that only the data is compared: three bytes in, 0D FF 00,
    // and four out, as the FF is doubled.
    binary.toNet.clear();
    binary.Send("\r\xFF" + N);
    EXPECT_EQ(Hex(binary.toNet), "0D FF FF 00");

    Codec refused;
    refused.codec.Start();
    refused.Receive("\xFF\xFE" + N);  // DONT BINARY
    EXPECT_FALSE(refused.codec.BinarySend());
    refused.toNet.clear();
    refused.Send("\r\xFF");
    EXPECT_EQ(Hex(refused.toNet), "0D 00 FF FF");

    Codec withdrawn;  // DO BINARY, then DONT: CR goes as CR NUL again
    withdrawn.codec.Start();
    withdrawn.Receive("\xFF\xFD" + N + "\xFF\xFE" + N);
    EXPECT_FALSE(withdrawn.codec.BinarySend());
    withdrawn.toNet.clear();
    withdrawn.Send("\r");
    EXPECT_EQ(Hex(withdrawn.toNet), "0D 00");
}

// Start is not called here, so whatever is in toNet is an answer. A terminal type SEND that comes
// before DO TTYPE gets none; the one after it gets "ANSI" (41 4E 53 49). The window goes as 00 50
// 00 19, which is 80 by 25. A repeated DO NAWS brings the size again but no second WILL, while a
// DONT between them makes the WILL due anew.
TEST(TelnetCodec, AnswersWithoutAnOfferOfItsOwn) {
    struct Case {
        const char* what;
        std::string stream, reply;
    } cases[] = {
        {"WILL SGA", "\xFF\xFB\x03", "FF FD 03"},
        {"WILL ECHO", "\xFF\xFB\x01", "FF FD 01"},
        {"DO ECHO: never a local echo", "\xFF\xFD\x01", "FF FC 01"},
        {"DO TTYPE, SEND before and after", "\xFF\xFA\x18\x01\xFF\xF0\xFF\xFD\x18\xFF\xFA\x18\x01\xFF\xF0",
         "FF FB 18 FF FA 18 00 41 4E 53 49 FF F0"},
        {"DO NAWS, DONT NAWS, DO NAWS", "\xFF\xFD\x1F\xFF\xFE\x1F\xFF\xFD\x1F",
         "FF FB 1F FF FA 1F 00 50 00 19 FF F0 FF FC 1F FF FB 1F FF FA 1F 00 50 00 19 FF F0"},
        {"DO NAWS twice", "\xFF\xFD\x1F\xFF\xFD\x1F", "FF FB 1F FF FA 1F 00 50 00 19 FF F0 FF FA 1F 00 50 00 19 FF F0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Codec c;
        c.Receive(k.stream);
        EXPECT_EQ(Hex(c.toNet), k.reply);
        EXPECT_EQ(c.toPort, "");
    }
    Codec split;  // the second DO NAWS, its IAC in one read and the rest in the next
    split.Receive("\xFF\xFD\x1F\xFF");
    // Takes away the first WILL and size, leaving the codec with a pending IAC that it must join
    // to the DO of the next read.
    split.toNet.clear();
    split.Receive("\xFD\x1F");
    EXPECT_EQ(Hex(split.toNet), "FF FA 1F 00 50 00 19 FF F0");
}

TEST(TelnetCodec, DropsASubnegotiationTooLongForTheBufferWhole) {
    // Far longer than libtelnet's buffer, with doubled IACs and CR NULs inside; each is fed in
    // pieces of several sizes. Nothing of it reaches the port, nothing is answered to it, and
    // what follows it is read as it should be.
    std::string body(1, '\x01');  // as TERMINAL-TYPE SEND begins
    // Position 0 and each multiple of 97 give a doubled IAC, other multiples of 89 a CR NUL, the
    // rest an "x". A doubled IAC must not be taken for the end of the subnegotiation.
    for (int i = 0; body.size() < 40000; ++i) body += i % 97 == 0 ? "\xFF\xFF" : i % 89 == 0 ? "\r" + N : "x";
    struct Case {
        const char* what;
        // toPort holds raw bytes, toNet the hex text to compare with.
        std::string stream, toPort, toNet;
    } cases[] = {
        {"ended by IAC SE",
         "a\xFF\xFA\x99" + body + "\xFF\xF0" +
             "b\xFF\xFA\x99zz\xFF\xF0"
             "c",
         "abc", ""},
        {"an agreed option's request is not answered",
         "\xFF\xFA\x18" + body +
             "\xFF\xF0"
             "d",
         "d", ""},
        {"cut short by a command, which is heeded",
         "\xFF\xFA\x99" + body +
             "\xFF\xFB\x01"
             "e",
         "e", "FF FD 01"},
    };
    for (const Case& k : cases) {
        // Pieces of one byte part every IAC from the byte after it; the last size feeds the stream
        // in a single call.
        for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, k.stream.size()}) {
            SCOPED_TRACE(std::string(k.what) + ", pieces of " + std::to_string(piece));
            Codec c;
            c.codec.Start();
            // With terminal type agreed, the second case shows that the request is dropped for its
            // length and not because the option was refused.
            c.Receive("\xFF\xFB" + N + "\xFF\xFD\x18");  // WILL BINARY, DO TERMINAL-TYPE
            c.toNet.clear();
            for (size_t i = 0; i < k.stream.size(); i += piece) c.Receive(k.stream.substr(i, piece));
            // The cut keeps a failure message short and hides no excess, since the expected texts
            // are far shorter than 32 bytes.
            EXPECT_EQ(Hex(c.toPort.substr(0, 32)), Hex(k.toPort));
            EXPECT_EQ(Hex(c.toNet.substr(0, 32)), k.toNet);
        }
    }
}

}  // namespace
