// The score file "score.dat": one 64-byte record per player name with his games won and lost,
// and the two hall-of-fame files listed from it (plain text and ANSI colour).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "pc/dos_files.h"

namespace maint {

inline constexpr std::string_view ScoreFileName = "score.dat";
inline constexpr size_t ScoreNameLength = 61;
inline constexpr uint32_t ScoreRecordSize = 64;
inline constexpr std::string_view FreeRecordName = "***";

struct ScoreRecord {
    std::string name;  // at most 61 characters
    uint8_t gamesLost = 0;
    uint8_t gamesWon = 0;
};

// Where WriteHallOfFame writes; an empty path sends that file's lines to standard output.
extern std::string HallTextPath;
extern std::string HallAnsiPath;

// What counting a game's results will leave in score.dat, worked out before anything is
// written: each record the results touch, by its number, as it will stand. Planned records past
// the file's end follow it without a gap.
struct ScorePlan {
    std::map<int, std::array<unsigned char, ScoreRecordSize>> records;
};

// Counts one game won or lost for `name` (only its first 61 characters count) in `plan`, over
// score.dat as the plan would leave it: the scans of FindPlayer and FreeSlot, with their
// "usernum=" lines on the console (none when `quiet`); nothing is written. A missing score.dat
// counts as empty. A count already at 255 stays there. The answer is the record's number.
int PlanResult(ScorePlan& plan, std::string_view name, bool won, bool quiet = false);
// Writes each planned record in its place, creating score.dat when missing, and flushes the file
// to the disk. Writing the same plan again changes nothing.
void ApplyScorePlan(const ScorePlan& plan);
// PlanResult and ApplyScorePlan for one result.
void RecordResult(std::string_view name, bool won);
// Rewrites both hall-of-fame files from the whole score file.
void WriteHallOfFame();

// The 64 bytes of a record as stored, and back.
void EncodeScoreRecord(const ScoreRecord& record, unsigned char* bytes);
ScoreRecord DecodeScoreRecord(const unsigned char* bytes);

}  // namespace maint
