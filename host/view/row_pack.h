// A row of the PC's screen packed short, as the scrollback keeps it: its length (the cells up to
// the trailing blanks in the last cell's attribute), that attribute, the characters of those
// cells, then their attributes as runs (count, attribute).
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/video.h"

namespace host {

constexpr size_t kRowBytes = pc::video::kColumns * 2;  // one row of cells: character, attribute
// Room for the longest packed row: its length and fill, 80 characters and 80 runs of one cell.
constexpr size_t kPackedRowRoom = 2 + pc::video::kColumns * 3;

// Packs the kRowBytes at `row` into `out`, which has kPackedRowRoom bytes (those past the packed
// row may be written over); returns the packed row's size.
size_t PackRow(const uint8_t* row, uint8_t* out);
// The same bytes, a cell at a time: the path where SSE2 is missing, and the yardstick of the other.
size_t PackRowCellByCell(const uint8_t* row, uint8_t* out);
// The kRowBytes of the row packed at `packed`, into `row`.
void UnpackRow(const uint8_t* packed, uint8_t* row);

}  // namespace host
