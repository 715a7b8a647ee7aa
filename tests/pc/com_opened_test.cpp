// The PC tells which COM port the program opened: the one whose UART it armed for receive
// interrupts, or the one it initialised through the FOSSIL driver; nothing before.
#include <gtest/gtest.h>

#include <vector>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/regs.h"
#include "tests/support/scripted_line.h"

namespace {

using rilo_test::ScriptedLine;

constexpr uint16_t kCom2Ier = 0x2F9;  // COM2's interrupt enable register
constexpr uint8_t kReceiveInterrupt = 0x01;

struct Opened {
    std::vector<int> told;
    explicit Opened(pc::SerialHardware hardware, pc::SerialLine& line) {
        pc::Config config;
        config.serial = hardware;
        config.com[1] = &line;
        pc::PowerOn(config);
        pc::SetComOpenedHook([this](int index) { told.push_back(index); });
    }
    ~Opened() { pc::PowerOn(pc::Config{}); }
};

TEST(ComOpened, IsThePortWhoseUartTheProgramArmsForReceiving) {
    ScriptedLine line;
    Opened opened(pc::SerialHardware::Uart, line);
    EXPECT_EQ(pc::ComOpened(), -1);
    pc::outb(kCom2Ier, 0x00);  // the probe for a UART that answers opens nothing
    EXPECT_EQ(pc::ComOpened(), -1);
    pc::outb(kCom2Ier, kReceiveInterrupt);
    pc::outb(kCom2Ier, kReceiveInterrupt);  // armed already: not told twice
    EXPECT_EQ(pc::ComOpened(), 1);
    EXPECT_EQ(opened.told, std::vector<int>{1});
    pc::PowerOn(pc::Config{});
    EXPECT_EQ(pc::ComOpened(), -1);  // power-on forgets it
}

TEST(ComOpened, IsThePortTheProgramInitialisesThroughTheFossilDriver) {
    ScriptedLine line;
    Opened opened(pc::SerialHardware::Fossil, line);
    pc::Regs status{};
    status.SetAH(0x03);  // a status call opens nothing
    status.dx = 1;
    pc::Intr(0x14, status);
    EXPECT_EQ(pc::ComOpened(), -1);
    pc::Regs init{};
    init.SetAH(0x04);
    init.dx = 1;
    pc::Intr(0x14, init);
    EXPECT_EQ(pc::ComOpened(), 1);
    EXPECT_EQ(opened.told, std::vector<int>{1});
    pc::Regs vacant{};
    vacant.SetAH(0x04);
    vacant.dx = 2;  // nothing behind COM3: no driver serves it, nothing opened
    pc::Intr(0x14, vacant);
    EXPECT_EQ(pc::ComOpened(), 1);
}

}  // namespace
