// The capture of a session: what the port takes off its line, appended to a file byte for byte.
#include "host/line_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <deque>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// A line that has `bytes` for the port and counts what is sent to it.
struct FakeLine : pc::SerialLine {
    std::deque<uint8_t> bytes;
    std::string sent;
    bool Poll() override { return false; }
    std::optional<uint8_t> TakeByte() override {
        if (bytes.empty()) return std::nullopt;
        const uint8_t b = bytes.front();
        bytes.pop_front();
        return b;
    }
    bool ByteAvailable() const override { return !bytes.empty(); }
    void SendByte(uint8_t byte) override { sent += static_cast<char>(byte); }
    bool Dcd() const override { return true; }
    std::string Describe() const override { return "fake:line"; }
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct CaptureTest : testing::Test {
    std::string folder;
    void SetUp() override {
        char name[] = "/tmp/rilo-capture.XXXXXX";
        folder = mkdtemp(name);
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
};

TEST_F(CaptureTest, TheFileHoldsWhatThePortTookByteForByteAndNothingElse) {
    FakeLine fake;
    FakeLine* far = &fake;
    // Every byte value, the telnet IAC and DOS's end-of-file among them.
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) far->bytes.push_back(static_cast<uint8_t>(b));
    const std::string path = folder + "/session.ans";
    {
        std::ofstream(path, std::ios::binary) << "kept";  // a capture appends
    }
    CapturingLine line(fake);
    std::string error;
    uint8_t block[300];
    line.TakeBytes(block, 10);  // before the capture: not in it
    ASSERT_TRUE(line.Start(path, error)) << error;
    EXPECT_EQ(line.Path(), path);
    std::string expected = "kept";
    for (int i = 0; i < 200; ++i) expected += static_cast<char>(*line.TakeByte());
    const size_t n = line.TakeBytes(block, sizeof block);
    expected.append(reinterpret_cast<const char*>(block), n);
    line.SendByte('k');  // what the user types is not the host's
    EXPECT_EQ(far->sent, "k");
    line.Poll();
    EXPECT_EQ(Slurp(path), expected);  // on the disk at the next pass, not only at the end
    line.Stop();
    EXPECT_EQ(line.Path(), "");
    line.TakeBytes(block, 5);  // after it stopped: not in it
    EXPECT_EQ(Slurp(path), expected);
    EXPECT_FALSE(line.Start(folder + "/no/such/folder.ans", error));
    EXPECT_NE(error.find("no/such/folder.ans"), std::string::npos);
}

// Alt-C where no file can be made says so, with the file and the reason, and captures nothing.
TEST_F(CaptureTest, AltCWhereNoFileCanBeMadeSaysWhy) {
    struct Case {
        const char* what;
        std::string folder;
        bool removeIt;
    } cases[] = {
        {"the folder has been removed", folder + "/gone", true},
        {"a folder where nobody can make a file, root included", "/proc", false},
    };
    char started[4096];
    ASSERT_TRUE(getcwd(started, sizeof started));
    FakeLine fake;
    CapturingLine line(fake);
    SetSessionCapture(&line);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.removeIt) {
            ASSERT_EQ(mkdir(c.folder.c_str(), 0755), 0);
        }
        ASSERT_EQ(chdir(c.folder.c_str()), 0);
        if (c.removeIt) {
            ASSERT_EQ(rmdir(c.folder.c_str()), 0);
        }
        const std::string said = ToggleSessionCapture();
        EXPECT_NE(said.find("capture-"), std::string::npos) << said;
        EXPECT_TRUE(said.find(std::strerror(ENOENT)) != std::string::npos ||
                    said.find(std::strerror(EACCES)) != std::string::npos)
            << said;
        EXPECT_EQ(line.Path(), "");
    }
    SetSessionCapture(nullptr);
    ASSERT_EQ(chdir(started), 0);
}

TEST(CaptureName, IsTheLocalDateAndTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(CaptureFileName(1'797'763'696), "capture-20261220-104816.ans");
}

}  // namespace
}  // namespace host
