// A real serial device through termios: the port's divisor and format set its speed and
// framing, DTR and RTS drive its modem lines, its CTS, DSR, RI and DCD come back.
#pragma once
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/lines/fd_line.h"

namespace host {

// Set up at open as the PC's UART starts (raw, 9600 bit/s, 8N1), whatever the program asks for
// later; given back at the end as it was found: its termios, and DTR and RTS if they were moved.
// A line that names its rate (`lockedRate`, 0 for none) is kept at it whatever the program asks.
class SerialDeviceLine final : public FdLine {
public:
    SerialDeviceLine(int fd, std::string name, const termios& found, uint32_t lockedRate = 0);
    ~SerialDeviceLine() override;

    bool Poll() override;
    // An idle PC still wakes this often to read the modem lines, which no descriptor tells of: a
    // carrier lost or CTS given back shows within a few tens of milliseconds.
    uint64_t NextDueUs() const override { return modemWatchDueUs_; }
    void SetFormat(const pc::LineFormat& format) override;
    void SetModemControl(bool dtr, bool rts) override;  // a modem hangs up by itself
    bool Cts() const override { return ModemBit(kCts); }
    bool Dsr() const override { return ModemBit(kDsr); }
    bool Dcd() const override { return ModemBit(kDcd); }
    bool Ri() const override { return ModemBit(kRi); }
    uint32_t LockedRate() const override { return lockedRate_; }

private:
    enum Bit { kCts = 1, kDsr = 2, kDcd = 4, kRi = 8 };
    bool ModemBit(int bit) const { return fd_ >= 0 && (modemLines_ & bit); }
    void ReadModemLines();
    void BeforeClose() override { GiveBack(); }
    void GiveBack();

    termios found_;
    uint32_t lockedRate_;
    int foundOutputs_ = -1;  // TIOCM_DTR and TIOCM_RTS as found; -1 where the device has no modem lines
    bool outputsMoved_ = false;
    int modemLines_ = kCts | kDsr | kDcd;
    uint64_t nextModemReadUs_ = 0;
    uint64_t modemWatchDueUs_ = 0;  // on the PC's clock
};

// How the modem lines are read and set (TIOCMGET, TIOCMBIS, TIOCMBIC): ioctl, unless a test puts
// its own in (nullptr puts ioctl back), as a pty has no modem lines to watch.
using ModemLinesIoctl = int (*)(int fd, unsigned long request, int* bits);
void SetModemLinesIoctl(ModemLinesIoctl call);

// The termios speed nearest to `bitsPerSecond` (the lower one on a tie).
unsigned NearestSpeed(uint32_t bitsPerSecond);
// Raw mode with the port's speed and framing.
void ApplyFormat(termios& t, const pc::LineFormat& format);

// PATH, or PATH:RATE for a device kept at RATE bit/s (one termios can name).
std::unique_ptr<pc::SerialLine> OpenSerialLine(const std::string& path, std::string& error);

}  // namespace host
