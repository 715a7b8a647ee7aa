#include "host/text/psf_font.h"

#include <zlib.h>

#include <map>
#include <vector>

#include "host/text/cp437.h"

namespace host {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTab = 0x02;
constexpr uint8_t kPsf1ModeSeq = 0x04;
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;

bool ReadAll(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
    if (!f) {
        error = "cannot open font " + path;
        return false;
    }
    uint8_t buffer[16384];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
    const bool ok = n == 0;
    gzclose(f);
    if (!ok) error = "cannot read font " + path;
    return ok;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Decodes one UTF-8 character at `p`, moving it on; 0xFFFFFFFF for a malformed one.
uint32_t NextUtf8(const uint8_t*& p, const uint8_t* end) {
    const uint8_t b = *p++;
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFFFFFF;
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (p >= end || (*p & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

// What a font's header says: where its glyphs are, how many, and whether a Unicode table follows.
struct PsfHeader {
    size_t glyphCount = 0, glyphBytes = 0, glyphsAt = 0, height = 0, width = 8;
    bool hasTable = false, psf2 = false;
};

std::optional<PsfHeader> ReadHeader(const std::vector<uint8_t>& data) {
    PsfHeader h;
    if (data.size() >= 4 && data[0] == kPsf1Magic[0] && data[1] == kPsf1Magic[1]) {
        h.glyphCount = (data[2] & kPsf1Mode512) ? 512 : 256;
        h.hasTable = data[2] & (kPsf1ModeHasTab | kPsf1ModeSeq);
        h.glyphBytes = h.height = data[3];
        h.glyphsAt = 4;
    } else if (data.size() >= 32 && std::equal(kPsf2Magic, kPsf2Magic + 4, data.begin())) {
        h.psf2 = true;
        h.glyphsAt = Le32(&data[8]);
        h.hasTable = Le32(&data[12]) & kPsf2HasUnicodeTable;
        h.glyphCount = Le32(&data[16]);
        h.glyphBytes = Le32(&data[20]);
        h.height = Le32(&data[24]);
        h.width = Le32(&data[28]);
    } else {
        return std::nullopt;
    }
    return h;
}

// Unicode character -> glyph index, from the table after the glyphs.
std::map<uint32_t, size_t> ReadUnicodeTable(const PsfHeader& h, const uint8_t* p, const uint8_t* end) {
    std::map<uint32_t, size_t> glyphOf;
    for (size_t glyph = 0; glyph < h.glyphCount && p < end; ++glyph) {
        bool inSequence = false;  // characters after a sequence start combine; they are not this glyph's alone
        if (h.psf2) {
            while (p < end && *p != 0xFF) {
                if (*p == 0xFE) {
                    inSequence = true;
                    ++p;
                    continue;
                }
                const uint32_t c = NextUtf8(p, end);
                if (!inSequence && c != 0xFFFFFFFF) glyphOf.emplace(c, glyph);
            }
            ++p;
        } else {
            while (p + 1 < end) {
                const uint32_t c = p[0] | p[1] << 8;
                p += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    inSequence = true;
                    continue;
                }
                if (!inSequence) glyphOf.emplace(c, glyph);
            }
        }
    }
    return glyphOf;
}

}  // namespace

std::optional<Font> LoadFont(const std::string& path, std::string& error) {
    std::vector<uint8_t> data;
    if (!ReadAll(path, data, error)) return std::nullopt;
    const auto header = ReadHeader(data);
    if (!header) {
        error = path + " is not a PC Screen Font";
        return std::nullopt;
    }
    const PsfHeader& h = *header;
    if (h.width != 8 || h.height != kGlyphHeight || h.glyphBytes != kGlyphHeight) {
        error = path + " is not an 8x16 font";
        return std::nullopt;
    }
    const size_t tableAt = h.glyphsAt + h.glyphCount * h.glyphBytes;
    if (tableAt > data.size()) {
        error = path + " is cut short";
        return std::nullopt;
    }
    const std::map<uint32_t, size_t> glyphOf =
        h.hasTable ? ReadUnicodeTable(h, data.data() + tableAt, data.data() + data.size()) : std::map<uint32_t, size_t>{};
    Font font;
    const auto space = glyphOf.find(U' ');
    for (int code = 0; code < 256; ++code) {
        size_t glyph = static_cast<size_t>(code);  // without a table, the font is taken to be in CP437 order
        if (h.hasTable) {
            auto it = glyphOf.find(host::Cp437ToUnicode(static_cast<uint8_t>(code)));
            if (it == glyphOf.end()) it = space;
            if (it == glyphOf.end()) continue;
            glyph = it->second;
        }
        const uint8_t* bits = data.data() + h.glyphsAt + glyph * h.glyphBytes;
        std::copy(bits, bits + kGlyphHeight, font.glyphs[code].begin());
    }
    return font;
}

}  // namespace host
