// exec: lines on a pseudo-terminal, and a pseudo-terminal standing in for a serial device.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/lines/exec.h"
#include "host/lines/read_ahead.h"
#include "host/lines/serial_device.h"
#include "host/run/line_set.h"
#include "loopback.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/uart8250.h"
#include "serial/uart/uart_link.h"

namespace {

using rilo_test::AllByteValues;
using rilo_test::Open;
using rilo_test::PollUntil;
using rilo_test::TakeBytes;

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

TEST(ExecLine, RawPtyPassesEveryByteValueBothWays) {
    auto line = Open("exec:cat");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->Dcd());
    const std::string all = AllByteValues();
    for (char c : all) line->SendByte(static_cast<uint8_t>(c));
    EXPECT_EQ(rilo_test::Hex(TakeBytes(*line, all.size())), rilo_test::Hex(all));  // once: no echo, no CR/LF games
    EXPECT_FALSE(line->TakeByte());
}

// Far more than the pty, the line's read-ahead and its own buffer hold at once, taken slowly
// enough that each of them fills: every byte comes, in order, and then the end.
TEST(ExecLine, ABurstLargerThanEveryBufferArrivesWholeThenTheEnd) {
    auto line = Open("exec:seq 1 150000");
    ASSERT_TRUE(line);
    std::string expected;
    for (int i = 1; i <= 150000; ++i) expected += std::to_string(i) + "\n";
    std::string got;
    for (int pause = 0; pause < 3; ++pause) {
        usleep(100'000);
        got += TakeBytes(*line, 100'000);
    }
    got += TakeBytes(*line, expected.size() - got.size());
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(PollUntil(*line, [&] { return !line->Dcd(); }));
    EXPECT_FALSE(line->TakeByte());
}

// A PC that keeps up with a flood gets a deeper read-ahead, to ride out the pty's pauses; one that
// takes its bytes at a line's pace does not, and holds the far end back as soon as before.
TEST(ExecLine, AReaderThatKeepsUpWithAFloodIsGivenADeeperReadAhead) {
    pc::clock::UseVirtual(true);
    for (const bool keepsUp : {true, false}) {
        auto line = Open("exec:head -c 400000 /dev/zero; exec sleep 10");
        ASSERT_TRUE(line);
        for (size_t taken = 0; taken < 300'000; taken += 4096) {
            ASSERT_EQ(TakeBytes(*line, 4096).size(), 4096u);
            if (!keepsUp) pc::clock::AdvanceBy(100'000);  // 40 KB/s: faster than any serial line
        }
        const int depth = fcntl(line->Fd(), F_GETPIPE_SZ);
        if (keepsUp)
            EXPECT_GE(depth, 1024 * 1024);
        else
            EXPECT_LE(depth, 64 * 1024);
    }
    pc::clock::UseVirtual(false);
}

TEST(ExecLine, ProgramEndingDropsCarrierAndIsReaped) {
    auto line = Open("exec:printf 'HOST>'");
    ASSERT_TRUE(line);
    const pid_t pid = static_cast<host::ExecLine&>(*line).Pid();
    EXPECT_EQ(TakeBytes(*line, 5), "HOST>");
    EXPECT_TRUE(PollUntil(*line, [&] { return !line->Dcd(); }));
    EXPECT_FALSE(Alive(pid));  // reaped, not left a zombie
}

TEST(ExecLine, DroppingDtrOrClosingEndsTheProgram) {
    for (bool byDtr : {true, false}) {
        SCOPED_TRACE(byDtr);
        auto line = Open("exec:sleep 100");
        ASSERT_TRUE(line);
        const pid_t pid = static_cast<host::ExecLine&>(*line).Pid();
        EXPECT_TRUE(Alive(pid));
        if (byDtr) {
            line->SetModemControl(false, false);
            EXPECT_FALSE(line->Dcd());
        } else {
            line.reset();
        }
        EXPECT_FALSE(Alive(pid));
    }
}

// Stopped at once, as a line that hangs up stops it: what the source held by then is still in
// the pipe, then its end. Done again and again, as the thread may or may not have run by the stop.
TEST(ReadAhead, WhatTheSourceHeldAtTheStopIsInThePipeThenTheEnd) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        int source[2];
        ASSERT_EQ(pipe2(source, O_NONBLOCK | O_CLOEXEC), 0);
        ASSERT_EQ(write(source[1], "last words", 10), 10);
        host::ReadAhead readAhead;
        ASSERT_TRUE(readAhead.Start(source[0]));
        readAhead.Stop();
        std::string got;
        char buf[64];
        ssize_t n;
        while ((n = read(readAhead.Fd(), buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        EXPECT_EQ(n, 0) << "the end after the bytes";
        EXPECT_EQ(got, "last words");
        close(source[0]);
        close(source[1]);
    }
}

// A hang-up closes the pty first, as a modem's does: a host that ignores SIGHUP still reads the
// end of its input and finishes in its own time, before anything harder is tried.
TEST(ExecLine, AHangUpLetsTheHostReadTheEnd) {
    for (bool byDtr : {true, false}) {
        SCOPED_TRACE(byDtr ? "DTR dropped" : "the line closed, as at a break");
        char dir[] = "/tmp/rilo-exec-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        const std::string said = std::string(dir) + "/said";
        auto line = Open("exec:trap '' HUP; echo ready; read line; echo end >" + said);
        ASSERT_TRUE(line);
        EXPECT_EQ(TakeBytes(*line, 6), "ready\n");
        if (byDtr)
            line->SetModemControl(false, false);
        else
            line.reset();
        line.reset();  // the program is reaped by now
        std::string got;
        if (FILE* f = fopen(said.c_str(), "r")) {
            char buf[16] = {};
            got = fgets(buf, sizeof buf, f) ? buf : "";
            fclose(f);
        }
        EXPECT_EQ(got, "end\n");
        unlink(said.c_str());
        rmdir(dir);
    }
}

// The far side of a pty plays the modem; the line opens the pty's device as a serial port.
struct PtyModem {
    int master = -1;
    std::string device;
    PtyModem() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        device = ptsname(master);
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~PtyModem() { close(master); }
    std::string Receive(size_t count) {
        std::string got;
        for (int tries = 0; tries < 500 && got.size() < count; ++tries) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) != 1) continue;
            char buf[512];
            const ssize_t n = read(master, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
};

// Nothing tells of a change on the modem lines but a look: an idle PC still looks every 50 ms,
// where an exec: or network line lets it sleep until a descriptor wakes it.
TEST(SerialDeviceLine, AnIdlePcStillLooksAtTheModemLines) {
    pc::clock::UseVirtual(true);
    pc::clock::AdvanceTo(1'000'000);
    PtyModem modem;
    auto line = Open(modem.device);
    ASSERT_TRUE(line);
    line->Poll();
    EXPECT_EQ(line->NextDueUs(), 1'050'000u);
    pc::clock::AdvanceBy(50'000);
    line->Poll();
    EXPECT_EQ(line->NextDueUs(), 1'100'000u);
    EXPECT_EQ(Open("exec:sleep 1")->NextDueUs(), UINT64_MAX);
    pc::clock::UseVirtual(false);
}

TEST(SerialDeviceLine, BytesCrossAPtyBothWays) {
    for (const char* prefix : {"", "serial:"}) {
        SCOPED_TRACE(prefix);
        PtyModem modem;
        auto line = Open(prefix + modem.device);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->Dcd() && line->Cts());  // a pty has no modem lines: they count as up
        const std::string all = AllByteValues();
        ASSERT_EQ(write(modem.master, all.data(), all.size()), 256);
        EXPECT_EQ(rilo_test::Hex(TakeBytes(*line, all.size())), rilo_test::Hex(all));
        for (char c : all) line->SendByte(static_cast<uint8_t>(c));
        EXPECT_EQ(rilo_test::Hex(modem.Receive(all.size())), rilo_test::Hex(all));
    }
}

TEST(SerialDeviceLine, FormatBecomesSpeedAndFraming) {
    struct Case {
        pc::LineFormat format;
        speed_t speed;
        tcflag_t size, parity;
        bool twoStops;
    } cases[] = {
        {{57600, 8, 'N', 1}, B57600, CS8, 0, false},
        {{2400, 7, 'E', 1}, B2400, CS7, PARENB, false},
        {{110, 8, 'O', 2}, B110, CS8, PARENB | PARODD, true},
        {{28800, 5, 'S', 1}, B19200, CS5, PARENB | CMSPAR, false},  // 115200 / 4: the device has none
        {{16457, 6, 'M', 1}, B19200, CS6, PARENB | CMSPAR | PARODD, false},  // 115200 / 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.bitsPerSecond);
        termios t{};
        host::ApplyFormat(t, c.format);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_TRUE(t.c_cflag & CLOCAL);
    }
    // A pty keeps the speed it is given (its driver forces 8 bits, no parity).
    PtyModem modem;
    auto line = Open(modem.device);
    ASSERT_TRUE(line);
    line->SetFormat({2400, 7, 'E', 1});
    const int slave = open(modem.device.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    close(slave);
}

// A line that names its rate keeps the device there whatever the program asks (a FOSSIL call
// that asks 600 bit/s for 57600); the framing still follows the program.
TEST(SerialDeviceLine, ARateNamedInTheSettingStaysWhateverTheProgramAsks) {
    struct Case {
        const char* prefix;
        const char* rate;  // after the device's path
        speed_t atOpen, afterAsking600;  // 0: refused
    } cases[] = {
        {"serial:", ":57600", B57600, B57600},
        {"", ":57600", B57600, B57600},
        {"serial:", ":1200", B1200, B1200},
        {"serial:", "", B9600, B600},  // no rate named: the program's
        {"serial:", ":12345", 0, 0},
        {"serial:", ":", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + "PTY" + c.rate);
        PtyModem modem;
        std::string error;
        auto line = host::OpenLine(c.prefix + modem.device + c.rate, error);
        if (!c.atOpen) {
            EXPECT_FALSE(line);
            EXPECT_NE(error.find("is not a rate a serial device runs at"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(line) << error;
        const int slave = open(modem.device.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.atOpen);
        line->SetFormat({600, 8, 'N', 1});
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.afterAsking600);
        close(slave);
    }
}

// A device left with flow control of its own (by stty or another program) would hold the line
// or put XOFF into its stream: raw means none of it.
TEST(SerialDeviceLine, FlowControlFoundOnTheDeviceIsCleared) {
    struct Case {
        const char* what;
        tcflag_t iflag, cflag;
    } cases[] = {
        {"RTS/CTS", 0, CRTSCTS},
        {"XOFF sent by the kernel", IXOFF, 0},
        {"XON/XOFF obeyed, any byte restarts", IXON | IXANY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtyModem modem;
        const int slave = open(modem.device.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slave, &t);
        t.c_iflag |= c.iflag;
        t.c_cflag |= c.cflag;
        tcsetattr(slave, TCSANOW, &t);
        tcgetattr(slave, &t);
        ASSERT_TRUE((t.c_iflag & c.iflag) == c.iflag && (t.c_cflag & c.cflag) == c.cflag) << "the pty keeps the flag";
        auto line = Open(modem.device);
        ASSERT_TRUE(line);
        tcgetattr(slave, &t);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        close(slave);
    }
}

// A pty has no modem lines: these tests give the line a device's through its ioctl seam.
struct FakeModemLines {
    static inline int bits = 0, sets = 0;
    static int Call(int, unsigned long request, int* arg) {
        if (request == TIOCMGET) *arg = bits;
        if (request == TIOCMBIS) bits |= *arg, ++sets;
        if (request == TIOCMBIC) bits &= ~*arg, ++sets;
        return 0;
    }
    explicit FakeModemLines(int found) {
        bits = found;
        sets = 0;
        host::SetModemLinesIoctl(Call);
    }
    ~FakeModemLines() { host::SetModemLinesIoctl(nullptr); }
};

TEST(SerialDeviceLine, DtrAndRtsAreGivenBackAsFound) {
    for (int found : {TIOCM_DTR | TIOCM_RTS, TIOCM_DTR, TIOCM_RTS, 0}) {
        for (bool raise : {false, true}) {
            SCOPED_TRACE(std::to_string(found) + (raise ? ", the program raises both" : ", drops both"));
            PtyModem modem;
            FakeModemLines lines(found | TIOCM_CTS);
            auto line = Open(modem.device);
            ASSERT_TRUE(line);
            line->SetModemControl(raise, raise);
            EXPECT_EQ(FakeModemLines::bits & (TIOCM_DTR | TIOCM_RTS), raise ? TIOCM_DTR | TIOCM_RTS : 0);
            line.reset();
            EXPECT_EQ(FakeModemLines::bits & (TIOCM_DTR | TIOCM_RTS), found);
            EXPECT_TRUE(FakeModemLines::bits & TIOCM_CTS);
        }
    }
    PtyModem modem;  // lines the program never moved are not touched at all
    FakeModemLines lines(TIOCM_DTR);
    Open(modem.device).reset();
    EXPECT_EQ(FakeModemLines::sets, 0);
}

TEST(SerialDeviceLine, TheDevicesModemLinesComeBack) {
    struct Case {
        int bits;
        bool cts, dsr, dcd, ri;
    } cases[] = {
        {0, false, false, false, false},
        {TIOCM_CTS, true, false, false, false},
        {TIOCM_DSR, false, true, false, false},
        {TIOCM_CAR, false, false, true, false},
        {TIOCM_RNG, false, false, false, true},
        {TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        PtyModem modem;
        FakeModemLines lines(c.bits);
        auto line = Open(modem.device);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->Cts(), c.cts);
        EXPECT_EQ(line->Dsr(), c.dsr);
        EXPECT_EQ(line->Dcd(), c.dcd);
        EXPECT_EQ(line->Ri(), c.ri);
    }
}

// The device as the line finds it: cooked, echoing, at another speed, as a port left by a getty
// or a shell is. The test keeps the pty's device open, as another user of the port would.
struct CookedPort : PtyModem {
    int slave = -1;
    termios found{};
    CookedPort() {
        slave = open(device.c_str(), O_RDWR | O_NOCTTY);
        tcgetattr(slave, &found);
        found.c_lflag |= ECHO | ICANON | ISIG;
        found.c_oflag |= OPOST | ONLCR;
        cfsetspeed(&found, B57600);
        tcsetattr(slave, TCSANOW, &found);
        tcgetattr(slave, &found);
    }
    ~CookedPort() { close(slave); }
    termios Now() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

TEST(SerialDeviceLine, IsSetUpAtOpenAndGivenBackAsFound) {
    for (bool viaTheProgram : {false, true}) {
        SCOPED_TRACE(viaTheProgram ? "the program opens COM1 at exactly 9600 8N1" : "the line alone");
        CookedPort port;
        auto line = Open("serial:" + port.device);
        ASSERT_TRUE(line);
        if (viaTheProgram) {
            pc::PowerOn({.com = {line.get(), nullptr, nullptr, nullptr}});
            // The UART starts at the format the device was set up with, so it tells the line nothing.
            const pc::LineFormat start = pc::uart::At(0)->Format(), open{};
            EXPECT_EQ(start.bitsPerSecond, open.bitsPerSecond);
            EXPECT_EQ(start.dataBits * 100 + start.stopBits, open.dataBits * 100 + open.stopBits);
            EXPECT_EQ(start.parity, open.parity);
            serial::uart::StartLink();
            ASSERT_TRUE(serial::uart::OpenPort(1, 9600));
            serial::uart::SendByte('\n');
        }
        const termios t = port.Now();
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
        EXPECT_TRUE((t.c_cflag & CLOCAL) && (t.c_cflag & CREAD));
        if (viaTheProgram) {
            EXPECT_EQ(rilo_test::Hex(port.Receive(1)), "0A");  // raw: no CR added on the way out
            serial::uart::ClosePort();
            pc::PowerOn({});
        }
        line.reset();
        const termios back = port.Now();
        EXPECT_EQ(rilo_test::Hex(std::string(reinterpret_cast<const char*>(&back), sizeof back)),
                  rilo_test::Hex(std::string(reinterpret_cast<const char*>(&port.found), sizeof port.found)));
    }
}

}  // namespace
