/*
 * Opens a serial device, puts it in raw mode and keeps its speed, framing and modem lines in step
 * with the port until the device is given back. OpenSerialLine saves the settings it finds before
 * changing them, and the line writes them back just before its descriptor closes, by hang-up or by
 * destruction. Bytes travel through FdLine's buffers; Poll adds a paced reading of the modem
 * inputs. Modem-line requests go through one replaceable function pointer that the lines share.
 */
#include "host/lines/serial_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "pc/clock.h"

namespace host {
namespace {

// The modem lines are asked for at most this often: an ioctl at every touch of the PC would cost
// more than the lines change.
constexpr uint64_t kModemPollUs = 10'000;
// Added to the PC's clock at each Poll to give NextDueUs.
constexpr uint64_t kModemWatchUs = 50'000;

// The pace of modem reads is kept on the host's steady clock, apart from pc::clock, which sets the
// wake-up time.
uint64_t RealNowUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

struct Speed {
    uint32_t bps;
    speed_t code;
};
// Keep the rates ascending, as NearestSpeed relies on it for ties; OpenSerialLine accepts just
// these as a suffix.
constexpr Speed kSpeeds[] = {{50, B50},       {75, B75},        {110, B110},   {134, B134},     {150, B150},
                             {200, B200},     {300, B300},      {600, B600},   {1200, B1200},   {1800, B1800},
                             {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200}, {38400, B38400},
                             {57600, B57600}, {115200, B115200}};

// ioctl is variadic, so it needs this wrapper to fit the ModemLinesIoctl pointer.
int SystemModemLines(int fd, unsigned long request, int* bits) { return ioctl(fd, request, bits); }
ModemLinesIoctl modemLines = SystemModemLines;

}  // namespace

void SetModemLinesIoctl(ModemLinesIoctl call) { modemLines = call ? call : SystemModemLines; }

unsigned NearestSpeed(uint32_t bitsPerSecond) {
    const Speed* best = &kSpeeds[0];
    // Only a strictly nearer speed replaces the best so far: 900 is 300 away from both 600 and
    // 1200, and gives B600.
    for (const Speed& s : kSpeeds)
        if (std::labs(static_cast<long>(s.bps) - static_cast<long>(bitsPerSecond)) <
            std::labs(static_cast<long>(best->bps) - static_cast<long>(bitsPerSecond)))
            best = &s;
    return best->code;
}

SerialDeviceLine::SerialDeviceLine(int fd, std::string name, const termios& found, uint32_t lockedRate)
    : FdLine(fd, std::move(name)), found_(found), lockedRate_(lockedRate) {
    int bits = 0;
    // If the request fails, foundOutputs_ stays -1 and GiveBack leaves DTR and RTS alone.
    if (modemLines(fd_, TIOCMGET, &bits) == 0) foundOutputs_ = bits & (TIOCM_DTR | TIOCM_RTS);
    ReadModemLines();
}

// This must happen here, as ~FdLine closes the descriptor without calling BeforeClose. After a
// hang-up fd_ is already -1 and GiveBack does nothing.
SerialDeviceLine::~SerialDeviceLine() { GiveBack(); }

void SerialDeviceLine::GiveBack() {
    if (fd_ < 0) return;
    if (outputsMoved_ && foundOutputs_ >= 0) {
        int dtrBit = TIOCM_DTR, rtsBit = TIOCM_RTS;
        modemLines(fd_, (foundOutputs_ & TIOCM_DTR) ? TIOCMBIS : TIOCMBIC, &dtrBit);
        modemLines(fd_, (foundOutputs_ & TIOCM_RTS) ? TIOCMBIS : TIOCMBIC, &rtsBit);
    }
    tcsetattr(fd_, TCSANOW, &found_);
}

void SerialDeviceLine::ReadModemLines() {
    int bits = 0;
    if (fd_ < 0) return;
    if (modemLines(fd_, TIOCMGET, &bits) < 0) return;  // a pty has no modem lines: keep them up
    modemLines_ = ((bits & TIOCM_CTS) ? kCts : 0) | ((bits & TIOCM_DSR) ? kDsr : 0) | ((bits & TIOCM_CAR) ? kDcd : 0) |
                  ((bits & TIOCM_RNG) ? kRi : 0);
}

bool SerialDeviceLine::Poll() {
    bool moved = FdLine::Poll();
    modemWatchDueUs_ = pc::clock::NowUs() + kModemWatchUs;
    const uint64_t now = RealNowUs();
    // The first Poll reads at once, since nextModemReadUs_ starts at 0. A changed modem line
    // counts as movement even when no byte came.
    if (now >= nextModemReadUs_) {
        nextModemReadUs_ = now + kModemPollUs;
        const int before = modemLines_;
        ReadModemLines();
        moved |= modemLines_ != before;
    }
    return moved;
}

void ApplyFormat(termios& t, const pc::LineFormat& f) {
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;  // carrier is read from DCD, it does not gate the device
    t.c_iflag &= ~(IXOFF | IXANY);  // cfmakeraw leaves them: the kernel would put XOFF into the stream
    // Cleared first, because the choices below are only OR-ed in. With CRTSCTS off, the driver
    // leaves RTS to SetModemControl.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Clamping keeps the index within 0 to 3: 4 data bits become 5 and pick CS5, 9 become 8 and
    // pick CS8.
    t.c_cflag |= kSizes[(f.dataBits < 5 ? 5 : f.dataBits > 8 ? 8 : f.dataBits) - 5];
    switch (f.parity) {
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'E': t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (f.stopBits == 2) t.c_cflag |= CSTOPB;
    cfsetspeed(&t, NearestSpeed(f.bitsPerSecond));
}

void SerialDeviceLine::SetFormat(const pc::LineFormat& f) {
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) < 0) return;
    pc::LineFormat format = f;
    // Only the speed is overridden; data bits, parity and stop bits still follow the program.
    if (lockedRate_) format.bitsPerSecond = lockedRate_;
    ApplyFormat(t, format);
    tcsetattr(fd_, TCSANOW, &t);
}

