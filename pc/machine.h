// The PC as a whole: what is fitted, and the power-on that puts every device in its start state.
#pragma once
#include <array>
#include <functional>

#include "pc/serial_line.h"

namespace pc {

enum class SerialHardware {
    Uart,  // 8250s at 3F8h, 2F8h, 3E8h, 2E8h wired to the lines (RiloComm)
    Fossil,  // a FOSSIL driver on INT 14h serving the lines (RiloCommF)
};

struct Config {
    bool monochrome = false;  // the adapter reports mode 7 and its buffer is at B000h
    bool mouse = true;  // an INT 33h driver with a mouse is loaded
    bool desqview = false;  // DESQview answers its calls and gives a window buffer of its own
    SerialHardware serial = SerialHardware::Uart;
    std::array<SerialLine*, 4> com{};  // what stands behind COM1..COM4; null for nothing
    std::array<int, 4> comIrq{};  // a UART card jumpered to another IRQ line; 0 for its standard one
    bool virtualClock = false;  // tests: time moves only when the PC waits
};

// Resets every device and service to its start state and wires the lines; tests call it per case.
void PowerOn(const Config& config);
const Config& CurrentConfig();

// The COM ports (index 0-3) the program reached for with nothing behind them: an empty UART slot
// it read or wrote, or a port it asked the FOSSIL driver for. The host tells after the run what
// would put a line there; power-on forgets them.
void NoteVacantPortReached(int index);
std::array<bool, 4> VacantPortsReached();

// The COM port (index 0-3) the program opened: the one whose UART it armed for receive
// interrupts (the UART back-end's open), or the one it initialised through the FOSSIL driver;
// -1 before it opened one. Power-on forgets it, and the hook told of each open.
void NoteComOpened(int index);
int ComOpened();
void SetComOpenedHook(std::function<void(int index)> hook);

}  // namespace pc
