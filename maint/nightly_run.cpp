#include "maint/nightly_run.h"

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "maint/calendar.h"
#include "maint/file_rewrite.h"
#include "maint/game_ending.h"
#include "maint/night_report.h"
#include "maint/score.h"
#include "pc/program.h"
#include "screen/console.h"

namespace maint {

int16_t ExpiryDays = 0;

namespace {

// Property values by two-digit property code and level 1 to 8. The game keeps its prices to
// itself, so every entry is 0 and a player's worth is his cash.
constexpr std::array<std::array<int16_t, 9>, 100> ValueTable = {};

// A code or level outside the table is worth 0 rather than read out of bounds. Column 0 exists
// only so that the level can be the index as it is.
int16_t ValueAt(int code, int level) {
    if (code < 0 || code >= static_cast<int>(ValueTable.size()) || level < 1 || level > 8) return 0;
    return ValueTable[code][level];
}

// The game file, opened and its status read; false when it does not exist.
bool OpenGame(TextIn& in, int number, int16_t& status) {
    // On true the file is still open just after its status, and closing it is up to the caller. A
    // missing file is an ordinary gap in the numbering; other errors end the run.
    const std::string name = GameFileName(number);
    const int err = OpenText(in, name);
    if (err == pc::runerror::kFileNotFound) return false;
    if (err) pc::RunError(err, name);
    status = ReadInteger(in);
    return true;
}

// Positions count from 1, so `from` must be at least 1: from "156782345", 4 and 2 give "78". Text
// that is too short gives fewer characters or none, not an error.
std::string_view Characters(const std::string& text, size_t from, size_t count) {
    if (from > text.size()) return {};
    return std::string_view(text).substr(from - 1, count);
}

bool Dry = false;
std::set<int> GoneGames;  // dry run: the games the night has ended so far
ScorePlan NightPlan;  // dry run: score.dat as the night so far would leave it
std::set<int> CutShort;  // game files that end before their last line, left alone

// A game file that the reader found cut short (a crash of the game, a full disk, a bad copy):
// reading on would take what is missing for zeros and empty names and destroy the game's real
// results, so it is left as it is. Told once a night; true when `in` ran out.
bool LeftCutShort(int number, const TextIn& in) {
    if (!in.ranOut) return false;
    if (CutShort.insert(number).second) TellCutShort(number, in.endedAt);
    return true;
}

void CheckDate(int number, int player, const std::string& name, std::string_view what, const std::string& date) {
    if (!IsDateText(date)) TellNotADate(number, player, name, what, date, Age(date));
}

// Puts out every player whose last turn is too old (pass 2).
void RetireIdle(int number, GameState& game, bool tell) {
    for (int i = 1; i <= game.playerCount; ++i) {
        const int16_t age = Age(game.players[i].lastTurn);
        // The limit itself is still in time: with 10 days, an age of 10 stays and 11 goes. Players
        // already out are passed over, so they are not told or counted again on a later night.
        if (age > ExpiryDays && game.players[i].outFlag == 0) {
            if (tell) TellPutOut(number, game.players[i], age);
            PutOut(game, i);
        }
    }
}

// A maintained game read whole: status 2 and not held. False for any other file. A dry run
// sees the game as pass 2 would have left it, and not at all once the night has ended it.
bool ReadMaintainedGame(int number, GameState& game, bool afterRetiring) {
    static TextIn in;
    if (Dry && GoneGames.contains(number)) return false;
    int16_t status = 0;
    if (!OpenGame(in, number, status)) return false;
    CloseText(in);
    if (status != InPlay) return false;
    const int err = OpenText(in, GameFileName(number));
    if (err) pc::RunError(err, GameFileName(number));
    ReadGame(in, game);
    CloseText(in);
    if (LeftCutShort(number, in) || game.holdFlag == 'Y') return false;
    if (Dry && afterRetiring) RetireIdle(number, game, false);
    return true;
}

void DeleteGame(int number) {
    const std::string name = GameFileName(number);
    if (const int err = pc::dos::Delete(name)) pc::RunError(err, name);
}

// Ends a game as one step: each player's result from his outFlag (none when `withResult` is
// false), both hall-of-fame files, the game and its log deleted.
void EndTheGame(int number, const GameState& game, bool overdue, bool withResult) {
    GameEnding ending{number, {}, {}};
    ScorePlan& plan = Dry ? NightPlan : ending.results;
    std::vector<int> records;
    if (withResult)
        for (int i = 1; i <= game.playerCount; ++i)
            records.push_back(PlanResult(plan, game.players[i].name, game.players[i].outFlag == 0, Dry));
    if (Dry) {
        GoneGames.insert(number);
        TellEnded(number, game, overdue, plan, records);
        return;
    }
    ending.file = FingerprintGame(number);
    WriteJournal(ending);
    TellEnded(number, game, overdue, plan, records);
    FinishEnding(ending);
}

// Where the hall-of-fame paths must not lead.
std::vector<std::string> OwnFileNames() {
    std::vector<std::string> names = {std::string(ScoreFileName), std::string(ControlFileName),
                                      std::string(JournalFileName)};
    for (int n = 1; n <= LastGame; ++n) {
        names.push_back(GameFileName(n));
        names.push_back(GameLogName(n));
    }
    return names;
}

// `line` is the path's line in the control file, used for the message alone. An empty path gets
// through, and the hall of fame then goes to standard output.
void RefuseHallOnOwnFile(std::string_view path, int line) {
    const std::string own = OwnFileAt(path);
    if (own.empty()) return;
    pc::StdErrWrite("rilomain: " + std::string(ControlFileName) + " line " + std::to_string(line) +
                    ": the hall-of-fame path '" + pc::Printable(path) + "' is the game's own file " + own +
                    "; nothing was changed\n");
    pc::Terminate(HallPathRefused);
}

}  // namespace

void StartNight(bool dryRun) {
    Dry = dryRun;
    GoneGames.clear();
    NightPlan = {};
    CutShort.clear();
}

int CutShortGames() { return static_cast<int>(CutShort.size()); }

bool IsDateText(std::string_view date) {
    auto digit = [&date](size_t i) { return date[i] >= '0' && date[i] <= '9'; };
    return date.size() == 8 && digit(0) && digit(1) && !digit(2) && digit(3) && digit(4) && !digit(5) && digit(6) &&
           digit(7);
}

bool ReadControlFile() {
    static TextIn in;
    const int err = OpenText(in, ControlFileName);
    if (err == pc::runerror::kFileNotFound) {
        screen::console::ConsoleWriteLine("Rilomain.ctl is missing");
        pc::StdErrWrite("rilomain: no " + std::string(ControlFileName) + " in " +
                        pc::Printable(pc::dos::CurrentDirectory()) + "; run rilomain in the game's directory\n");
        return false;
    }
    if (err) pc::RunError(err, ControlFileName);
    ExpiryDays = ReadInteger(in);
    HallTextPath = ReadText(in, 255);
    HallAnsiPath = ReadText(in, 255);
    CloseText(in);
    RefuseHallOnOwnFile(HallTextPath, 2);
    RefuseHallOnOwnFile(HallAnsiPath, 3);
    return true;
}

std::string OwnFileAt(std::string_view path) {
    if (path.empty()) return {};
    // Built on the first call and kept; the index FirstSameFile returns is a place in this list,
    // negative when no name matches.
    static const std::vector<std::string> own = OwnFileNames();
    const int found = pc::dos::FirstSameFile(path, own);
    return found < 0 ? std::string() : own[static_cast<size_t>(found)];
}

void FinishStoppedEnding() {
    GameEnding stopped;
    if (!ReadJournal(stopped)) return;
    if (!Dry) {
        TellStoppedEnding(stopped.game, stopped.results, true);
        FinishEnding(stopped);
        return;
    }
    const bool itsGame = EndsTheGameThere(stopped);
    TellStoppedEnding(stopped.game, stopped.results, itsGame);
    NightPlan = stopped.results;
    if (itsGame) GoneGames.insert(stopped.game);
}

// Day 130 less day 100 is 30. A date later than today gives a negative age, which does not exceed
// an expiry of 0 or more.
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
        if (LeftCutShort(n, in)) continue;
        CheckDate(n, 0, {}, "the date it waits from", waitingSince);
        const int16_t age = Age(waitingSince);
        if (age <= ExpiryDays) continue;
        if (!Dry) DeleteGame(n);
        TellExpired(n, waitingSince, age);
    }
}

