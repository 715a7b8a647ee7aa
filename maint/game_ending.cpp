/*
 * Makes the end of a game repeatable by way of a checksummed journal. WriteJournal encodes the
 * step and puts it in place through the file rewriter; FinishEnding applies the scores, deletes
 * the game's files and removes the journal last. After a stop in between, ReadJournal gets the
 * same step back, checked, for FinishEnding to run again.
 */
#include "maint/game_ending.h"

#include <array>
#include <string>

#include "maint/file_rewrite.h"
#include "maint/game_file.h"
#include "maint/nightly_run.h"
#include "pc/program.h"

namespace maint {
namespace {

// The journal: a tag, the game number, the number of records, each record's number (4 bytes,
// least significant first) and its 64 bytes, then a checksum of all that goes before it.
constexpr std::string_view kTag = "RILOJNL\x01";
constexpr size_t kRecordEntry = 4 + ScoreRecordSize;
// The 2 is one byte each for game number and record count, the last 4 the checksum. With 64-byte
// records, a journal of two takes 8 + 2 + 2 * 68 + 4 = 150 bytes.
constexpr size_t kMaxJournal = kTag.size() + 2 + MaxPlayers * kRecordEntry + 4;

uint32_t Checksum(std::string_view bytes) {  // FNV-1a
    uint32_t sum = 2166136261u;
    // The cast keeps bytes above 0x7F from being sign-extended, which would change the sum where
    // char is signed.
    for (const char c : bytes) sum = (sum ^ static_cast<unsigned char>(c)) * 16777619u;
    return sum;
}

void AppendNumber(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

// The caller must make sure that four bytes exist at `at`; no bounds are checked here.
uint32_t NumberAt(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string EncodeJournal(const GameEnding& ending) {
    std::string out(kTag);
    out += static_cast<char>(ending.game);
    out += static_cast<char>(ending.results.records.size());
    // DecodeJournal refuses numbers that do not rise, so the records have to be iterated in
    // ascending order.
    for (const auto& [number, bytes] : ending.results.records) {
        AppendNumber(out, static_cast<uint32_t>(number));
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    AppendNumber(out, Checksum(out));
    return out;
}

bool DecodeJournal(std::string_view bytes, GameEnding& ending) {
    const size_t head = kTag.size() + 2;
    if (bytes.size() < head + 4 || bytes.substr(0, kTag.size()) != kTag) return false;
    const int game = static_cast<unsigned char>(bytes[kTag.size()]);
    const size_t count = static_cast<unsigned char>(bytes[kTag.size() + 1]);
    // The exact length is settled here, before the checksum and the records are read at computed
    // offsets.
    if (game < 1 || game > LastGame || count > MaxPlayers || bytes.size() != head + count * kRecordEntry + 4)
        return false;
    if (NumberAt(bytes, bytes.size() - 4) != Checksum(bytes.substr(0, bytes.size() - 4))) return false;
    ending = {game, {}};
    int last = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = head + i * kRecordEntry;
        const uint32_t number = NumberAt(bytes, at);
        // Starting from last = 0, this refuses record 0, duplicates and descending numbers. The
        // upper bound keeps number times record size within 32 bits. A refusal here leaves
        // `ending` partly filled.
        if (number <= static_cast<uint32_t>(last) || number > UINT32_MAX / ScoreRecordSize) return false;
        last = static_cast<int>(number);
        auto& record = ending.results.records[last];
        bytes.substr(at + 4, ScoreRecordSize).copy(reinterpret_cast<char*>(record.data()), ScoreRecordSize);
    }
    return true;
}

}  // namespace

void WriteJournal(const GameEnding& ending) {
    static TextOut out;
    BeginRewrite(out, JournalFileName);
    WriteRaw(out, EncodeJournal(ending));
    FinishRewrite(out);
}

bool ReadJournal(GameEnding& ending) {
    pc::dos::Handle file = -1;
    int err = pc::dos::Open(JournalFileName, pc::dos::Access::Read, file);
    if (err == pc::runerror::kFileNotFound) return false;
    if (err) pc::RunError(err, JournalFileName);
    // One byte more than the longest valid journal, so an oversized file shows up as a wrong
    // length instead of being cut to a plausible one.
    std::array<char, kMaxJournal + 1> buffer;
    uint32_t got = 0;
    err = pc::dos::Read(file, buffer.data(), buffer.size(), got);
    pc::dos::Close(file);
    if (err) pc::RunError(err, JournalFileName);
    if (!DecodeJournal(std::string_view(buffer.data(), got), ending))
        pc::RunError(pc::runerror::kDiskReadError, JournalFileName);
    return true;
}

void FinishEnding(const GameEnding& ending) {
    ApplyScorePlan(ending.results);
    if (!ending.results.records.empty()) WriteHallOfFame();
    // A stopped run may have deleted the game already.
    const std::string game = GameFileName(ending.game);
    if (const int err = pc::dos::Delete(game); err && err != pc::runerror::kFileNotFound) pc::RunError(err, game);
    // The result is ignored: a log that is already gone does not stop the step.
    pc::dos::Delete(GameLogName(ending.game));
    // Must stay last: while the journal exists, a stop at any earlier point can be made good by
    // repeating the whole step.
    if (const int err = pc::dos::Delete(JournalFileName)) pc::RunError(err, JournalFileName);
}

}  // namespace maint
