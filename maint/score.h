// The score file "score.dat": one 64-byte record per player name with his games won and lost,
// and the two hall-of-fame files listed from it (plain text and ANSI colour).
#pragma once
#include <cstdint>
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

// Counts one game won or lost for `name` (only its first 61 characters count). A count already
// at 255 stays there.
void RecordResult(std::string_view name, bool won);
// Rewrites both hall-of-fame files from the whole score file.
void WriteHallOfFame();

// On the open score file: the number of the first record named `name` (cut to 61), 0 when
// none; writes "usernum=N" on the console. A short piece reached at the end is a read error.
int FindPlayer(pc::dos::Handle file, std::string_view name);
// The first free record ("***"), else one past the last record.
int FreeSlot(pc::dos::Handle file);

// The 64 bytes of a record as stored, and back.
void EncodeScoreRecord(const ScoreRecord& record, unsigned char* bytes);
ScoreRecord DecodeScoreRecord(const unsigned char* bytes);

}  // namespace maint
