// The server on loopback, moved on by hand as the PC's loop moves it: a page that does not
// read is given the newest frame once it has taken the ones before, never a queue of them, and
// no more than one frame in each 15 ms.
#include "host/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/web/frame_codec.h"

namespace host::web {
namespace {

// A WebSocket client of a few lines, blocking, with a generous limit on every wait.
class Client {
public:
    explicit Client(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    bool Connected() const { return connected_; }
    void Write(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
    // Bytes that have come, waiting up to `ms` for the first.
    std::string Read(int ms = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return {};
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    // A text message, masked as a client must.
    void SendText(const std::string& text) {
        std::string frame = "\x81";
        if (text.size() < 126) {
            frame += static_cast<char>(0x80 | text.size());
        } else {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>(text.size() >> 8), frame += static_cast<char>(text.size() & 0xFF);
        }
        const char mask[4] = {1, 2, 3, 4};
        frame.append(mask, 4);
        for (size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
        Write(frame);
    }
    int fd() const { return fd_; }

private:
    int fd_;
    bool connected_ = false;
};

// Server messages out of the bytes read so far; unfinished ones wait in `buffer`.
std::vector<std::string> Messages(std::string& buffer) {
    std::vector<std::string> out;
    while (buffer.size() >= 2) {
        size_t length = static_cast<uint8_t>(buffer[1]) & 0x7F, at = 2;
        if (length == 126) {
            if (buffer.size() < 4) break;
            length = static_cast<uint8_t>(buffer[2]) << 8 | static_cast<uint8_t>(buffer[3]), at = 4;
        } else if (length == 127) {
            if (buffer.size() < 10) break;
            length = 0;
            for (int i = 2; i < 10; ++i) length = length << 8 | static_cast<uint8_t>(buffer[i]);
            at = 10;
        }
        if (buffer.size() < at + length) break;
        out.push_back(buffer.substr(at, length));
        buffer.erase(0, at + length);
    }
    return out;
}

struct ServerFixture : ::testing::Test {
    std::vector<std::string> received;
    int connects = 0;
    WebServer server{PageAssets{"<html>", "js", "css"},
                     {[this](std::string_view m) { received.emplace_back(m); }, [this] { ++connects; },
                      [] { return std::string(1, static_cast<char>(kSetupMessage)); }}};
    uint64_t now = 1'000'000;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Listen(ListenAddress{}, nullptr, error)) << error;
    }
    std::string Token() const { return server.Url().substr(server.Url().find("t=") + 2); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    // Moves the server on until `done` holds, as the PC's loop would, time passing by `stepUs`.
    template <typename Done>
    bool ServeUntil(Done done, uint64_t stepUs = 1000) {
        for (int i = 0; i < 5000; ++i) {
            server.Service(now);
            if (done()) return true;
            now += stepUs;
            usleep(200);
        }
        return false;
    }
    std::string Handshake(Client& client, const std::string& origin) {
        client.Write("GET /socket?t=" + Token() + " HTTP/1.1\r\nHost: " + Host() +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " + origin + "\r\n\r\n");
        std::string answer;
        ServeUntil([&] { return (answer += client.Read(1)).find("\r\n\r\n") != std::string::npos; });
        return answer;
    }
};

Frame Filled(char c, int number = 0) {
    Frame f;
    for (size_t i = 0; i < f.cells.size(); i += 2) f.cells[i] = static_cast<uint8_t>(c), f.cells[i + 1] = 0x07;
    const std::string n = std::to_string(number);  // every screen of a run its own
    for (size_t i = 0; i < n.size(); ++i) f.cells[i * 2] = static_cast<uint8_t>(n[i]);
    return f;
}

TEST_F(ServerFixture, ASlowPageGetsTheNewestFrameNotAQueue) {
    Client client(server.Port());
    ASSERT_TRUE(client.Connected());
    const std::string answer = Handshake(client, "http://" + Host());
    ASSERT_EQ(answer.rfind("HTTP/1.1 101 ", 0), 0u) << answer;
    EXPECT_EQ(connects, 1);
    // The page reads nothing while the host changes the whole screen 2,000 times.
    int i = 0;
    for (; i < 2000; ++i) {
        server.SetFrame(Filled(static_cast<char>('a' + i % 26), i), false);
        server.Service(now);
        now += kFrameGapUs;
    }
    const Frame last = Filled(static_cast<char>('a' + (i - 1) % 26), i - 1);
    // Now it reads: what it has at the end is the last screen, from far fewer frames than changes.
    std::string bytes;
    Frame page;
    int frames = 0;
    ASSERT_TRUE(ServeUntil([&] {
        bytes += client.Read(1);
        for (const std::string& m : Messages(bytes))
            if (m[0] == kFrameMessage) {
                ++frames;
                EXPECT_TRUE(DecodeFrame(m, page));
            }
        return frames > 0 && page == last;
    }));
    EXPECT_LT(frames, 400);
}

TEST_F(ServerFixture, NoMoreThanOneFrameInFifteenMilliseconds) {
    Client client(server.Port());
    Handshake(client, "http://" + Host());
    std::string bytes;
    int frames = 0;
    auto count = [&] {
        bytes += client.Read(20);
        for (const std::string& m : Messages(bytes)) frames += m[0] == kFrameMessage;
    };
    ASSERT_TRUE(ServeUntil([&] { return count(), frames == 1; }));  // the whole frame on connect
    const uint64_t start = now;
    for (int k = 0; k < 10; ++k) {  // ten changes within 10 ms
        server.SetFrame(Filled(static_cast<char>('0' + k)), false);
        server.Service(now += 1000);
        count();
    }
    EXPECT_LE(frames, 2);
    EXPECT_GE(server.NextDueUs(), start);
    now = start + 2 * kFrameGapUs;
    ASSERT_TRUE(ServeUntil([&] { return count(), frames >= 2; }));
}

TEST_F(ServerFixture, MessagesComeFromThePageThatHasTheSessionAndWithinTheLimit) {
    Client first(server.Port());
    Handshake(first, "http://" + Host());
    first.SendText("k0 KeyX x");
    ASSERT_TRUE(ServeUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "k0 KeyX x");
    Client second(server.Port());
    Handshake(second, "http://" + Host());
    std::string told;
    ASSERT_TRUE(ServeUntil([&] {
        told += first.Read(1);
        return told.find("taken over") != std::string::npos;
    }));
    first.SendText("k0 KeyY y");  // the page that lost the session is heard no more
    second.SendText(std::string(kMostMessageBytes + 1, 't'));  // too long: the socket is closed
    ServeUntil([&] { return !server.PageConnected(); });
    EXPECT_EQ(received.size(), 1u);
    EXPECT_FALSE(server.PageConnected());
}

TEST_F(ServerFixture, ThePageIsToldTheStatusAndEachBell) {
    Client client(server.Port());
    Handshake(client, "http://" + Host());
    server.SetStatus("COM1  carrier");
    server.Bell();
    server.Bell();
    std::string bytes;
    std::vector<std::string> got;
    ASSERT_TRUE(ServeUntil([&] {
        bytes += client.Read(1);
        for (const std::string& m : Messages(bytes)) got.push_back(m);
        return std::count_if(got.begin(), got.end(), [](const std::string& m) { return m[0] == kBellMessage; }) >= 1 &&
               std::count(got.begin(), got.end(), EncodeText(kStatusMessage, "COM1  carrier")) == 1;
    }));
}

TEST_F(ServerFixture, AForeignOriginGetsNothingOfTheScreen) {
    server.SetFrame(Filled('S'), false);
    Client client(server.Port());
    const std::string answer = Handshake(client, "http://evil.example");
    EXPECT_EQ(answer.rfind("HTTP/1.1 403 ", 0), 0u) << answer;
    EXPECT_EQ(answer.find("SSSS"), std::string::npos);
    EXPECT_EQ(connects, 0);
}

}  // namespace
}  // namespace host::web
