#include "host/view/row_pack.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>

namespace host {
namespace {

constexpr int kColumns = pc::video::kColumns;
constexpr uint8_t kBlank = ' ';

// Writes the run of `count` cells in `attribute` at `out`; returns where the next run goes.
uint8_t* PutRun(uint8_t* out, int count, uint8_t attribute) {
    out[0] = static_cast<uint8_t>(count);
    out[1] = attribute;
    return out + 2;
}

#if defined(__SSE2__)

constexpr int kCellsAtOnce = 16;
static_assert(kColumns % kCellsAtOnce == 0 && kColumns <= 128);

// One bit per cell of the row, the lowest for its first cell: cells 0-63 in `low`, the rest in `high`.
struct CellBits {
    uint64_t low = 0, high = 0;
    void Put(int firstCell, uint32_t bits) {
        if (firstCell < 64)
            low |= static_cast<uint64_t>(bits) << firstCell;
        else
            high |= static_cast<uint64_t>(bits) << (firstCell - 64);
    }
    // Those of the cells before `cells`.
    CellBits Before(int cells) const {
        if (cells <= 64) return {cells == 64 ? low : low & ((uint64_t{1} << cells) - 1), 0};
        return {low, high & ((uint64_t{1} << (cells - 64)) - 1)};
    }
    CellBits Not() const { return CellBits{~low, ~high}.Before(kColumns); }
    // The cells up to the last one whose bit is set.
    int Span() const { return high ? 64 + std::bit_width(high) : std::bit_width(low); }
};

// Which cells of a row are blanks in the fill, and which begin a run of an attribute.
struct RowBits {
    CellBits blanks, runBegins;
};

uint32_t BitsOf(__m128i equalBytes) { return static_cast<uint32_t>(_mm_movemask_epi8(equalBytes)); }

// The row's characters to `characters`, its attributes to `attributes`, and its bits: sixteen
// cells at a time, split into characters and attributes, each attribute beside its left neighbour's.
RowBits SplitRow(const uint8_t* row, uint8_t fill, uint8_t* characters, uint8_t* attributes) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i blank = _mm_set1_epi8(static_cast<char>(kBlank)), filled = _mm_set1_epi8(static_cast<char>(fill));
    RowBits bits;
    __m128i before = _mm_setzero_si128();  // the attributes of the sixteen cells before
#pragma GCC unroll 8  // each group's bits then go to their word without a test
    for (int first = 0; first < kColumns; first += kCellsAtOnce) {
        const __m128i cells0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first * 2));
        const __m128i cells8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first * 2 + 16));
        const __m128i chars = _mm_packus_epi16(_mm_and_si128(cells0, lowBytes), _mm_and_si128(cells8, lowBytes));
        const __m128i attrs = _mm_packus_epi16(_mm_srli_epi16(cells0, 8), _mm_srli_epi16(cells8, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(characters + first), chars);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(attributes + first), attrs);
        bits.blanks.Put(first, BitsOf(_mm_and_si128(_mm_cmpeq_epi8(chars, blank), _mm_cmpeq_epi8(attrs, filled))));
        const __m128i left = _mm_or_si128(_mm_slli_si128(attrs, 1), _mm_srli_si128(before, 15));
        bits.runBegins.Put(first, ~BitsOf(_mm_cmpeq_epi8(attrs, left)) & 0xFFFF);
        before = attrs;
    }
    return bits;
}

// The runs of the first `length` cells at `out`, one for each run's beginning; cell 0 begins one
// whatever its bit says. Returns where the runs end.
uint8_t* PutRuns(const uint8_t* attributes, CellBits begins, int length, uint8_t* out) {
    if (length == 0) return out;
    begins = begins.Before(length);
    int start = 0;
    for (int word = 0; word < 2; ++word) {
        for (uint64_t bits = word ? begins.high : begins.low & ~uint64_t{1}; bits; bits &= bits - 1) {
            const int next = word * 64 + std::countr_zero(bits);
            out = PutRun(out, next - start, attributes[start]);
            start = next;
        }
    }
    return PutRun(out, length - start, attributes[start]);
}

// The cells up to the trailing blanks: up to the last one that is not a blank in the fill.
int LengthBeforeBlanks(CellBits blanks) { return blanks.Not().Span(); }

#endif

}  // namespace

#if defined(__SSE2__)

// Bit masks tell the length and where runs begin, so only the runs are visited one by one; the
// characters go out whole and the runs write over those past the length.
size_t PackRow(const uint8_t* row, uint8_t* out) {
    const uint8_t fill = row[kRowBytes - 1];
    uint8_t attributes[kColumns];
    const RowBits bits = SplitRow(row, fill, out + 2, attributes);
    const int length = LengthBeforeBlanks(bits.blanks);
    out[0] = static_cast<uint8_t>(length);
    out[1] = fill;
    return static_cast<size_t>(PutRuns(attributes, bits.runBegins, length, out + 2 + length) - out);
}

#else

size_t PackRow(const uint8_t* row, uint8_t* out) { return PackRowCellByCell(row, out); }

#endif

size_t PackRowCellByCell(const uint8_t* row, uint8_t* out) {
    const uint8_t fill = row[kRowBytes - 1];
    int length = kColumns;
    while (length > 0 && row[(length - 1) * 2] == kBlank && row[(length - 1) * 2 + 1] == fill) --length;
    out[0] = static_cast<uint8_t>(length);
    out[1] = fill;
    uint8_t* at = out + 2;
    for (int c = 0; c < length; ++c) *at++ = row[c * 2];
    for (int c = 0; c < length;) {
        const uint8_t attribute = row[c * 2 + 1];
        int run = 1;
        while (c + run < length && row[(c + run) * 2 + 1] == attribute) ++run;
        at = PutRun(at, run, attribute);
        c += run;
    }
    return static_cast<size_t>(at - out);
}

void UnpackRow(const uint8_t* packed, uint8_t* row) {
    const int length = *packed++;
    const uint8_t fill = *packed++;
    for (int c = 0; c < length; ++c) row[c * 2] = *packed++;
    for (int c = 0; c < length;) {
        const int run = *packed++;
        const uint8_t attribute = *packed++;
        for (int i = 0; i < run; ++i) row[(c + i) * 2 + 1] = attribute;
        c += run;
    }
    for (int c = length; c < kColumns; ++c) row[c * 2] = kBlank, row[c * 2 + 1] = fill;
}

}  // namespace host
