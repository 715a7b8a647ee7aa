// Register set passed to a software interrupt, as a real-mode program loads it before INT n.
#pragma once
#include <cstdint>

namespace pc {

// Holds nine 16-bit registers, zero until loaded, with a byte view of AX, BX, CX and DX. The
// getters and setters work on the words themselves, so a change to a word shows in its halves and
// the reverse.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

    uint8_t AH() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t AL() const { return static_cast<uint8_t>(ax); }
    uint8_t BH() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t BL() const { return static_cast<uint8_t>(bx); }
    uint8_t CH() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t CL() const { return static_cast<uint8_t>(cx); }
    uint8_t DH() const { return static_cast<uint8_t>(dx >> 8); }
    uint8_t DL() const { return static_cast<uint8_t>(dx); }
    // The mask keeps the other half: with ax = 0x1234, SetAH(0xAB) gives 0x0034 | 0xAB00 = 0xAB34.
    // The shift is done in int, so no bit of v is lost before the cast.
    void SetAH(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
    void SetAL(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    void SetBH(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
    void SetBL(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
    void SetCH(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
    void SetCL(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
    void SetDH(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
    void SetDL(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};

}  // namespace pc
