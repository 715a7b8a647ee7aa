// The nightly run: the control file, then four passes over games 1 to 99, each reading the
// game files afresh so that a later pass sees what an earlier one did.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "maint/game_file.h"

namespace maint {

inline constexpr std::string_view ControlFileName = "rilomain.ctl";
inline constexpr int LastGame = 99;

// From the control file: a waiting game, or a player's last turn, older than this many days
// has expired.
extern int16_t ExpiryDays;

// Reads the control file into ExpiryDays, HallTextPath and HallAnsiPath. False (after the
// console line "Rilomain.ctl is missing") when there is none.
bool ReadControlFile();

void ExpireWaitingGames();  // pass 1
void RetireIdlePlayers();   // pass 2
void EndDesertedGames();    // pass 3
void EndOverdueGames();     // pass 4

// Days from `date` to today, in the game's 16-bit arithmetic.
int16_t Age(std::string_view date);

void PutOut(GameState& game, int player);
void SortHoldings(GameState& game);
int16_t HoldingKey(int32_t holding);
int16_t Worth(const PlayerState& player);

std::string GameLogName(int number);

}  // namespace maint
