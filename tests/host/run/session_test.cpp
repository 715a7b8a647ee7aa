// The session's capture records the port the program opens, from its open: a program that
// refuses its command line ("1x") opens none, and nothing is captured.
#include "host/run/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/machine.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scratch_dir.h"

namespace {

// Pushes bytes into a scripted line in the second port slot, takes them out through the session's
// port and compares them with session.ans. The fixture powers the machine on with the session's
// ports and then arms the session; pc::NoteComOpened plays the program opening its port.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct SessionOnCom2 {
    rilo_test::ScratchDir dir;
    rilo_test::ScriptedLine* line;
    std::optional<host::Session> session;
    SessionOnCom2() {
        host::LineSet lines;
        auto scripted = std::make_unique<rilo_test::ScriptedLine>();
        // Kept before the move leaves scripted null, so the tests can still push bytes.
        line = scripted.get();
        lines.lines[1] = std::move(scripted);
        session.emplace(std::move(lines), "session.ans", 0, nullptr);
        pc::Config config;
        config.com = session->Ports();
        pc::PowerOn(config);
        session->Arm("RiloComm");
    }
    ~SessionOnCom2() {
        session.reset();
        pc::PowerOn(pc::Config{});
    }
};

TEST(Session, CapturesThePortTheProgramOpensFromItsOpen) {
    SessionOnCom2 s;
    s.line->Push("before ");
    ASSERT_TRUE(s.session->Ports()[1]->TakeByte());
    EXPECT_FALSE(std::filesystem::exists("session.ans"));  // no port opened yet
    pc::NoteComOpened(1);
    s.line->Push("after");
    uint8_t bytes[16];
    // The b already taken leaves 6 bytes of the first push and 5 of the second: 11, within the 16
    // asked for.
    const size_t n = s.session->Ports()[1]->TakeBytes(bytes, sizeof bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), "efore after");
    s.session->CloseLines();
    EXPECT_EQ(Read("session.ans"), "efore after");
}

TEST(Session, CapturesNothingForAProgramThatOpensNoPort) {
    SessionOnCom2 s;
    s.line->Push("text");
    // Drains the line through the port, so bytes did pass without an open.
    while (s.session->Ports()[1]->TakeByte()) {}
    s.session->CloseLines();
    EXPECT_FALSE(std::filesystem::exists("session.ans"));
}

}  // namespace