void RetireIdlePlayers() {
    static GameState game;
    static TextOut out;
    for (int n = 1; n <= LastGame; ++n) {
        if (!ReadMaintainedGame(n, game, false)) continue;
        for (int i = 1; i <= game.playerCount; ++i)
            CheckDate(n, i, game.players[i].name, "the last turn", game.players[i].lastTurn);
        RetireIdle(n, game, true);
        // Every holding is checked before the new file is begun, so a damaged one never
        // leaves anything behind; WriteGame checks again as it writes.
        if (int player = 0, holding = 0; FindDamagedHolding(game, player, holding)) {
            if (!Dry) StopForDamagedHolding(GameFileName(n), game, player, holding);
            TellDamaged(n);
            TellDamagedHolding(GameFileName(n), game, player, holding);
            pc::Terminate(DamagedHoldingStop);
        }
        if (!Dry) {
            BeginRewrite(out, GameFileName(n));
            WriteGame(out, game);
            FinishRewrite(out);
        }
        TellRewritten(n);
    }
}

void EndDesertedGames() {
    static GameState game;
    for (int n = 1; n <= LastGame; ++n) {
        if (!ReadMaintainedGame(n, game, true)) continue;
        int stillIn = 0;
        for (int i = 1; i <= game.playerCount; ++i)
            if (game.players[i].outFlag == 0) ++stillIn;
        // One player left wins and the others lose; with nobody left, or no players at all, the
        // game goes without a result.
        if (stillIn <= 1) EndTheGame(n, game, false, stillIn == 1);
    }
}

