// National Semiconductor INS8250/16450 UARTs at the four standard bases, wired to host lines.
#pragma once
#include <array>
#include <cstdint>

#include "pc/cpu.h"
#include "pc/ports.h"
#include "pc/serial_line.h"

namespace pc::uart {

constexpr std::array<uint16_t, 4> kBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, 4> kIrqs = {4, 3, 4, 3};

// Register offsets from the base (DLAB is LCR bit 7).
constexpr uint8_t UART_RBR = 0;  // Receiver buffer (read, DLAB=0)
constexpr uint8_t UART_THR = 0;  // Transmitter holding (write, DLAB=0)
constexpr uint8_t UART_DLL = 0;  // Divisor latch LSB (DLAB=1)
constexpr uint8_t UART_IER = 1;  // Interrupt enable (DLAB=0)
constexpr uint8_t UART_DLM = 1;  // Divisor latch MSB (DLAB=1)
constexpr uint8_t UART_IIR = 2;  // Interrupt identification (read)
constexpr uint8_t UART_LCR = 3;  // Line control
constexpr uint8_t UART_MCR = 4;  // Modem control
constexpr uint8_t UART_LSR = 5;  // Line status
constexpr uint8_t UART_MSR = 6;  // Modem status
constexpr uint8_t UART_SCR = 7;  // Scratch (16450)

constexpr uint8_t UART_IER_ERBFI = 0x01;  // Enable received data available interrupt
constexpr uint8_t UART_IER_ETBEI = 0x02;  // Enable transmitter holding register empty interrupt
constexpr uint8_t UART_IER_ELSI = 0x04;  // Enable receiver line status interrupt
constexpr uint8_t UART_IER_EDSSI = 0x08;  // Enable modem status interrupt
constexpr uint8_t UART_IER_ALL = 0x0F;  // The four enables; bits 4-7 read as 0

constexpr uint8_t UART_IIR_NO_INT = 0x01;  // No interrupt pending
constexpr uint8_t UART_IIR_MSI = 0x00;  // Modem status
constexpr uint8_t UART_IIR_THRI = 0x02;  // Transmitter holding register empty
constexpr uint8_t UART_IIR_RDI = 0x04;  // Received data available
constexpr uint8_t UART_IIR_RLSI = 0x06;  // Receiver line status

constexpr uint8_t UART_LCR_WLS = 0x03;  // Word length select: 5 + value data bits
constexpr uint8_t UART_LCR_STB = 0x04;  // Number of stop bits (2, or 1.5 with 5 data bits)
constexpr uint8_t UART_LCR_PEN = 0x08;  // Parity enable
constexpr uint8_t UART_LCR_EPS = 0x10;  // Even parity select
constexpr uint8_t UART_LCR_SP = 0x20;  // Stick parity
constexpr uint8_t UART_LCR_SBRK = 0x40;  // Set break
constexpr uint8_t UART_LCR_DLAB = 0x80;  // Divisor latch access bit

constexpr uint8_t UART_MCR_DTR = 0x01;  // Data terminal ready
constexpr uint8_t UART_MCR_RTS = 0x02;  // Request to send
constexpr uint8_t UART_MCR_OUT1 = 0x04;  // Out 1
constexpr uint8_t UART_MCR_OUT2 = 0x08;  // Out 2: on the PC it gates INTRPT onto the IRQ line
constexpr uint8_t UART_MCR_LOOP = 0x10;  // Loopback mode
constexpr uint8_t UART_MCR_ALL = 0x1F;  // The five controls; bits 5-7 read as 0

constexpr uint8_t UART_LSR_DR = 0x01;  // Data ready
constexpr uint8_t UART_LSR_OE = 0x02;  // Overrun error
constexpr uint8_t UART_LSR_PE = 0x04;  // Parity error
constexpr uint8_t UART_LSR_FE = 0x08;  // Framing error
constexpr uint8_t UART_LSR_BI = 0x10;  // Break interrupt
constexpr uint8_t UART_LSR_THRE = 0x20;  // Transmitter holding register empty
constexpr uint8_t UART_LSR_TEMT = 0x40;  // Transmitter empty
// The error and break bits: any of them is the line status interrupt, and a read of LSR clears them.
constexpr uint8_t UART_LSR_INT_ANY = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;

constexpr uint8_t UART_MSR_DCTS = 0x01;  // Delta clear to send
constexpr uint8_t UART_MSR_DDSR = 0x02;  // Delta data set ready
constexpr uint8_t UART_MSR_TERI = 0x04;  // Trailing edge ring indicator
constexpr uint8_t UART_MSR_DDCD = 0x08;  // Delta data carrier detect
constexpr uint8_t UART_MSR_CTS = 0x10;  // Clear to send
constexpr uint8_t UART_MSR_DSR = 0x20;  // Data set ready
constexpr uint8_t UART_MSR_RI = 0x40;  // Ring indicator
constexpr uint8_t UART_MSR_DCD = 0x80;  // Data carrier detect
// The four changes since MSR was last read: any of them is the modem status interrupt.
constexpr uint8_t UART_MSR_ANY_DELTA = UART_MSR_DCTS | UART_MSR_DDSR | UART_MSR_TERI | UART_MSR_DDCD;
constexpr uint8_t UART_MSR_LINES = UART_MSR_CTS | UART_MSR_DSR | UART_MSR_RI | UART_MSR_DCD;  // as they stand

constexpr uint32_t kClockBps = 115200;  // 1.8432 MHz crystal / 16

// One UART: register state, a read and a write by offset, and PendingInterrupt.
class Uart8250 final : public PortDevice, public Device {
public:
    // `source` tells this UART apart from another on the same IRQ line.
    Uart8250(SerialLine* line, int irq, int source);

    uint8_t In(uint16_t offset) override;
    void Out(uint16_t offset, uint8_t value) override;
    bool Tick(uint64_t nowUs) override;
    uint64_t NextDueUs() const override;
    bool WantsInput(const SerialLine& line) const override;

    // How long one character takes on the wire at the programmed rate and format.
    uint64_t CharTimeNs() const;
    LineFormat Format() const;
    SerialLine* Line() const { return line_; }
    // Moves the card's interrupt jumper to another line of the first 8259.
    void SetIrq(int irq);

private:
    // The interrupt identification of the highest-priority source pending: the one place that
    // works it out, for the IIR read and for INTRPT.
    uint8_t PendingInterrupt() const;
    void UpdateIrq();
    void UpdateModemStatus();
    void FormatChanged();
    uint8_t ModemLines() const;  // CTS, DSR, RI, DCD as MSR bits 4-7

    SerialLine* line_;
    int irq_;
    int source_;

    uint8_t rbr_ = 0, ier_ = 0, lcr_ = 0x03, mcr_ = 0, lsr_ = UART_LSR_THRE | UART_LSR_TEMT, msr_ = 0, scr_ = 0;
    uint16_t divisor_ = 12;  // 9600 bit/s, 8N1: as the BIOS and MODE leave a port
    bool thrIpending_ = false;
    uint64_t rxDueNs_ = 0;  // earliest time the next character can have arrived in full
    LineFormat lastFormat_{};
};

// Fits a UART at each base whose line is not null; a base without one reads FFh.
void PowerOn(const std::array<SerialLine*, 4>& lines);
// The UART fitted at COMn (0-3), or null.
Uart8250* At(int index);

}  // namespace pc::uart
