// The capture of a session: what the port takes off its line, appended to a file byte for byte.
#include "host/lines/capture.h"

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

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.removeIt) {
            ASSERT_EQ(mkdir(c.folder.c_str(), 0755), 0);
        }
        ASSERT_EQ(chdir(c.folder.c_str()), 0);
        if (c.removeIt) {
            ASSERT_EQ(rmdir(c.folder.c_str()), 0);
        }
        const std::string said = ToggleCapture(&line);
        EXPECT_NE(said.find("capture-"), std::string::npos) << said;
        EXPECT_TRUE(said.find(std::strerror(ENOENT)) != std::string::npos ||
                    said.find(std::strerror(EACCES)) != std::string::npos)
            << said;
        EXPECT_EQ(line.Path(), "");
    }

    ASSERT_EQ(chdir(started), 0);
}

// A planted link never takes the capture's bytes: Alt-C's name is made new or the next one is
// taken, and a path the user gave is not followed through its last name.
TEST_F(CaptureTest, ALinkAtTheNameIsNeverFollowed) {
    FakeLine fake;
    const std::string victim = folder + "/victim", name = folder + "/capture-1.ans";
    std::ofstream(victim) << "mine";
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), (folder + "/capture-1-2.ans").c_str()), 0);
    std::ofstream(folder + "/capture-1-3.ans") << "an earlier capture";
    CapturingLine line(fake);
    std::string error;
    ASSERT_TRUE(line.StartNew(name, error)) << error;
    EXPECT_EQ(line.Path(), folder + "/capture-1-4.ans");
    fake.bytes = {'h', 'o', 's', 't'};
    uint8_t block[8];
    line.TakeBytes(block, sizeof block);
    line.Stop();
    EXPECT_EQ(Slurp(folder + "/capture-1-4.ans"), "host");
    EXPECT_EQ(Slurp(folder + "/capture-1-3.ans"), "an earlier capture");
    EXPECT_FALSE(line.Start(name, error));  // RILO_CAPTURE's path: no link followed
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(Slurp(victim), "mine");
}

// A write that fails ends the capture and says why, naming the file.
TEST_F(CaptureTest, AFailedWriteEndsTheCaptureAndSaysWhy) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    FakeLine fake;
    CapturingLine line(fake);
    std::string error;
    ASSERT_TRUE(line.Start("/dev/full", error)) << error;
    for (int i = 0; i < 5000; ++i) fake.bytes.push_back('x');  // more than one write's worth
    uint8_t block[5000];
    EXPECT_EQ(line.TakeBytes(block, sizeof block), sizeof block);  // the port still gets every byte
    line.Poll();
    EXPECT_EQ(line.Path(), "");
    EXPECT_EQ(line.Failure(), "/dev/full: No space left on device");
    line.Stop();  // and nothing more to do
    EXPECT_EQ(line.Failure(), "/dev/full: No space left on device");
}

// A carrier lost between two looks at the status is still counted.
TEST(CaptureCarrier, EveryLossIsCounted) {
    struct DroppingLine : FakeLine {
        bool carrier = true;
        bool Dcd() const override { return carrier; }
        bool Poll() override {
            carrier = false;  // the far end said goodbye and went within one pass
            return true;
        }
    } far;
    CapturingLine line(far);
    EXPECT_EQ(line.CarrierLosses(), 0u);
    line.Poll();
    EXPECT_EQ(line.CarrierLosses(), 1u);
    line.Poll();
    EXPECT_EQ(line.CarrierLosses(), 1u);
}

TEST(CaptureName, IsTheLocalDateAndTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(CaptureFileName(1'797'763'696), "capture-20261220-104816.ans");
}

}  // namespace
}  // namespace host
