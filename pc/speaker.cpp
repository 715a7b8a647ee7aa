#include "pc/speaker.h"

#include "pc/ports.h"

namespace pc::speaker {
namespace {

// Control word bits of the 8253/8254.
constexpr uint8_t kSelectMask = 0xC0;  // SC1 SC0: which counter
constexpr uint8_t kSelectCounter2 = 0x80;
constexpr uint8_t kReadWriteMask = 0x30;  // RW1 RW0
constexpr uint8_t kReadWriteLatch = 0x00;  // counter latch command
constexpr uint8_t kReadWriteLsb = 0x10;
constexpr uint8_t kReadWriteMsb = 0x20;
constexpr uint8_t kReadWriteLsbMsb = 0x30;

// Counter 2 and the control word, at 42h and 43h.
struct Timer2 : PortDevice {
    uint8_t readWrite = kReadWriteLsbMsb;
    bool msbNext = false;
    uint16_t count = 0;  // 0 counts as 65536

    uint8_t In(uint16_t) override { return 0xFF; }  // read-back is not modelled: nothing reads it

    void Out(uint16_t offset, uint8_t value) override {
        switch (offset) {
        case kCounter2Port - kCounter2Port:
            if (readWrite == kReadWriteLsb) {
                count = value;
            } else if (readWrite == kReadWriteMsb) {
                count = static_cast<uint16_t>(value << 8);
            } else if (!msbNext) {
                count = static_cast<uint16_t>((count & 0xFF00) | value);
                msbNext = true;
            } else {
                count = static_cast<uint16_t>((count & 0x00FF) | (value << 8));
                msbNext = false;
            }
            break;
        case kControlPort - kCounter2Port:
            if ((value & kSelectMask) != kSelectCounter2) break;  // counters 0 and 1 are the BIOS's
            if ((value & kReadWriteMask) == kReadWriteLatch) break;
            readWrite = value & kReadWriteMask;
            msbNext = false;
            break;
        default: break;
        }
    }
};

// The 8255's port B at 61h, of which the speaker uses the two low bits.
constexpr uint8_t kPortBSounding = kPortBTimer2Gate | kPortBSpeakerData;

struct PortB : PortDevice {
    uint8_t value = 0;
    uint8_t In(uint16_t) override { return value; }
    void Out(uint16_t, uint8_t v) override;
};

// The speaker's whole state, reset at power-on (`state = {}`).
struct State {
    Timer2 timer2;
    PortB portB;
    unsigned beeps = 0;
    unsigned tonesBegun = 0;
} state;

void PortB::Out(uint16_t, uint8_t v) {
    if ((value & kPortBSounding) != kPortBSounding && (v & kPortBSounding) == kPortBSounding) ++state.tonesBegun;
    value = v;
}

}  // namespace

void PowerOn() {
    state = {};
    MapPorts(kCounter2Port, 2, &state.timer2);
    MapPorts(kPortB, 1, &state.portB);
}

bool Sounding() { return (state.portB.value & kPortBSounding) == kPortBSounding; }

uint32_t FrequencyHz() {
    const uint32_t divisor = state.timer2.count == 0 ? 65536u : state.timer2.count;
    return (kTimerHz + divisor / 2) / divisor;
}

void Beep() { ++state.beeps; }
unsigned BeepCount() { return state.beeps; }
unsigned BellCount() { return state.beeps + state.tonesBegun; }

}  // namespace pc::speaker
