/*
 * Reads and writes text line by line through buffers: each read takes one field and uses up its
 * whole line, so calls must follow the file's line order. Running out of file stops nothing here;
 * the read gives 0, an empty string or Ctrl-Z and sets ranOut, which the caller must check. Output
 * waits in the buffer until it is full or FlushText is called.
 */
#include "maint/text_lines.h"

#include <algorithm>
#include <charconv>

#include "pc/program.h"

namespace maint {
namespace {

constexpr char kCtrlZ = 26;

bool Fill(TextIn& in) {
    if (in.pos < in.length) return true;
    if (in.atEnd) return false;
    // Kept before the buffer is overwritten: when the next read gets nothing, pos is 0 and RanOut
    // has no other way to see the file's last byte.
    if (in.length > 0) in.lastByte = in.buffer[in.length - 1];
    uint32_t got = 0;
    if (const int err = pc::dos::Read(in.handle, in.buffer.data(), in.buffer.size(), got)) pc::RunError(err, in.name);
    in.length = got;
    in.pos = 0;
    if (got < in.buffer.size()) in.atEnd = true;
    return got > 0;
}

int Peek(TextIn& in) { return Fill(in) ? static_cast<unsigned char>(in.buffer[in.pos]) : -1; }

// A line ends at LF; a CR just before it belongs to the line end. A lone CR is an ordinary
// character, so that a CR character field, written back as CR CR LF, reads back the same.
bool AtLineEnd(int c) { return c == '\n'; }

void TakeLineEnd(TextIn& in) {
    if (Peek(in) < 0) return;
    ++in.pos;
    ++in.line;
}

void SkipRestOfLine(TextIn& in) {
    for (int c = Peek(in); c >= 0 && !AtLineEnd(c); c = Peek(in)) ++in.pos;
    TakeLineEnd(in);
}

// A read found the end of the file where a field should be: note the file's last line.
void RanOut(TextIn& in) {
    if (in.ranOut) return;
    in.ranOut = true;
    const char before = in.pos > 0 ? in.buffer[in.pos - 1] : in.lastByte;
    // After a final LF, line already counts a line that isn't there: two full lines leave it at 3,
    // so endedAt is 2. Without that LF it is still 2.
    in.endedAt = before == '\n' ? in.line - 1 : in.line;
}

std::string Place(const TextIn& in, int line) { return in.name + " line " + std::to_string(line); }

}  // namespace

int OpenText(TextIn& in, std::string_view name) {
    in.name = std::string(name);
    in.length = in.pos = 0;
    in.atEnd = false;
    in.line = 1;
    in.integerLine = 0;
    in.ranOut = false;
    in.endedAt = 0;
    in.lastByte = '\n';
    return pc::dos::Open(name, pc::dos::Access::Read, in.handle);
}

// Leaves ranOut and endedAt alone, so a caller can still test them after closing; a second call
// does nothing.
void CloseText(TextIn& in) {
    if (in.handle >= 0) pc::dos::Close(in.handle);
    in.handle = -1;
}

// from_chars takes a minus but no plus, hence the step above it, which also refuses "+-5". Go by
// the result alone: "12x" gives false with value already 12.
bool ParseDecimal(std::string_view text, int32_t& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    }
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

int16_t ReadInteger(TextIn& in) {
    int c = Peek(in);
    while (c >= 0 && c <= 32) {
        if (AtLineEnd(c))
            TakeLineEnd(in);
        else
            ++in.pos;
        c = Peek(in);
    }
    if (c < 0) {
        RanOut(in);
        return 0;
    }
    const int line = in.integerLine = in.line;
    // An optional sign and digits; the value saturates, so any number too large is caught.
    bool negative = false, sign = false, number = true;
    size_t digits = 0;
    int32_t value = 0;
    for (; c > 32; c = Peek(in)) {
        if (digits == 0 && !sign && (c == '+' || c == '-')) {
            sign = true;
            negative = c == '-';
        } else if (c >= '0' && c <= '9') {
            ++digits;
            // At the cap, 1048576 * 10 + 9 still fits in 32 bits, so no run of digits can
            // overflow.
            value = std::min<int32_t>(value * 10 + (c - '0'), 1 << 20);
        } else {
            number = false;
        }
        ++in.pos;
    }
    // Text after a blank is ignored: "30 days" reads as 30.
    SkipRestOfLine(in);
    if (!number || digits == 0) pc::RunError(pc::runerror::kInvalidNumericFormat, Place(in, line));
    if (negative) value = -value;
    if (value < INT16_MIN || value > INT16_MAX) pc::RunError(pc::runerror::kRangeCheck, Place(in, line));
    return static_cast<int16_t>(value);
}

std::string ReadText(TextIn& in, size_t maxLength) {
    std::string text;
    size_t length = 0;
    int last = -1;
    if (Peek(in) < 0) RanOut(in);
    for (int c = Peek(in); c >= 0 && !AtLineEnd(c); c = Peek(in)) {
        if (text.size() < maxLength) text += static_cast<char>(c);
        ++length;
        last = c;
        ++in.pos;
    }
    // Only a CR that was stored may be dropped: with maxLength 255, a line of 255 characters and a
    // CR has length 256, and popping would lose a real character.
    if (last == '\r' && length <= maxLength) text.pop_back();
    TakeLineEnd(in);
    return text;
}

// A stored byte 26 reads the same as the end of the file; only ranOut tells them apart.
char ReadChar(TextIn& in) {
    const int c = Peek(in);
    if (c < 0) {
        RanOut(in);
        return kCtrlZ;
    }
    if (AtLineEnd(c)) {
        TakeLineEnd(in);
        return '\r';  // an empty line; a CR LF line end reads CR as its first character too
    }
    SkipRestOfLine(in);
    return static_cast<char>(c);
}

// Unlike ReadInteger, a malformed line gives 0 instead of a run-time error; even a trailing space,
// as in "12 ", is enough.
int32_t ReadHolding(TextIn& in) {
    const std::string text = ReadText(in, 255);
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    int32_t value = 0;
    return ParseDecimal(digits, value) ? value : 0;
}

void FlushText(TextOut& out) {
    if (out.length == 0) return;
    if (out.handle < 0) {
        pc::StdOutWrite(std::string_view(out.buffer.data(), out.length));
    } else if (const int err = pc::dos::Write(out.handle, out.buffer.data(), out.length)) {
        pc::RunError(err, out.name);
    }
    out.length = 0;
}

void WriteRaw(TextOut& out, std::string_view text) {
    while (!text.empty()) {
        // Flushes only when more text needs room, so a full buffer may still be waiting after the
        // last write.
        if (out.length == out.buffer.size()) FlushText(out);
        const size_t n = std::min(text.size(), out.buffer.size() - out.length);
        text.copy(out.buffer.data() + out.length, n);
        out.length += static_cast<uint32_t>(n);
        text.remove_prefix(n);
    }
}

void WriteLine(TextOut& out, std::string_view text) {
    WriteRaw(out, text);
    WriteRaw(out, "\r\n");
}

void WriteIntegerLine(TextOut& out, int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    WriteLine(out, std::string_view(digits, static_cast<size_t>(end - digits)));
}

void WriteCharLine(TextOut& out, char c) { WriteLine(out, std::string_view(&c, 1)); }

}  // namespace maint
