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

std::string RecordPlace(int number) { return std::string(ScoreFileName) + " record " + std::to_string(number); }

// Reads the score file from its first record in large blocks; a record that is cut short by
// the end of the file is a read error when the scan reaches it.
struct RecordScan {
    pc::dos::Handle file;
    uint32_t size = 0, offset = 0;  // file size; where the block in the buffer starts
    uint32_t filled = 0, next = 0;  // bytes in the buffer; next record's place in it
    int number = 0;                 // of the record last returned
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

// What FindPlayer learnt on a scan that ran to the end: the first free record, for FreeSlot.
struct ScanMemo {
    pc::dos::Handle file = -1;
    uint32_t size = 0;
    int firstFree = 0;
};
ScanMemo LastFullScan;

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

int FindPlayer(pc::dos::Handle file, std::string_view name) {
    name = name.substr(0, std::min(name.size(), ScoreNameLength));
    static RecordScan scan;
    LastFullScan = {};
    StartScan(scan, file);
    int found = 0, firstFree = 0;
    while (const unsigned char* bytes = NextRecord(scan)) {
        const std::string_view stored = StoredName(bytes);
        if (stored == name) {
            found = scan.number;
            break;
        }
        if (firstFree == 0 && stored == FreeRecordName) firstFree = scan.number;
    }
    if (found == 0) LastFullScan = {file, scan.size, firstFree};
    screen::console::ConsoleWriteLine("usernum=" + std::to_string(found));
    return found;
}

int FreeSlot(pc::dos::Handle file) {
    uint32_t size = 0;
    if (const int err = pc::dos::FileSize(file, size)) pc::RunError(err, ScoreFileName);
    int free = 0;
    if (LastFullScan.file == file && LastFullScan.size == size) {
        // The scan just made went through every record unchanged since: it saw the free one.
        free = LastFullScan.firstFree;
        screen::console::ConsoleWriteLine("usernum=" + std::to_string(free));
    } else {
        free = FindPlayer(file, FreeRecordName);
    }
    LastFullScan = {};
    return free > 0 ? free : static_cast<int>(size / ScoreRecordSize) + 1;
}

void RecordResult(std::string_view name, bool won) {
    pc::dos::Handle file = -1;
    int err = pc::dos::Open(ScoreFileName, pc::dos::Access::ReadWrite, file);
    if (err == pc::runerror::kFileNotFound) err = pc::dos::Create(ScoreFileName, file);
    if (err) pc::RunError(err, ScoreFileName);

    std::array<unsigned char, ScoreRecordSize> bytes;
    int number = FindPlayer(file, name);
    if (number == 0) {
        number = FreeSlot(file);
        ScoreRecord record{std::string(name.substr(0, std::min(name.size(), ScoreNameLength)))};
        (won ? record.gamesWon : record.gamesLost) = 1;
        EncodeScoreRecord(record, bytes.data());
    } else {
        const uint32_t at = static_cast<uint32_t>(number - 1) * ScoreRecordSize;
        uint32_t got = 0;
        if ((err = pc::dos::Seek(file, at)) || (err = pc::dos::Read(file, bytes.data(), ScoreRecordSize, got)))
            pc::RunError(err, RecordPlace(number));
        if (got < ScoreRecordSize) pc::RunError(pc::runerror::kDiskReadError, RecordPlace(number));
        unsigned char& count = bytes[won ? 63 : 62];
        if (count < 255) ++count;  // a full count stays full rather than wrapping to 0
    }
    const uint32_t at = static_cast<uint32_t>(number - 1) * ScoreRecordSize;
    if ((err = pc::dos::Seek(file, at)) || (err = pc::dos::Write(file, bytes.data(), ScoreRecordSize)))
        pc::RunError(err, RecordPlace(number));
    CloseFile(file, ScoreFileName);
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
