// The terminal core of RiloComm and RiloCommF: the run state shared by start-up, the host byte
// dispatcher, the keyboard commands and the mouse pick, and their operations. One source serves
// both programs; RILO_FOSSIL (0 or 1) picks the serial back-end it is built with.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos_files.h"
#include "pc/video.h"

#ifndef RILO_FOSSIL
#define RILO_FOSSIL 0
#endif

namespace term {

constexpr bool kFossil = RILO_FOSSIL != 0;
constexpr std::string_view kVersion = kFossil ? "2.7F" : "2.7";

constexpr uint16_t kPageBytes = pc::video::kScreenBytes;  // one ScreenImage
using pc::video::kColumns;
using pc::video::kRows;

// Run state, set at start-up and held for the whole run.
extern uint16_t ComPort;  // 1-4
extern uint16_t FossilPort;  // ComPort - 1, what every FOSSIL call names
extern uint16_t BaudRate;  // 110-57600
extern bool AutoQuit;
extern bool QuitRequested;
extern bool LeavePortOpen;
extern std::string BoardName;
extern uint16_t ScreenSegment;
extern pc::dos::Handle BoardFile;  // open while the board is not in memory
extern int32_t FileSize;
extern uint16_t PageCount;
extern bool BoardInMemory;
extern uint8_t* BoardBlock;  // FileSize bytes from the pool, page n at n * 4000
extern uint8_t StartMode;
extern uint16_t MouseColumn, MouseRow;

// The program: start-up, main loop and shutdown. Ends through pc::Terminate on the early exits.
void Main();

// Host byte dispatcher: one received byte, and after an ESC the rest of its control sequence.
void HandleHostByte();
uint8_t WaitHostByte();  // the next received byte within 30 seconds, else a bell and 0
// The page a page byte names; -1 for none.
int PageOfByte(uint8_t b);

// Keyboard commands.
void HandleKey();
void ShellEscape();

// Mouse pick-and-send.
using PickText = std::string;
void MousePick(uint16_t column, uint16_t row);
uint8_t ScreenCharAt(int column, int row);
PickText PickNumber(int column, int row);
PickText PickWord(int column, int row);
bool FloodFind(int column, int row, int& foundColumn, int& foundRow);
// Filled from the whole screen at each click on a blank: [column][row], 1-based.
extern std::array<std::array<uint8_t, kRows + 1>, kColumns + 1> PickGrid;

}  // namespace term
