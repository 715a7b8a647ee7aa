// A telnet line against Debian's own telnetd (inetutils-telnetd), run on the loopback connection
// as inetd would run it, with a script of ours in place of login: what the server makes of the
// terminal type and the window, and what it echoes.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "host/run/line_set.h"
#include "loopback.h"

namespace {

constexpr const char* kTelnetd = "/usr/sbin/telnetd";

// The session behind telnetd: says what it was given, then reads one line, answers it and stays.
// telnetd asks for the window only after the terminal type and sets it on the pty while the
// session starts, so the session waits a moment for it.
constexpr const char* kSession =
    "#!/bin/sh\n"
    "for i in 1 2 3 4 5 6 7 8 9 10; do [ \"$(stty size)\" = \"0 0\" ] || break; sleep 0.2; done\n"
    "echo \"TERM=$TERM SIZE=$(stty size)\"\n"
    "read -r line\n"
    "echo \"got:$line\"\n"
    "sleep 5\n";  // telnetd may drop what is still in the pty once its session has ended

struct Telnetd {
    rilo_test::LoopbackServer server;
    pid_t pid = -1;
    std::string script;

    // Accepts the line's connection and hands it to telnetd as its standard input and output.
    bool Serve() {
        if (!server.Accept()) return false;
        char dir[] = "/tmp/rilo-telnetd-XXXXXX";
        if (!mkdtemp(dir)) return false;
        script = std::string(dir) + "/session";
        std::ofstream(script) << kSession;
        chmod(script.c_str(), 0755);
        pid = fork();
        if (pid == 0) {
            const int peer = server.PeerFd();
            dup2(peer, 0);
            dup2(peer, 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execl(kTelnetd, "telnetd", "-h", "-E", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        server.Close();  // telnetd holds it now
        return pid > 0;
    }
    ~Telnetd() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!script.empty()) {
            unlink(script.c_str());
            rmdir(script.substr(0, script.rfind('/')).c_str());
        }
    }
};

// What the line delivers until `until` has come (or 15 s passed: telnetd, sh and stty may be
// slow to start on a loaded machine).
std::string ReadUntil(pc::SerialLine& line, const std::string& until) {
    std::string got;
    const auto done = [&] {
        while (auto b = line.TakeByte()) got += static_cast<char>(*b);
        return got.find(until) != std::string::npos || !line.Dcd();
    };
    for (int i = 0; i < 3 && !done(); ++i) rilo_test::PollUntil(line, done);
    return got;
}

TEST(Telnetd, SeesTheTerminalTypeAndTheWindowAndEchoesOnce) {
    if (access(kTelnetd, X_OK) != 0) GTEST_SKIP() << kTelnetd << " is not installed (inetutils-telnetd)";
    struct Case {
        const char* terminalType;
        const char* term;  // as telnetd sets it for the session
    } cases[] = {{host::kDefaultTerminalType, "ansi"}, {"VT100", "vt100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminalType);
        Telnetd telnetd;
        std::string error;
        auto line = host::OpenLine("telnet:" + telnetd.server.Address(), error, c.terminalType);
        ASSERT_TRUE(line) << error;
        ASSERT_TRUE(telnetd.Serve());
        const std::string hello = ReadUntil(*line, "\n");
        EXPECT_NE(hello.find(std::string("TERM=") + c.term + " SIZE=25 80\r\n"), std::string::npos) << hello;
        for (char k : std::string("abc\r")) line->SendByte(static_cast<uint8_t>(k));
        const std::string answer = ReadUntil(*line, "got:abc");
        // The server's echo, once (no local echo, none doubled), then the session's answer.
        EXPECT_EQ(rilo_test::Hex(answer.substr(0, answer.find("got:"))), rilo_test::Hex("abc\r\n")) << answer;
        EXPECT_NE(answer.find("got:abc"), std::string::npos) << answer;
    }
}

}  // namespace
