/*
 * Gathers what the nightly run does and tells it in the way the Telling mode asks for. StartReport
 * sets the mode and clears the shared counters; the Tell functions then count events and hand
 * sentences to Say, which prints them in a dry run alone. In Summary mode Summarize runs at the
 * program's exit and builds its text from the counters, so a run that stops half way is reported
 * as well. Warnings about files that end early and about odd dates go to standard error in every
 * mode.
 */
#include "maint/night_report.h"

#include <set>
#include <string>

#include "maint/calendar.h"
#include "maint/file_rewrite.h"
#include "maint/nightly_run.h"
#include "pc/dos_files.h"
#include "pc/program.h"

namespace maint {
namespace {

Telling Mode = Telling::Nothing;
// Set by TellNightDone; if still false at exit, the summary says that the run stopped before its
// end.
bool Done = false;
bool FinishedStopped = false;
int Expired = 0, PutOutCount = 0, Rewritten = 0, EndedWithResult = 0, EndedWithout = 0;
// A set, so a score record written for two games in one night counts once: records 3 and 5, then 5
// and 8, make 3 records, not 4.
std::set<int> RecordsWritten;

void Say(const std::string& line) {
    if (Mode == Telling::DryRun) pc::StdOutWrite(line + "\n");
}

// Just 1 takes the singular, so 0 gives "0 games". The words passed may carry a verb, as in
// "player is" and "players are".
std::string Count(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "Ann", "Ann and Ben", "Ann, Ben and Cy".
std::string NameList(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += pc::Printable(names[i]);
    }
    return out;
}

// The date text keeps two digits of the year: 2024 is written 24 and read back as 1924, which lies
// before 1985 and so gives day 0.
bool TodayIsDayZero() { return pc::dos::GetDate().year >= 2000; }

std::string DayZeroNote() {
    return "Today (" + TodayText() +
           ") is in the year 2000 or later: the game's calendar reads MM/DD/YY as 19YY, so "
           "today is day 0 to it and no game or player can expire and no time limit can pass.";
}

// Each record of `plan` that `numbers` name (all of them when `numbers` is empty), as it would stand.
void TellRecords(const ScorePlan& plan, const std::vector<int>& numbers) {
    // The set puts the numbers in rising order and drops duplicates. Each number given must have
    // an entry in the plan, since at() below has no fallback for a missing one.
    std::set<int> which(numbers.begin(), numbers.end());
    if (numbers.empty())
        for (const auto& entry : plan.records) which.insert(entry.first);
    for (const int number : which) {
        // Counted here and not in Say, so the total is right in a mode that prints nothing at this
        // point.
        RecordsWritten.insert(number);
        const ScoreRecord r = DecodeScoreRecord(plan.records.at(number).data());
        Say("  " + std::string(ScoreFileName) + " record " + std::to_string(number) + ", " + pc::Printable(r.name) +
            ": " + std::to_string(r.gamesWon) + " won, " + std::to_string(r.gamesLost) + " lost.");
    }
}

void Summarize() {
    if (Mode != Telling::Summary) return;
    std::string line = "rilomain: " + pc::Printable(pc::dos::CurrentDirectory()) + " on " + TodayText() + ": ";
    if (FinishedStopped) line += "finished the ending of a game that a stopped run had left; ";
    line += Count(Expired, "waiting game", "waiting games") + " expired, " + Count(PutOutCount, "player", "players") +
            " put out, " + Count(Rewritten, "game", "games") + " rewritten, " +
            Count(EndedWithResult, "game", "games") + " ended with a result and " + std::to_string(EndedWithout) +
            " without, " + Count(static_cast<int>(RecordsWritten.size()), "score record", "score records") + " written";
    if (LeftoversRemoved() > 0)
        line += ", " + Count(LeftoversRemoved(), "file", "files") + " left by a stopped run deleted";
    if (CutShortGames() > 0)
        line += ", " + Count(CutShortGames(), "game file that ends early", "game files that end early") + " left alone";
    line += Done ? ".\n" : "; the run stopped before its end: run it again once the cause is put right.\n";
    if (TodayIsDayZero()) line += "rilomain: " + DayZeroNote() + "\n";
    pc::StdErrWrite(line);
}

}  // namespace

// Belongs before the other Tell calls, since it throws away whatever was counted until then.
void StartReport(Telling telling) {
    Mode = telling;
    Done = FinishedStopped = false;
    Expired = PutOutCount = Rewritten = EndedWithResult = EndedWithout = 0;
    RecordsWritten.clear();
    if (Mode == Telling::Summary) pc::AddExitProc(Summarize);
}

void TellControlFile() {
    Say("rilomain --dry-run in " + pc::Printable(pc::dos::CurrentDirectory()) +
        ": what tonight's run would do. Nothing is changed.");
    Say("Today is " + TodayText() + ", day " + std::to_string(DayNumber(TodayText())) +
        "; a waiting game or a player's last turn expires after " + Count(ExpiryDays, "day", "days") + ".");
    if (TodayIsDayZero()) Say(DayZeroNote());
}

// This ending is not added to the games ended with or without a result; the summary mentions it in
// words of its own. Its records do go into RecordsWritten, through the empty list that stands for
// the whole plan.
void TellStoppedEnding(int game, const ScorePlan& results, bool deletesGame) {
    FinishedStopped = true;
    const std::string files = GameFileName(game) + " and " + GameLogName(game);
    Say("A stopped run left the ending of game " + std::to_string(game) + " unfinished; it would be finished first" +
        (results.records.empty() ? ": " : ": its records written, the hall of fame rewritten, ") +
        (deletesGame ? files + " deleted." : files + " left as they are (a new game has taken its number)."));
    TellRecords(results, {});
}

void TellExpired(int game, std::string_view waitingSince, int16_t age) {
    ++Expired;
    Say("Game " + std::to_string(game) + " has waited for players since '" + pc::Printable(waitingSince) + "' (" +
        Count(age, "day", "days") + "): it would be deleted.");
}

void TellPutOut(int game, const PlayerState& player, int16_t age) {
    ++PutOutCount;
    Say("Game " + std::to_string(game) + ": " + pc::Printable(player.name) + " would be put out (last turn '" +
        pc::Printable(player.lastTurn) + "', " + Count(age, "day", "days") + " ago).");
}

// Counted without a sentence: the number appears in the summary, but a dry run does not tell it.
void TellRewritten(int) { ++Rewritten; }

void TellEnded(int game, const GameState& state, bool overdue, const ScorePlan& plan, const std::vector<int>& records) {
    const std::string which = "Game " + std::to_string(game);
    // This return also keeps an empty list away from TellRecords, which would take it to mean
    // every record of the plan.
    if (records.empty()) {
        ++EndedWithout;
        Say(which + " has no player left in: it would be deleted without a result.");
        return;
    }
    ++EndedWithResult;
    std::vector<std::string> winners, losers;
    // Whoever is not out wins, so a game past its time limit can have several winners: out flags
    // 0, 1 and 0 for Ann, Ben and Cy give "Winning: Ann and Cy; losing: Ben".
    for (int i = 1; i <= state.playerCount; ++i)
        (state.players[i].outFlag == 0 ? winners : losers).push_back(state.players[i].name);
    std::string line = which + (overdue ? " is past its time limit (day " + std::to_string(state.endDay) + ")"
                                        : std::string(" has one player left in"));
    line += ": it would end. Winning: " + NameList(winners);
    if (!losers.empty()) line += "; losing: " + NameList(losers);
    Say(line + ".");
    TellRecords(plan, records);
}

void TellDamaged(int game) {
    Say("Game " + std::to_string(game) +
        " holds a damaged holding: the run would stop there with the notice to "
        "contact the game's author, and go no further.");
}

// Adds to no counter here: the summary takes the number of such games from CutShortGames. A dry
// run tells the case twice, on standard error and in its own text.
void TellCutShort(int game, int endedAt) {
    const std::string file = GameFileName(game);
    pc::StdErrWrite("rilomain: " + file + " ends early, at line " + std::to_string(endedAt) +
                    ", before the game's last line: it is left as it is (not rewritten, ended or deleted, no "
                    "result counted); put back a whole copy of it, or move it aside\n");
    Say("Game " + std::to_string(game) + ": " + file + " ends early, at line " + std::to_string(endedAt) +
        ": it would be left as it is.");
}

void TellNotADate(int game, int player, std::string_view name, std::string_view what, std::string_view date,
                  int16_t age) {
    std::string whose = GameFileName(game);
    // With player 0 the date is the game's own, and the message names the file alone.
    if (player > 0) whose += ", player " + std::to_string(player) + " (" + pc::Printable(name) + ")";
    pc::StdErrWrite("rilomain: " + whose + ": " + std::string(what) + " '" + pc::Printable(date) +
                    "' is not MM/DD/YY; the game's calendar reads it as day " + std::to_string(DayNumber(date)) +
                    ", " + Count(age, "day", "days") + " ago\n");
}

// Belongs at the very end of the night: a stop after this call would still be summed up as a
// finished run.
void TellNightDone() {
    Done = true;
    Say("In all: " + Count(Expired, "waiting game expires", "waiting games expire") + ", " +
        Count(PutOutCount, "player is", "players are") + " put out, " +
        Count(EndedWithResult, "game ends", "games end") + " with a result and " + std::to_string(EndedWithout) +
        " without, " + Count(static_cast<int>(RecordsWritten.size()), "score record is", "score records are") +
        " updated.");
}

}  // namespace maint
