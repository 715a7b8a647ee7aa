/*
 * Carries the end of a game across a stop at any point. EncodeJournal packs the game number, the
 * file's fingerprint and the score records into bytes, and WriteJournal puts them on the disk;
 * FinishEnding then does the work they describe. After a stop, ReadJournal checks those bytes
 * through DecodeJournal and rebuilds the same GameEnding for FinishEnding to carry out again.
 * EncodeJournal and DecodeJournal share one byte layout and must change together, with a new tag
 * if journals already written are to stay readable.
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

// The journal: a tag, the game number, the number of records, the game file's size and hash (4
// bytes each, least significant first), each record's number (4 bytes) and its 64 bytes, then a
// checksum of all that goes before it. A journal of the first kind (tag 01) has no size and hash.
constexpr std::string_view kTag = "RILOJNL\x02";
constexpr std::string_view kFirstTag = "RILOJNL\x01";
constexpr size_t kRecordEntry = 4 + ScoreRecordSize;
constexpr size_t kMaxJournal = kTag.size() + 2 + 8 + MaxPlayers * kRecordEntry + 4;

uint32_t Checksum(std::string_view bytes) {  // FNV-1a
    uint32_t sum = 2166136261u;
    for (const char c : bytes) sum = (sum ^ static_cast<unsigned char>(c)) * 16777619u;
    return sum;
}

// Fixes the byte order whatever the machine's own: 0x01020304 goes out as 04 03 02 01, and
// NumberAt puts it together again from the last byte to the first.
void AppendNumber(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

uint32_t NumberAt(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string EncodeJournal(const GameEnding& ending) {
    std::string out(kTag);
    out += static_cast<char>(ending.game);
    out += static_cast<char>(ending.results.records.size());
    AppendNumber(out, ending.file.size);
    AppendNumber(out, ending.file.hash);
    for (const auto& [number, bytes] : ending.results.records) {
        AppendNumber(out, static_cast<uint32_t>(number));
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    AppendNumber(out, Checksum(out));
    return out;
}

// The game a journal names, 0 when not even that can be read.
int NamedGame(std::string_view bytes) {
    // Looks at the tag and the game byte but not at the checksum, so ReadJournal can still name
    // the game of a damaged journal.
    if (bytes.size() <= kTag.size() || (bytes.substr(0, kTag.size()) != kTag && bytes.substr(0, kTag.size()) != kFirstTag))
        return 0;
    const int game = static_cast<unsigned char>(bytes[kTag.size()]);
    return game >= 1 && game <= LastGame ? game : 0;
}

bool DecodeJournal(std::string_view bytes, GameEnding& ending) {
    const bool fingerprinted = bytes.substr(0, kTag.size()) == kTag;
    const size_t head = kTag.size() + 2 + (fingerprinted ? 8 : 0);
    const int game = NamedGame(bytes);
    // Must come before the reads below: it makes sure that the count byte and the four checksum
    // bytes are there.
    if (game == 0 || bytes.size() < head + 4) return false;
    const size_t count = static_cast<unsigned char>(bytes[kTag.size() + 1]);
    // The length has to fit the count exactly: two records under the present tag make 18 + 2 * 68
    // + 4 = 158 bytes, and one byte more or less is refused.
    if (count > MaxPlayers || bytes.size() != head + count * kRecordEntry + 4) return false;
    if (NumberAt(bytes, bytes.size() - 4) != Checksum(bytes.substr(0, bytes.size() - 4))) return false;
    ending = {game, {}, {}};
    if (fingerprinted) ending.file = {true, NumberAt(bytes, kTag.size() + 2), NumberAt(bytes, kTag.size() + 6)};
    int last = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = head + i * kRecordEntry;
        const uint32_t number = NumberAt(bytes, at);
        // Numbers must rise strictly from 1, so 0, a duplicate or a wrong order is refused. The
        // upper bound keeps number times record size within 32 bits. On this return `ending` may
        // already be partly filled.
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
    // One byte more than the longest journal, so an overlong file shows as too long in
    // DecodeJournal instead of being cut to a length that could pass.
    std::array<char, kMaxJournal + 1> buffer;
    uint32_t got = 0;
    err = pc::dos::Read(file, buffer.data(), buffer.size(), got);
    pc::dos::Close(file);
    if (err) pc::RunError(err, JournalFileName);
    const std::string_view bytes(buffer.data(), got);
    if (!DecodeJournal(bytes, ending)) {
        const int game = NamedGame(bytes);
        pc::StdErrWrite(std::string("rilomain: ") + std::string(JournalFileName) +
                        " is not whole or not rilomain's own (it fails its check: a copy, an edit, a disk fault)" +
                        (game > 0 ? "; it names game " + std::to_string(game) : std::string("; no game can be read in it")) +
                        ". Nothing was changed. Moving it aside (mv " + std::string(JournalFileName) + " " +
                        std::string(JournalFileName) + ".bad) lets the nights go on" +
                        (game > 0 ? "; then check that game " + std::to_string(game) + "'s results are in " +
                                        std::string(ScoreFileName) + " once"
                                  : std::string()) +
                        "\n");
        pc::RunError(pc::runerror::kDiskReadError, JournalFileName);
    }
    return true;
}

GameFingerprint FingerprintGame(int number) {
    const std::string name = GameFileName(number);
    pc::dos::Handle file = -1;
    const int err = pc::dos::Open(name, pc::dos::Access::Read, file);
    if (err == pc::runerror::kFileNotFound) return {};
    if (err) pc::RunError(err, name);
    static std::array<char, 65536> buffer;
    // The same hash as Checksum, carried from block to block, so the block sizes do not affect it.
    // An empty file is known, with size 0 and the starting hash; a missing one is not known.
    GameFingerprint print{true, 0, 2166136261u};
    for (uint32_t got = 0;; print.size += got) {
        if (const int failed = pc::dos::Read(file, buffer.data(), buffer.size(), got)) {
            pc::dos::Close(file);
            pc::RunError(failed, name);
        }
        if (got == 0) break;
        for (uint32_t i = 0; i < got; ++i) print.hash = (print.hash ^ static_cast<unsigned char>(buffer[i])) * 16777619u;
    }
    pc::dos::Close(file);
    return print;
}

bool EndsTheGameThere(const GameEnding& ending) {
    // A journal without a fingerprint cannot tell two games apart, so it takes whatever file is
    // there as its own.
    if (!ending.file.known) return true;
    const GameFingerprint now = FingerprintGame(ending.game);
    return !now.known || now == ending.file;
}

// The journal goes last, so a stop at an earlier step leaves it there to start the whole step
// again. It must be on the disk at the call: at the last delete even a missing journal is an
// error.
void FinishEnding(const GameEnding& ending) {
    ApplyScorePlan(ending.results);
    if (!ending.results.records.empty()) WriteHallOfFame();
    // A stopped run may have deleted the game already, and a new game may have taken its number.
    const std::string game = GameFileName(ending.game);
    if (!EndsTheGameThere(ending)) {
        pc::StdErrWrite("rilomain: " + game + " is not the game the stopped run was ending (a new game took its "
                        "number): it and " + GameLogName(ending.game) + " are left as they are\n");
    } else {
        // A rerun finds no game file when the stopped run got past this delete, so that one error
        // is let through.
        if (const int err = pc::dos::Delete(game); err && err != pc::runerror::kFileNotFound) pc::RunError(err, game);
        pc::dos::Delete(GameLogName(ending.game));
    }
    if (const int err = pc::dos::Delete(JournalFileName)) pc::RunError(err, JournalFileName);
}

}  // namespace maint
