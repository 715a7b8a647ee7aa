#include "maint/nightly_run.h"

#include <array>
#include <utility>

#include "maint/calendar.h"
#include "maint/file_rewrite.h"
#include "maint/score.h"
#include "pc/program.h"
#include "screen/console.h"

namespace maint {

int16_t ExpiryDays = 0;

namespace {

// Property values by two-digit property code and level 1 to 8. The game keeps its prices to
// itself, so every entry is 0 and a player's worth is his cash.
constexpr std::array<std::array<int16_t, 9>, 100> ValueTable = {};

int16_t ValueAt(int code, int level) {
    if (code < 0 || code >= static_cast<int>(ValueTable.size()) || level < 1 || level > 8) return 0;
    return ValueTable[code][level];
}

// The game file, opened and its status read; false when it does not exist.
bool OpenGame(TextIn& in, int number, int16_t& status) {
    const std::string name = GameFileName(number);
    const int err = OpenText(in, name);
    if (err == pc::runerror::kFileNotFound) return false;
    if (err) pc::RunError(err, name);
    status = ReadInteger(in);
    return true;
}

// A maintained game read whole: status 2 and not held. False for any other file.
bool ReadMaintainedGame(int number, GameState& game) {
    static TextIn in;
    int16_t status = 0;
    if (!OpenGame(in, number, status)) return false;
    CloseText(in);
    if (status != InPlay) return false;
    const int err = OpenText(in, GameFileName(number));
    if (err) pc::RunError(err, GameFileName(number));
    ReadGame(in, game);
    CloseText(in);
    return game.holdFlag != 'Y';
}

void DeleteGame(int number) {
    const std::string name = GameFileName(number);
    if (const int err = pc::dos::Delete(name)) pc::RunError(err, name);
}

void DeleteGameLog(int number) { pc::dos::Delete(GameLogName(number)); }

void RecordResults(const GameState& game) {
    for (int i = 1; i <= game.playerCount; ++i) RecordResult(game.players[i].name, game.players[i].outFlag == 0);
}

std::string_view Characters(const std::string& text, size_t from, size_t count) {
    if (from > text.size()) return {};
    return std::string_view(text).substr(from - 1, count);
}

}  // namespace

std::string GameLogName(int number) { return "log" + std::to_string(number); }

bool ReadControlFile() {
    static TextIn in;
    const int err = OpenText(in, ControlFileName);
    if (err == pc::runerror::kFileNotFound) {
        screen::console::ConsoleWriteLine("Rilomain.ctl is missing");
        return false;
    }
    if (err) pc::RunError(err, ControlFileName);
    ExpiryDays = ReadInteger(in);
    HallTextPath = ReadText(in, 255);
    HallAnsiPath = ReadText(in, 255);
    CloseText(in);
    return true;
}

int16_t Age(std::string_view date) { return static_cast<int16_t>(DayNumber(TodayText()) - DayNumber(date)); }

void ExpireWaitingGames() {
    static TextIn in;
    for (int n = 1; n <= LastGame; ++n) {
        int16_t status = 0;
        if (!OpenGame(in, n, status)) continue;
        if (status != Waiting) {
            CloseText(in);
            continue;
        }
        ReadText(in, 255);
        const std::string waitingSince = ReadText(in, 255);
        CloseText(in);
        if (Age(waitingSince) > ExpiryDays) DeleteGame(n);
    }
}

void RetireIdlePlayers() {
    static GameState game;
    static TextOut out;
    for (int n = 1; n <= LastGame; ++n) {
        if (!ReadMaintainedGame(n, game)) continue;
        for (int i = 1; i <= game.playerCount; ++i)
            if (Age(game.players[i].lastTurn) > ExpiryDays && game.players[i].outFlag == 0) PutOut(game, i);
        // Every holding is checked before the new file is begun, so a damaged one never
        // leaves anything behind; WriteGame checks again as it writes.
        for (int i = 1; i <= game.playerCount; ++i)
            for (int k = 1; k <= game.players[i].holdingCount; ++k)
                if (HoldingIsDamaged(game.players[i].holdings[k])) StopForDamagedHolding();
        BeginRewrite(out, GameFileName(n));
        WriteGame(out, game);
        FinishRewrite(out);
    }
}

void EndDesertedGames() {
    static GameState game;
    for (int n = 1; n <= LastGame; ++n) {
        if (!ReadMaintainedGame(n, game)) continue;
        int stillIn = 0;
        for (int i = 1; i <= game.playerCount; ++i)
            if (game.players[i].outFlag == 0) ++stillIn;
        if (stillIn == 0) {
            DeleteGame(n);
            DeleteGameLog(n);
        } else if (stillIn == 1) {
            RecordResults(game);
            WriteHallOfFame();
            DeleteGame(n);
            DeleteGameLog(n);
        }
    }
}

void EndOverdueGames() {
    static GameState game;
    for (int n = 1; n <= LastGame; ++n) {
        if (!ReadMaintainedGame(n, game)) continue;
        if (game.endDay == 0 || DayNumber(TodayText()) <= game.endDay) continue;
        std::array<int16_t, MaxPlayers + 1> worth = {};
        for (int i = 1; i <= game.playerCount; ++i) worth[i] = Worth(game.players[i]);
        int16_t best = worth[1];
        for (int i = 2; i <= game.playerCount; ++i)
            if (worth[i] > best) best = worth[i];
        for (int i = 1; i <= game.playerCount; ++i) game.players[i].outFlag = worth[i] == best ? 0 : 1;
        DeleteGame(n);
        DeleteGameLog(n);
        RecordResults(game);
        WriteHallOfFame();
    }
}

void PutOut(GameState& game, int player) {
    PlayerState& p = game.players[player];
    p.carried3 = 41;
    p.cash = 0;
    p.carried8 = 1000;
    p.holdingCount = 0;
    p.outFlag = 1;
    SortHoldings(game);
}

void SortHoldings(GameState& game) {
    for (int i = 1; i <= game.playerCount; ++i) {
        PlayerState& p = game.players[i];
        for (int sweep = 1; sweep < p.holdingCount; ++sweep)
            for (int k = 1; k < p.holdingCount; ++k)
                if (HoldingKey(p.holdings[k]) > HoldingKey(p.holdings[k + 1])) std::swap(p.holdings[k], p.holdings[k + 1]);
    }
}

int16_t HoldingKey(int32_t holding) {
    const std::string text = HoldingText(holding);
    if (Characters(text, 2, 1) == "4") return -2;
    if (Characters(text, 2, 2) == "23") return 0;
    return LenientInt(Characters(text, 4, 2));
}

int16_t Worth(const PlayerState& player) {
    int16_t worth = player.cash;
    auto add = [&worth](int value) { worth = static_cast<int16_t>(worth + value); };
    for (int k = 1; k <= player.holdingCount; ++k) {
        const std::string text = HoldingText(player.holdings[k]);
        const int code = LenientInt(Characters(text, 6, 2));
        const int level = LenientInt(Characters(text, 8, 1));
        add(20 * ValueAt(code, 8));
        const bool special = Characters(text, 2, 1) == "4" || Characters(text, 2, 2) == "23";
        if (special) break;
        add(10 * ValueAt(code, level));
        if (level <= 2) add(ValueAt(code, level));
    }
    return worth;
}

}  // namespace maint
