// The game file: one running game as the game keeps it, line by line. Most fields are carried
// through unread; a read followed by a write gives back a canonical file byte for byte.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "maint/text_lines.h"

namespace maint {

inline constexpr int16_t Waiting = 1;
inline constexpr int16_t InPlay = 2;
inline constexpr int MaxPlayers = 4;
inline constexpr int MaxHoldings = 26;

// Whom to tell about a damaged game file: three lines, shown before the run stops.
inline constexpr std::array<std::string_view, 3> ContactNotice = {
    "A game file is damaged. Please tell the author of Zandervale about it:",
    "he wrote the game, and you can leave him a message describing what happened.",
    "He reads his mail on the Zandervale support board, or ask your sysop to pass it on.",
};

struct PlayerState {
    std::string name;  // also the player's key in the score file
    std::string tag;  // carried; at most 8 characters
    int16_t carried3 = 0;  // becomes 41 when the player is put out
    int16_t cash = 0;
    int16_t holdingCount = 0;
    std::array<int16_t, 2> carried6 = {};
    int16_t carried8 = 0;  // becomes 1000 when the player is put out
    std::string lastTurn;  // MM/DD/YY
    int16_t carried10 = 0;
    int16_t outFlag = 0;  // 0 in the game, 1 out
    int16_t carried12 = 0;
    std::array<int32_t, MaxHoldings + 1> holdings = {};  // 1..holdingCount
    std::array<std::array<int16_t, 41>, 2> numberTables = {};
    std::array<std::array<char, 41>, 2> charTables = {};
    std::array<std::array<int16_t, 11>, 4> smallTables = {};  // entries 1..10
    std::array<int16_t, 2> tail = {};
};

struct GameState {
    int16_t status = 0;
    char holdFlag = 0;  // 'Y': the nightly run leaves the game alone
    int16_t playerCount = 0;
    std::array<int16_t, 4> carried4 = {};
    int16_t endDay = 0;  // day number after which the game is over; 0 for no limit
    std::array<int16_t, 2> carried9 = {};
    std::array<PlayerState, MaxPlayers + 1> players;  // 1..playerCount
};

// "rilo" and the game number.
std::string GameFileName(int number);
// "log" and the game number: the game's log, deleted when the game ends.
std::string GameLogName(int number);

// Reads the whole game from the start of `in`. A player count above 4 or a holding count above
// 26 is a range error (201) at its line, before anything of the game has been acted on.
void ReadGame(TextIn& in, GameState& game);

// The exit status after the ContactNotice (EX_DATAERR): cron must see that the night stopped.
inline constexpr int DamagedHoldingStop = 65;

// Writes the game in the order and line kinds ReadGame reads. A holding whose decimal text is
// shorter than 9 characters stops the run: see StopForDamagedHolding (a rewrite in progress is
// abandoned, its file left as it was).
void WriteGame(TextOut& out, const GameState& game);

std::string HoldingText(int32_t holding);
bool HoldingIsDamaged(int32_t holding);
// The first damaged holding of the game: true with its player and place in his list.
bool FindDamagedHolding(const GameState& game, int& player, int& holding);
// On standard error: the game file, the player and the holding's text, for the operator to mend.
void TellDamagedHolding(std::string_view file, const GameState& game, int player, int holding);
// The screen cleared and the ContactNotice shown; on standard error the game file, the player
// and the holding's text, for the operator to mend; the program ends with DamagedHoldingStop.
[[noreturn]] void StopForDamagedHolding(std::string_view file, const GameState& game, int player, int holding);

}  // namespace maint
