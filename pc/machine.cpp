/*
 * Brings every device to its start state and keeps notes on the COM ports the program reached or
 * opened. PowerOn stores the configuration and clears the notes before it resets the devices, and
 * fits the UARTs or the FOSSIL driver last. The notes live in file-scope variables until the next
 * power-on.
 */
#include "pc/machine.h"

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/desqview.h"
#include "pc/dos_env.h"
#include "pc/dos_files.h"
#include "pc/fossil.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "pc/program.h"
#include "pc/speaker.h"
#include "pc/uart8250.h"
#include "pc/video.h"

namespace pc {
namespace {
Config current;
std::array<bool, 4> vacantReached{};
int comOpened = -1;
std::function<void(int)> comOpenedHook;
}  // namespace

void PowerOn(const Config& config) {
    current = config;
    vacantReached = {};
    comOpened = -1;
    // Power-on drops the hook, so a host has to set it after this call.
    comOpenedHook = nullptr;
    clock::UseVirtual(config.virtualClock);
    ResetCpu();
    // Comes before pic::Reset, which maps the interrupt controller's ports again.
    UnmapAllPorts();
    SetPortTrace(nullptr);
    ResetProgram();
    pic::Reset();
    video::PowerOn(config.monochrome);
    keyboard::PowerOn();
    speaker::PowerOn();
    memory::PowerOn();
    mouse::PowerOn(config.mouse);
    desqview::PowerOn(config.desqview);  // hooks INT 10h and 21h, so after the video BIOS
    dos::ResetFiles();
    dos::ForgetMissedSearch();
    if (config.serial == SerialHardware::Uart) {
        uart::PowerOn(config.com);
        for (int i = 0; i < 4; ++i)
            if (config.comIrq[i] && uart::At(i)) uart::At(i)->SetIrq(config.comIrq[i]);
    } else
        fossil::PowerOn(config.com);
}

const Config& CurrentConfig() { return current; }

void NoteVacantPortReached(int index) {
    if (index >= 0 && index < 4) vacantReached[index] = true;
}

std::array<bool, 4> VacantPortsReached() { return vacantReached; }

void NoteComOpened(int index) {
    if (index < 0 || index >= 4) return;
    // Recorded before the hook runs, so a hook that asks ComOpened gets this port; a repeated open
    // calls it again.
    comOpened = index;
    if (comOpenedHook) comOpenedHook(index);
}
int ComOpened() { return comOpened; }
void SetComOpenedHook(std::function<void(int)> hook) { comOpenedHook = std::move(hook); }

}  // namespace pc