void EndOverdueGames() {
    static GameState game;
    for (int n = 1; n <= LastGame; ++n) {
        if (!ReadMaintainedGame(n, game, true)) continue;
        // The last day still belongs to the game: with endDay 200 it ends on day 201.
        if (game.endDay == 0 || DayNumber(TodayText()) <= game.endDay) continue;
        std::array<int16_t, MaxPlayers + 1> worth = {};
        for (int i = 1; i <= game.playerCount; ++i) worth[i] = Worth(game.players[i]);
        int16_t best = worth[1];
        for (int i = 2; i <= game.playerCount; ++i)
            if (worth[i] > best) best = worth[i];
        // Everyone who shares the best worth wins: 500, 300 and 500 give flags 0, 1 and 0.
        // EndTheGame takes the results from these flags, which replace those read from the file
        // and are not written back to it.
        for (int i = 1; i <= game.playerCount; ++i) game.players[i].outFlag = worth[i] == best ? 0 : 1;
        EndTheGame(n, game, true, true);
    }
}

void PutOut(GameState& game, int player) {
    PlayerState& p = game.players[player];
    p.carried3 = 41;
    p.cash = 0;
    p.carried8 = 1000;
    // The entries stay in the array but lie beyond the count, so the loops over holdings no longer
    // reach them.
    p.holdingCount = 0;
    p.outFlag = 1;
    SortHoldings(game);
}

void SortHoldings(GameState& game) {
    for (int i = 1; i <= game.playerCount; ++i) {
        PlayerState& p = game.players[i];
        // A bubble sort with one sweep fewer than there are holdings, enough for any starting
        // order. Equal keys are not swapped and keep their order. A count of 0 or 1 does nothing.
        for (int sweep = 1; sweep < p.holdingCount; ++sweep)
            for (int k = 1; k < p.holdingCount; ++k)
                if (HoldingKey(p.holdings[k]) > HoldingKey(p.holdings[k + 1]))
                    std::swap(p.holdings[k], p.holdings[k + 1]);
    }
}

// Sorts holdings with a 4 as second character first, then by number: "141234567" gives -2,
// "123456789" gives 0 for its "23", and "156782345" gives 78 from characters 4 and 5. The 4 and 23
// tests must precede the general case.
int16_t HoldingKey(int32_t holding) {
    const std::string text = HoldingText(holding);
    if (Characters(text, 2, 1) == "4") return -2;
    if (Characters(text, 2, 2) == "23") return 0;
    return LenientInt(Characters(text, 4, 2));
}

int16_t Worth(const PlayerState& player) {
    int16_t worth = player.cash;
    // The sum is cut to 16 bits after each addition, so it wraps: 32767 plus 1 becomes -32768.
    auto add = [&worth](int value) { worth = static_cast<int16_t>(worth + value); };
    for (int k = 1; k <= player.holdingCount; ++k) {
        const std::string text = HoldingText(player.holdings[k]);
        const int code = LenientInt(Characters(text, 6, 2));
        const int level = LenientInt(Characters(text, 8, 1));
        add(20 * ValueAt(code, 8));
        const bool special = Characters(text, 2, 1) == "4" || Characters(text, 2, 2) == "23";
        if (special) break;
        add(10 * ValueAt(code, level));
        // Levels 1 and 2 thus count their value 11 times, higher ones 10; level 0 adds nothing,
        // since ValueAt refuses it.
        if (level <= 2) add(ValueAt(code, level));
    }
    return worth;
}

}  // namespace maint
