// The far end of a COM port: what the UART's pins or the FOSSIL driver's port are wired to.
// host/ implements it for serial devices, TCP, telnet and local programs; tests script it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// Speed and framing; the defaults are the format an 8250 starts with (divisor 12, 8N1).
struct LineFormat {
    uint32_t bitsPerSecond = 9600;
    int dataBits = 8;
    char parity = 'N';  // 'N', 'O', 'E', 'M', 'S'
    int stopBits = 1;
};

struct SerialLine {
    virtual ~SerialLine() = default;

    // Moves bytes between the host's descriptor and the line's buffers without blocking.
    // True when anything moved or the line's state changed.
    virtual bool Poll() = 0;
    // The next byte from the far end, taken off the line; nothing when none is here yet.
    virtual std::optional<uint8_t> TakeByte() = 0;
    virtual bool ByteAvailable() const = 0;
    // Up to `most` bytes at once into `to`, as TakeByte would give them one by one; the count.
    virtual size_t TakeBytes(uint8_t* to, size_t most) {
        size_t n = 0;
        while (n < most && ByteAvailable()) {
            const auto b = TakeByte();
            if (!b) break;
            to[n++] = *b;
        }
        return n;
    }
    // A byte towards the far end. Never blocks: the line buffers what it cannot write yet.
    virtual void SendByte(uint8_t byte) = 0;
    // Whether the line takes the port's next byte now. A far end that does not read fills what
    // the line holds for it; the port then holds its sends, as under the far end's XOFF.
    virtual bool SendReady() const { return true; }

    virtual void SetFormat(const LineFormat&) {}
    // DTR and RTS from the port; dropping DTR hangs a network line up.
    virtual void SetModemControl(bool /*dtr*/, bool /*rts*/) {}
    virtual bool Cts() const { return true; }
    virtual bool Dsr() const { return true; }
    virtual bool Dcd() const = 0;  // carrier: a connection counts as one
    virtual bool Ri() const { return false; }

    // Descriptor the idle wait watches for input; -1 when there is none.
    virtual int Fd() const { return -1; }
    // True while bytes wait for the descriptor to take them; the idle wait then watches for that too.
    virtual bool OutputPending() const { return false; }
    // Earliest time (PC clock) at which a scripted line has its next byte; UINT64_MAX otherwise.
    virtual uint64_t NextDueUs() const { return UINT64_MAX; }

    // True for a line that tells the program of a lost call in its own words (a modem's NO
    // CARRIER, after which the player dials again): the terminal then puts up no notice of its own.
    virtual bool TellsHangUp() const { return false; }

    virtual std::string Describe() const = 0;  // e.g. "telnet:bbs.example:23"
    // A line that names its own rate (a serial device set to one) is kept at it: 0 for none.
    virtual uint32_t LockedRate() const { return 0; }

    // What went wrong on the line during the run, told on standard error after it, a line each
    // (a modem's calls that failed, its phonebook's faults); most lines have nothing to tell.
    virtual std::vector<std::string> ExitNotes() const { return {}; }
    // For a line that places calls (a modem): how many calls or commands have failed so far, and
    // the last one in its own words, told as each happens; 0 and "" for every other line.
    virtual unsigned CallFailures() const { return 0; }
    virtual std::string LastCallFailure() const { return {}; }
};

}  // namespace pc
