#include "maint/score.h"

#include <array>
#include <charconv>
#include <cstring>

#include "maint/file_rewrite.h"
#include "maint/text_lines.h"
#include "pc/program.h"
#include "screen/console.h"

namespace maint {

std::string HallTextPath;
std::string HallAnsiPath;

namespace {

constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kTitle = "                Zandervale Hall of Fame          ";
constexpr std::string_view kUnderline = "                -----------------------          ";
constexpr std::string_view kColumns = "Player\"s Name           Games Won      Games Lost";
constexpr size_t kNameColumn = 30;

std::string RecordPlace(int number) {
    std::string place(ScoreFileName);  // appended in steps: GCC 12 misreads the chained + as an overflow
    place += " record ";
    place += std::to_string(number);
    return place;
}

// Reads the score file from its first record in large blocks; a record that is cut short by
// the end of the file is a read error when the scan reaches it.
struct RecordScan {
    pc::dos::Handle file;
    uint32_t size = 0, offset = 0;  // file size; where the block in the buffer starts
    uint32_t filled = 0, next = 0;  // bytes in the buffer; next record's place in it
    int number = 0;  // of the record last returned
    std::array<unsigned char, 512 * ScoreRecordSize> buffer;
};

void StartScan(RecordScan& scan, pc::dos::Handle file) {
    scan.file = file;
    scan.offset = scan.filled = scan.next = 0;
    scan.number = 0;
    if (const int err = pc::dos::FileSize(file, scan.size)) pc::RunError(err, ScoreFileName);
    if (const int err = pc::dos::Seek(file, 0)) pc::RunError(err, ScoreFileName);
}

// The next record's bytes, or null at the end of the file.
const unsigned char* NextRecord(RecordScan& scan) {
    if (scan.offset + scan.next >= scan.size) return nullptr;
    ++scan.number;
    if (scan.next + ScoreRecordSize > scan.filled) {
        scan.offset += scan.next;
        const uint32_t want = std::min<uint32_t>(scan.buffer.size(), scan.size - scan.offset);
        if (const int err = pc::dos::Read(scan.file, scan.buffer.data(), want, scan.filled))
            pc::RunError(err, RecordPlace(scan.number));
        scan.next = 0;
        if (scan.filled < ScoreRecordSize) pc::RunError(pc::runerror::kDiskReadError, RecordPlace(scan.number));
    }
    const unsigned char* record = scan.buffer.data() + scan.next;
    scan.next += ScoreRecordSize;
    return record;
}

std::string_view StoredName(const unsigned char* bytes) {
    return {reinterpret_cast<const char*>(bytes + 1), std::min<size_t>(bytes[0], ScoreNameLength)};
}

int OpenScoreFile(pc::dos::Access access) {
    pc::dos::Handle file = -1;
    if (const int err = pc::dos::Open(ScoreFileName, access, file)) pc::RunError(err, ScoreFileName);
    return file;
}

void CloseFile(pc::dos::Handle file, std::string_view name) {
    if (const int err = pc::dos::Close(file)) pc::RunError(err, name);
}

// One line per record in file order: the name, padded to 30, games won, 14 spaces, games lost.
void FormatScoreLines(std::string& rows) {
    static RecordScan scan;
    rows.clear();
    const pc::dos::Handle file = OpenScoreFile(pc::dos::Access::Read);
    StartScan(scan, file);
    char number[4];
    while (const unsigned char* bytes = NextRecord(scan)) {
        const std::string_view name = StoredName(bytes);
        rows += name;
        if (name.size() < kNameColumn) rows.append(kNameColumn - name.size(), ' ');
        rows.append(number, std::to_chars(number, number + sizeof number, bytes[63]).ptr);
        rows += "              ";
        rows.append(number, std::to_chars(number, number + sizeof number, bytes[62]).ptr);
        rows += "\r\n";
    }
    CloseFile(file, ScoreFileName);
}

void BeginHallFile(TextOut& out, const std::string& path) {
    if (path.empty()) {
        out.handle = -1;
        out.name = "standard output";
        out.length = 0;
    } else {
        BeginRewrite(out, path);
    }
}

void FinishHallFile(TextOut& out, const std::string& path) {
    if (path.empty())
        FlushText(out);
    else
        FinishRewrite(out);
}

// score.dat as a plan would leave it, read from its first record: the file's records with the
// planned ones in their places, then the planned ones past its end.
struct PlannedScan {
    const ScorePlan* plan;
    RecordScan file;
    bool hasFile = false;
    std::map<int, std::array<unsigned char, ScoreRecordSize>>::const_iterator planned;
    int number = 0;
};

void StartPlannedScan(PlannedScan& scan, const ScorePlan& plan, pc::dos::Handle file) {
    scan.plan = &plan;
    scan.hasFile = file >= 0;
    if (scan.hasFile) StartScan(scan.file, file);
    scan.planned = plan.records.begin();
    scan.number = 0;
}

const unsigned char* NextPlannedRecord(PlannedScan& scan) {
    const unsigned char* bytes = scan.hasFile ? NextRecord(scan.file) : nullptr;
    if (bytes == nullptr) scan.hasFile = false;
    const int number = scan.number + 1;
    if (scan.planned != scan.plan->records.end() && scan.planned->first == number) {
        bytes = scan.planned->second.data();
        ++scan.planned;
    }
    if (bytes != nullptr) scan.number = number;
    return bytes;
}

// The number of the first record named `name` (cut to 61), 0 when none, with the console line
// "usernum=N". A scan that runs to the end also tells the first free record and the count.
int FindPlayer(PlannedScan& scan, std::string_view name, bool quiet, unsigned char* found, int& firstFree, int& count) {
    name = name.substr(0, std::min(name.size(), ScoreNameLength));
    int number = 0;
    firstFree = 0;
    while (const unsigned char* bytes = NextPlannedRecord(scan)) {
        const std::string_view stored = StoredName(bytes);
        if (stored == name) {
            number = scan.number;
            std::memcpy(found, bytes, ScoreRecordSize);
            break;
        }
        if (firstFree == 0 && stored == FreeRecordName) firstFree = scan.number;
    }
    count = scan.number;
    if (!quiet) screen::console::ConsoleWriteLine("usernum=" + std::to_string(number));
    return number;
}

// The first free record ("***"), else one past the last. FindPlayer's scan for the new name just
// went through every record, so it saw the first free one: its line is written without a
// second scan.
int FreeSlot(int firstFree, int count, bool quiet) {
    if (!quiet) screen::console::ConsoleWriteLine("usernum=" + std::to_string(firstFree));
    return firstFree > 0 ? firstFree : count + 1;
}

}  // namespace

void EncodeScoreRecord(const ScoreRecord& record, unsigned char* bytes) {
    std::memset(bytes, 0, ScoreRecordSize);
    const size_t length = std::min(record.name.size(), ScoreNameLength);
    bytes[0] = static_cast<unsigned char>(length);
    std::memcpy(bytes + 1, record.name.data(), length);
    bytes[62] = record.gamesLost;
    bytes[63] = record.gamesWon;
}

ScoreRecord DecodeScoreRecord(const unsigned char* bytes) {
    return {std::string(StoredName(bytes)), bytes[62], bytes[63]};
}

int PlanResult(ScorePlan& plan, std::string_view name, bool won, bool quiet) {
    pc::dos::Handle file = -1;
    const int err = pc::dos::Open(ScoreFileName, pc::dos::Access::ReadWrite, file);
    if (err != 0 && err != pc::runerror::kFileNotFound) pc::RunError(err, ScoreFileName);
    static PlannedScan scan;
    StartPlannedScan(scan, plan, file);
    std::array<unsigned char, ScoreRecordSize> bytes;
    int firstFree = 0, count = 0;
    int number = FindPlayer(scan, name, quiet, bytes.data(), firstFree, count);
    if (number == 0) {
        number = FreeSlot(firstFree, count, quiet);
        ScoreRecord record{std::string(name.substr(0, std::min(name.size(), ScoreNameLength)))};
        (won ? record.gamesWon : record.gamesLost) = 1;
        EncodeScoreRecord(record, bytes.data());
    } else {
        unsigned char& games = bytes[won ? 63 : 62];
        if (games < 255) ++games;  // a full count stays full rather than wrapping to 0
    }
    plan.records[number] = bytes;
    if (file >= 0) CloseFile(file, ScoreFileName);
    return number;
}

void ApplyScorePlan(const ScorePlan& plan) {
    if (plan.records.empty()) return;
    pc::dos::Handle file = -1;
    int err = pc::dos::Open(ScoreFileName, pc::dos::Access::ReadWrite, file);
    if (err == pc::runerror::kFileNotFound) err = pc::dos::Create(ScoreFileName, file);
    if (err) pc::RunError(err, ScoreFileName);
    for (const auto& [number, bytes] : plan.records) {
        const uint32_t at = static_cast<uint32_t>(number - 1) * ScoreRecordSize;
        if ((err = pc::dos::Seek(file, at)) || (err = pc::dos::Write(file, bytes.data(), ScoreRecordSize)))
            pc::RunError(err, RecordPlace(number));
    }
    // The records are on the disk before anything that relies on them (the game's deletion).
    if ((err = pc::dos::Commit(file))) pc::RunError(err, ScoreFileName);
    CloseFile(file, ScoreFileName);
}

void RecordResult(std::string_view name, bool won) {
    ScorePlan plan;
    PlanResult(plan, name, won);
    ApplyScorePlan(plan);
}

void WriteHallOfFame() {
    static TextOut out;
    static std::string rows;
    BeginHallFile(out, HallTextPath);
    WriteLine(out, kTitle);
    WriteLine(out, kUnderline);
    WriteLine(out, " ");
    WriteLine(out, kColumns);
    FormatScoreLines(rows);
    WriteRaw(out, rows);
    FinishHallFile(out, HallTextPath);

    BeginHallFile(out, HallAnsiPath);
    WriteRaw(out, kEsc);
    WriteRaw(out, "[31m");
    WriteLine(out, kTitle);
    WriteLine(out, kUnderline);
    WriteLine(out, " ");
    WriteRaw(out, kEsc);
    WriteRaw(out, "[32mPlayer\"s Name");
    WriteRaw(out, kEsc);
    WriteLine(out, "[33m           Games Won      Games Lost");
    WriteRaw(out, rows);  // the score file is unchanged since the rows were listed
    FinishHallFile(out, HallAnsiPath);
}

}  // namespace maint
