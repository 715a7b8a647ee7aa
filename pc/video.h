// Text-mode video: the adapter's memory (B800h colour, B000h monochrome), the video BIOS
// (INT 10h) with its cursor, and the buffer whose content the user is shown.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc::video {

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr size_t kScreenBytes = kColumns * kRows * 2;  // one ScreenImage

// Fits the adapter (mode 3, or mode 7 when monochrome), blanks its buffer, installs INT 10h.
void PowerOn(bool monochrome);

// The BIOS data area: the video BIOS keeps its state here, where programs may read it.
constexpr uint16_t kBiosDataSegment = 0x0040;
namespace bda {
constexpr size_t kVideoMode = 0x49;
constexpr size_t kColumns = 0x4A;  // a word
constexpr size_t kCursorColumn = 0x50;  // page 0's cursor, 0-based
constexpr size_t kCursorRow = 0x51;
}  // namespace bda

// The bytes at segment:0000; null where no memory answers. At least kScreenBytes long for a
// text buffer; 256 bytes for the BIOS data area.
uint8_t* Memory(uint16_t segment);
// Memory of another owner (DESQview's window buffer) made reachable at `segment`.
void AddBuffer(uint16_t segment, size_t bytes);

// The buffer the user sees: the adapter's own, or DESQview's window.
uint16_t ShownSegment();
void SetShownSegment(uint16_t segment);

uint8_t Mode();
// The BIOS cursor of page 0, 0-based.
int CursorColumn0();
int CursorRow0();
bool CursorVisible();
// Attribute bit 7 as blink (the BIOS's start), or as the background's bright half: the VGA's
// intensity setting (INT 10h AX=1003h, BL 0), which art drawn for iCE colours wants.
bool BlinkEnabled();

// A block move of whole rows within a text buffer, as a program's REP MOVSW makes one: `count`
// rows from row `from` to row `to`. Before a move that takes the shown screen up, every row below
// the first `from` to the top, the watcher is told: those rows are about to leave the top.
void MoveRows(uint8_t* buffer, int to, int from, int count);
using RowsLeavingWatcher = void (*)(const uint8_t* screen, int rows);
void SetRowsLeavingWatcher(RowsLeavingWatcher watcher);

// The adapter's own buffer for the current mode: B000h in mode 7, B800h otherwise.
uint16_t AdapterSegment();

// INT 10h and its functions, by AH.
namespace bios {
constexpr uint8_t kInterrupt = 0x10;
constexpr uint8_t kSetMode = 0x00;
constexpr uint8_t kSetCursorShape = 0x01;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kGetCursor = 0x03;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kScrollDown = 0x07;
constexpr uint8_t kReadCharAttr = 0x08;
constexpr uint8_t kWriteCharAttr = 0x09;
constexpr uint8_t kWriteChar = 0x0A;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kGetMode = 0x0F;
constexpr uint8_t kPalette = 0x10;  // with AL kToggleBlink: BL 0 intensity, 1 blink
constexpr uint8_t kToggleBlink = 0x03;
}  // namespace bios

}  // namespace pc::video
