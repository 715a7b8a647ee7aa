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
// The exit status when a hall-of-fame path names one of the game's own files: apart from every
// run-time error number, and the configuration error of sysexits.h.
inline constexpr int HallPathRefused = 78;
// The exit status when there is no control file (EX_NOINPUT): cron must see the night did not run.
inline constexpr int ControlFileMissing = 66;
// The exit status after a night that left game files alone because they end early (EX_IOERR).
inline constexpr int GameFilesCutShort = 74;

// From the control file: a waiting game, or a player's last turn, older than this many days
// has expired.
extern int16_t ExpiryDays;

// Start-up: a dry run goes through the passes as the real one does and changes nothing.
void StartNight(bool dryRun);

// Reads the control file into ExpiryDays, HallTextPath and HallAnsiPath. False (after the
// console line "Rilomain.ctl is missing", and the directory on standard error) when there is
// none. A hall-of-fame path onto one of the game's own files ends the run before anything is
// changed, with a message on standard error and HallPathRefused.
bool ReadControlFile();

// Finishes the ending of a game that a stopped run left in the journal.
void FinishStoppedEnding();

// How many game files the night has left alone because they end before their last line.
int CutShortGames();

// True when `date` has the form the game writes: two digits, a separator, two digits, a
// separator, two digits. Any other text still counts by the calendar's fixed positions.
bool IsDateText(std::string_view date);

void ExpireWaitingGames();  // pass 1
void RetireIdlePlayers();  // pass 2
void EndDesertedGames();  // pass 3
void EndOverdueGames();  // pass 4

// Days from `date` to today, in the game's 16-bit arithmetic.
int16_t Age(std::string_view date);

void PutOut(GameState& game, int player);
void SortHoldings(GameState& game);
int16_t HoldingKey(int32_t holding);
int16_t Worth(const PlayerState& player);

// The game's own file that writing `path` would overwrite, as the game names it; empty when none.
std::string OwnFileAt(std::string_view path);

}  // namespace maint
