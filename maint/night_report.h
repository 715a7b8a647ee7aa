// What a night does, told to the operator who asks. A dry run tells each step on standard output
// as the passes meet it, and nothing is changed; -v sums up a real run on standard error when it
// ends, however it ends. Otherwise nothing here says a word.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "maint/game_file.h"
#include "maint/score.h"

namespace maint {

enum class Telling { Nothing, DryRun, Summary };

void StartReport(Telling telling);

void TellControlFile();  // the directory, today, the expiry; from 2000 on, why nothing expires
// `deletesGame`: false when a new game has taken the number of the one the journal ends.
void TellStoppedEnding(int game, const ScorePlan& results, bool deletesGame);
void TellExpired(int game, std::string_view waitingSince, int16_t age);
void TellPutOut(int game, const PlayerState& player, int16_t age);
void TellRewritten(int game);
// A game that ends: deserted (one player left, or none) or overdue; `records` are the numbers of
// the records its results touch in `plan`, none when it goes without a result.
void TellEnded(int game, const GameState& state, bool overdue, const ScorePlan& plan, const std::vector<int>& records);
void TellDamaged(int game);
// Told in every run, on standard error (and in a dry run on standard output too): a game file
// that ends early at its line `endedAt`, left alone; a date that is not MM/DD/YY, of `player`
// (0 for a waiting game's date), with the age the calendar gives it.
void TellCutShort(int game, int endedAt);
void TellNotADate(int game, int player, std::string_view name, std::string_view what, std::string_view date,
                  int16_t age);
void TellNightDone();  // the run went through to its end

}  // namespace maint
