/*
 * Moves one game between its text file and a GameState. ReadGame and WriteGame go through the same
 * fields in the same order, with ReadPlayer and WritePlayer doing so for a player, so a change on
 * one side needs the same change on the other. Counts stand before the lists they measure and are
 * checked on reading. Holdings are checked on writing, where a damaged one ends the program
 * through StopForDamagedHolding; FindDamagedHolding lets a caller look for one beforehand.
 */
#include "maint/game_file.h"

#include "pc/program.h"
#include "screen/console.h"

namespace maint {
namespace {

// Keeps the loops from 1 to the count inside arrays of `limit` + 1 slots: 26 holdings fill slots 1
// to 26, while a count of 27 stops the run before a holding is read.
int16_t ReadCount(TextIn& in, int16_t limit) {
    const int16_t value = ReadInteger(in);
    if (value > limit) pc::RunError(pc::runerror::kRangeCheck, in.name + " line " + std::to_string(in.integerLine));
    return value;
}

void ReadPlayer(TextIn& in, PlayerState& p) {
    p.name = ReadText(in, 255);
    p.tag = ReadText(in, 8);
    p.carried3 = ReadInteger(in);
    p.cash = ReadInteger(in);
    p.holdingCount = ReadCount(in, MaxHoldings);
    for (auto& v : p.carried6) v = ReadInteger(in);
    p.carried8 = ReadInteger(in);
    p.lastTurn = ReadText(in, 255);
    p.carried10 = ReadInteger(in);
    p.outFlag = ReadInteger(in);
    p.carried12 = ReadInteger(in);
    for (int k = 1; k <= p.holdingCount; ++k) p.holdings[k] = ReadHolding(in);
    // The tables are interleaved: entry 0 of both, then entry 1 of both, up to entry 40. Swapping
    // the two loops would still read 82 numbers but put most of them in the wrong place.
    for (int k = 0; k <= 40; ++k)
        for (auto& table : p.numberTables) table[k] = ReadInteger(in);
    for (int k = 0; k <= 40; ++k)
        for (auto& table : p.charTables) table[k] = ReadChar(in);
    for (int k = 1; k <= 10; ++k)
        for (auto& table : p.smallTables) table[k] = ReadInteger(in);
    for (auto& v : p.tail) v = ReadInteger(in);
}

void WritePlayer(TextOut& out, const GameState& game, int player) {
    const PlayerState& p = game.players[player];
    WriteLine(out, p.name);
    WriteLine(out, p.tag);
    WriteIntegerLine(out, p.carried3);
    WriteIntegerLine(out, p.cash);
    WriteIntegerLine(out, p.holdingCount);
    for (auto v : p.carried6) WriteIntegerLine(out, v);
    WriteIntegerLine(out, p.carried8);
    WriteLine(out, p.lastTurn);
    WriteIntegerLine(out, p.carried10);
    WriteIntegerLine(out, p.outFlag);
    WriteIntegerLine(out, p.carried12);
    for (int k = 1; k <= p.holdingCount; ++k) {
        // Takes the whole game and the player's number, not just the holding, because the message
        // names the player and the place in the list.
        if (HoldingIsDamaged(p.holdings[k])) StopForDamagedHolding(out.name, game, player, k);
        WriteIntegerLine(out, p.holdings[k]);
    }
    for (int k = 0; k <= 40; ++k)
        for (const auto& table : p.numberTables) WriteIntegerLine(out, table[k]);
    for (int k = 0; k <= 40; ++k)
        for (const auto& table : p.charTables) WriteCharLine(out, table[k]);
    for (int k = 1; k <= 10; ++k)
        for (const auto& table : p.smallTables) WriteIntegerLine(out, table[k]);
    for (auto v : p.tail) WriteIntegerLine(out, v);
}

}  // namespace

std::string GameFileName(int number) { return "rilo" + std::to_string(number); }
std::string GameLogName(int number) { return "log" + std::to_string(number); }

std::string HoldingText(int32_t holding) { return std::to_string(holding); }

// True when the decimal text, minus sign included, has fewer than 9 characters, hence the uneven
// bounds: 99999999 and -9999999 have 8 and are damaged, 100000000 and -10000000 have 9 and are
// not. Zero is damaged too.
bool HoldingIsDamaged(int32_t holding) { return holding < 100000000 && holding > -10000000; }

// The caller's variables are the loop counters: on true they point at the holding found, on false
// they have run past the end and must not be used as indexes.
bool FindDamagedHolding(const GameState& game, int& player, int& holding) {
    for (player = 1; player <= game.playerCount; ++player)
        for (holding = 1; holding <= game.players[player].holdingCount; ++holding)
            if (HoldingIsDamaged(game.players[player].holdings[holding])) return true;
    return false;
}

void TellDamagedHolding(std::string_view file, const GameState& game, int player, int holding) {
    const PlayerState& p = game.players[player];
    pc::StdErrWrite("rilomain: " + pc::Printable(file) + ", player " + std::to_string(player) + " (" +
                    pc::Printable(p.name) + "), holding " + std::to_string(holding) + ": '" +
                    HoldingText(p.holdings[holding]) +
                    "' is damaged (a holding has at least 9 characters); the night stopped there, nothing of "
                    "this game was changed: mend the game file and run rilomain again\n");
}

void StopForDamagedHolding(std::string_view file, const GameState& game, int player, int holding) {
    screen::console::ClearWindow();
    for (std::string_view line : ContactNotice) screen::console::ConsoleWriteLine(line);
    TellDamagedHolding(file, game, player, holding);
    pc::Terminate(DamagedHoldingStop);
}

// Slots above playerCount are not cleared, so a GameState read into a second time can still hold
// players of the earlier game there; go by the count.
void ReadGame(TextIn& in, GameState& game) {
    game.status = ReadInteger(in);
    game.holdFlag = ReadChar(in);
    game.playerCount = ReadCount(in, MaxPlayers);
    for (auto& v : game.carried4) v = ReadInteger(in);
    game.endDay = ReadInteger(in);
    for (auto& v : game.carried9) v = ReadInteger(in);
    for (int i = 1; i <= game.playerCount; ++i) ReadPlayer(in, game.players[i]);
}

void WriteGame(TextOut& out, const GameState& game) {
    WriteIntegerLine(out, game.status);
    WriteCharLine(out, game.holdFlag);
    WriteIntegerLine(out, game.playerCount);
    for (auto v : game.carried4) WriteIntegerLine(out, v);
    WriteIntegerLine(out, game.endDay);
    for (auto v : game.carried9) WriteIntegerLine(out, v);
    for (int i = 1; i <= game.playerCount; ++i) WritePlayer(out, game, i);
}

}  // namespace maint
