// Ending a game is one step that later runs finish exactly once: its records in score.dat, both
// hall-of-fame files, and the deletion of the game and its log. The step is first written whole
// into a journal beside the games, then carried out, then the journal is removed; a run that
// finds a journal carries its step out again before anything else. The records are absolute,
// so writing them twice changes nothing.
#pragma once
#include <cstdint>
#include <string_view>

#include "maint/score.h"

namespace maint {

inline constexpr std::string_view JournalFileName = "rilomain.jnl";

// The game file a journal ends, as it stood: its size and a hash of its bytes. A new game made
// with the same number before the rerun is another file, and stays.
struct GameFingerprint {
    bool known = false;  // false in a journal of the first kind, which kept none
    uint32_t size = 0, hash = 0;
    bool operator==(const GameFingerprint&) const = default;
};

struct GameEnding {
    int game = 0;
    ScorePlan results;  // none: the game goes without a result and the hall of fame stays
    GameFingerprint file;
};

// The fingerprint of the game file `number`; not known when there is none.
GameFingerprint FingerprintGame(int number);

// Writes the journal of `ending`: a new file, flushed to the disk, then renamed into place. From
// then on the step is decided; FinishEnding carries it out.
void WriteJournal(const GameEnding& ending);

// The journal a stopped run left, into `ending`; false when there is none. One that does not
// read whole, as rilomain writes it, is a read error (100) at its name, and nothing is changed;
// standard error says why, which game it names where that can still be read, and that moving
// it aside lets the nights go on.
bool ReadJournal(GameEnding& ending);

// True while the game file is still the one `ending` ends (or is gone); false when a new game
// has taken its number.
bool EndsTheGameThere(const GameEnding& ending);

// Carries out the step of a journal, then removes the journal. The game file is deleted only
// when it is still the one the journal ends.
void FinishEnding(const GameEnding& ending);

}  // namespace maint
