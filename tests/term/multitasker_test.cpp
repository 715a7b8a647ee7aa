/*
 * Checks which video segment the multitasker layer settles on with and without DESQview, on colour
 * and monochrome adapters. Power turns on a simulated PC, puts a probe in front of INT 10h and
 * then starts the layer, so the tests can compare the layer's results with what the probe
 * recorded. The last test calls INT 21h directly to see how function 2Bh answers.
 */
#include <gtest/gtest.h>

#include "pc/cpu.h"
#include "pc/desqview.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "screen/multitasker.h"

namespace {

namespace mt = screen::multitasker;

struct Machine {
    bool desqview;
    bool mono;
};

// The video BIOS's mode as the adapter reports it, and what the window-buffer call is handed.
struct VideoProbe {
    uint16_t bufferCallEs = 0;
    int bufferCalls = 0;
};

VideoProbe probe;

void Power(Machine m) {
    pc::Config config;
    config.desqview = m.desqview;
    config.monochrome = m.mono;
    config.virtualClock = true;
    pc::PowerOn(config);
    // Cleared before the hook goes in, so the probe holds nothing from an earlier machine.
    probe = {};
    // In front of whatever answers INT 10h: report the adapter's mode, watch the AH=FEh call.
    auto below = std::make_shared<pc::SoftwareInterrupt>(pc::HookInterrupt(0x10, nullptr));
    pc::HookInterrupt(0x10, [below, mono = m.mono](pc::Regs& r) {
        if (r.AH() == 0x0F) {
            r.SetAL(mono ? 7 : 3);
            r.SetAH(80);
            return;
        }
        if (r.AH() == 0xFE) {
            probe.bufferCallEs = r.es;
            ++probe.bufferCalls;
        }
        // AH=FEh is noted and still passed down, so the handler below can answer it. There may be
        // no handler, hence the test.
        if (*below) (*below)(r);
    });
    mt::StartMultitasker();
}

TEST(Multitasker, WithoutDesqviewTheAdaptersOwnBuffer) {
    for (bool mono : {false, true}) {
        Power({false, mono});
        EXPECT_FALSE(mt::DESQviewPresent);
        EXPECT_EQ(mt::VideoSegment(), mono ? 0xB000 : 0xB800);
        EXPECT_EQ(probe.bufferCalls, 0) << "the window-buffer call is DESQview's only";
    }
}

TEST(Multitasker, UnderDesqviewTheWindowsBufferWhichIsShown) {
    for (bool mono : {false, true}) {
        Power({true, mono});
        EXPECT_TRUE(mt::DESQviewPresent);
        EXPECT_EQ(mt::VideoSegment(), pc::desqview::kWindowSegment);
        EXPECT_EQ(probe.bufferCallEs, mono ? 0xB000 : 0xB800) << "the default segment goes in ES";
        EXPECT_EQ(pc::video::ShownSegment(), pc::desqview::kWindowSegment);
    }
}

TEST(Multitasker, DosAnswersTheTestCallAsAnInvalidDate) {
    Power({false, false});
    struct Case {
        uint16_t cx, dx;
        uint8_t al;
    };
    // CX holds the year, DH the month and DL the day: 0705h is 5 July and is accepted with 00h,
    // while 0D01h asks for month 13 and gets FFh. 4445h and 5351h spell DESQ.
    for (Case c : {Case{0x4445, 0x5351, 0xFF}, Case{1993, 0x0705, 0x00}, Case{1993, 0x0D01, 0xFF}}) {
        pc::Regs r;
        r.ax = 0x2B01;
        r.cx = c.cx;
        r.dx = c.dx;
        pc::Intr(0x21, r);
        EXPECT_EQ(r.AL(), c.al) << std::hex << c.cx << " " << c.dx;
    }
    // Other DOS calls pass DESQview by.
    Power({true, false});
    pc::Regs other;
    other.ax = 0x2B01;
    other.cx = 1993;
    other.dx = 0x0D01;
    pc::Intr(0x21, other);
    EXPECT_EQ(other.AL(), 0xFF);
    EXPECT_TRUE(mt::DetectDESQview());
}

}  // namespace
