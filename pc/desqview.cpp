#include "pc/desqview.h"

#include <memory>

#include "pc/cpu.h"
#include "pc/video.h"

namespace pc::desqview {
namespace {

constexpr uint8_t kDos = 0x21;
constexpr uint8_t kVideoBios = video::bios::kInterrupt;
constexpr uint16_t kSetDate = 0x2B01;
constexpr uint16_t kTestCx = 0x4445;  // "DE"
constexpr uint16_t kTestDx = 0x5351;  // "SQ"
constexpr uint8_t kGetVideoBuffer = 0xFE;
constexpr uint8_t kInvalidDate = 0xFF;

bool IsTestCall(const Regs& r) { return r.ax == kSetDate && r.cx == kTestCx && r.dx == kTestDx; }

// DOS's own answer to function 2B01h (set date): AL=FFh for an impossible date, which is what
// DESQview's test call is to plain DOS. The PC's date is the host's, so a valid one is not stored.
bool ValidDate(const Regs& r) {
    return r.cx >= 1980 && r.cx <= 2099 && r.DH() >= 1 && r.DH() <= 12 && r.DL() >= 1 && r.DL() <= 31;
}

void InstallDosAnswer() {
    auto previous = std::make_shared<SoftwareInterrupt>(HookInterrupt(kDos, nullptr));
    HookInterrupt(kDos, [previous](Regs& r) {
        if (r.ax == kSetDate) {
            r.SetAL(ValidDate(r) ? 0 : kInvalidDate);
            return;
        }
        if (*previous) (*previous)(r);
    });
}

void InstallDesqview() {
    auto dos = std::make_shared<SoftwareInterrupt>(HookInterrupt(kDos, nullptr));
    HookInterrupt(kDos, [dos](Regs& r) {
        if (IsTestCall(r)) {
            r.SetAL(0);
            r.bx = kVersion;
            return;
        }
        if (*dos) (*dos)(r);
    });
    auto bios = std::make_shared<SoftwareInterrupt>(HookInterrupt(kVideoBios, nullptr));
    HookInterrupt(kVideoBios, [bios](Regs& r) {
        if (r.AH() == kGetVideoBuffer) {
            r.es = kWindowSegment;
            r.di = 0;
            return;
        }
        if (*bios) (*bios)(r);
    });
    video::AddBuffer(kWindowSegment, video::kScreenBytes);
    video::SetShownSegment(kWindowSegment);
}

}  // namespace

void PowerOn(bool present) {
    InstallDosAnswer();
    if (present) InstallDesqview();
}

}  // namespace pc::desqview