// Unlike FdLine's version, this keeps the descriptor open when DTR drops, and leaves rts_ true, so
// received bytes are not held back.
void SerialDeviceLine::SetModemControl(bool dtr, bool rts) {
    if (fd_ < 0) return;
    outputsMoved_ = true;
    int dtrBit = TIOCM_DTR, rtsBit = TIOCM_RTS;
    modemLines(fd_, dtr ? TIOCMBIS : TIOCMBIC, &dtrBit);
    modemLines(fd_, rts ? TIOCMBIS : TIOCMBIC, &rtsBit);
}

std::unique_ptr<pc::SerialLine> OpenSerialLine(const std::string& setting, std::string& error) {
    std::string path = setting;
    uint32_t rate = 0;
    // "/dev/ttyS0:9600" splits into the path and a locked rate of 9600. Whatever follows the last
    // colon must match a table rate exactly, digit for digit; with no colon the rate stays 0,
    // meaning not locked.
    if (const size_t colon = setting.rfind(':'); colon != std::string::npos) {
        const std::string digits = setting.substr(colon + 1);
        path = setting.substr(0, colon);
        for (const Speed& s : kSpeeds)
            if (digits == std::to_string(s.bps)) rate = s.bps;
        if (!rate) {
            error = setting + ": '" + digits + "' is not a rate a serial device runs at (50 to 115200 bit/s)";
            return nullptr;
        }
    }
    // O_NONBLOCK keeps the open from waiting for carrier and lets FdLine's reads end with EAGAIN;
    // O_NOCTTY keeps the device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    termios found{};
    if (tcgetattr(fd, &found) < 0) {
        error = path + ": not a serial device";
        ::close(fd);
        return nullptr;
    }
    // The UART starts at this format and tells the line only of changes, so the device must
    // start there too: a program that keeps 9600 8N1 must not find a cooked, echoing device.
    termios raw = found;
    ApplyFormat(raw, pc::LineFormat{.bitsPerSecond = rate ? rate : pc::LineFormat{}.bitsPerSecond});
    if (tcsetattr(fd, TCSANOW, &raw) < 0) {
        error = path + ": cannot be set up: " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SerialDeviceLine>(fd, path, found, rate);
}

}  // namespace host
