// Mouse pick-and-send: a click on a number, a word or a menu key sends it as if it were typed.
#include "pc/video.h"
#include "screen/mouse.h"
#include "term/link.h"
#include "term/term.h"

namespace term {

std::array<std::array<uint8_t, kRows + 1>, kColumns + 1> PickGrid{};

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kCr = 0x0D;
constexpr uint16_t kRightAlone = 2;
constexpr int kWordLimit = 8;
// The search keeps to the part of the screen where the game puts its menus.
constexpr int kSearchLastColumn = 59;
constexpr int kSearchFirstRow = 3;
constexpr int kSearchLastRow = 23;
// Off the row's ends: a cell that is no digit, no word character and no blank, so scans stop there.
constexpr uint8_t kOffRow = 0x00;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordChar(uint8_t c) { return IsDigit(c) || IsLetter(c) || c == '.' || c == ':'; }
bool IsMenuSymbol(uint8_t c) { return c >= 0x21 && c <= 0x26; }

void Send(const PickText& s) {
    if (s.empty()) {
        link::SendByte(kCr);
    } else if (s.size() == 1) {
        link::SendByte(static_cast<uint8_t>(s[0]));
        link::SendByte(kCr);
    } else if (s[1] == ':') {
        link::SendByte(static_cast<uint8_t>(s[0]));  // a menu key: the key alone
    } else {
        for (char c : s) link::SendByte(static_cast<uint8_t>(c));
        link::SendByte(kCr);
    }
}

bool Search(int column, int row, int& foundColumn, int& foundRow) {
    if (column < 1 || column > kSearchLastColumn || row < kSearchFirstRow || row > kSearchLastRow) return false;
    uint8_t& g = PickGrid[column][row];
    if (g == '.' || IsLetter(g)) {
        foundColumn = column;
        foundRow = row;
        return true;
    }
    if (!(IsDigit(g) || IsMenuSymbol(g) || g == kBlank)) return false;
    g = 0;  // visited
    return Search(column - 1, row, foundColumn, foundRow) || Search(column + 1, row, foundColumn, foundRow) ||
           Search(column, row - 1, foundColumn, foundRow) || Search(column, row + 1, foundColumn, foundRow);
}

}  // namespace

uint8_t ScreenCharAt(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return kOffRow;
    const uint8_t* screen = pc::video::Memory(ScreenSegment);
    if (!screen) return 0xFF;  // no memory answers there: the bus reads FFh
    return screen[((row - 1) * kColumns + (column - 1)) * 2];
}

PickText PickNumber(int column, int row) {
    int start = column;
    while (start > 1 && IsDigit(ScreenCharAt(start - 1, row))) --start;
    PickText s;
    for (int col = start; IsDigit(ScreenCharAt(col, row)); ++col) s += static_cast<char>(ScreenCharAt(col, row));
    return s;
}

PickText PickWord(int column, int row) {
    int col = column;
    while (col >= 1) {
        const uint8_t c = ScreenCharAt(col, row);
        if (IsLetter(c) || IsDigit(c) || c == '.') {
            --col;
        } else if (c == kBlank) {
            // One blank between word characters belongs to the word.
            if (IsWordChar(ScreenCharAt(col - 1, row))) {
                --col;
            } else {
                ++col;
                break;
            }
        } else if (c == ':') {
            --col;  // the character before the colon starts the word
            break;
        } else {
            ++col;
            break;
        }
    }
    if (col == 0) col = 1;

    PickText s;
    while (s.size() < kWordLimit) {
        const uint8_t c = ScreenCharAt(col, row);
        if (IsWordChar(c) || (c == kBlank && IsWordChar(ScreenCharAt(col + 1, row)))) {
            s += static_cast<char>(c);
            ++col;
        } else {
            break;
        }
    }
    const uint8_t after = ScreenCharAt(col, row);
    if (after == ')' || after == ',') s += ':';
    return s;
}

bool FloodFind(int column, int row, int& foundColumn, int& foundRow) {
    return Search(column, row, foundColumn, foundRow);
}

void MousePick(uint16_t column, uint16_t row) {
    const uint16_t buttons = screen::mouse::MouseRead(column, row);
    const uint8_t c = buttons == kRightAlone ? 0 : ScreenCharAt(column, row);
    PickText s;
    if (IsDigit(c)) {
        s = PickNumber(column, row);
    } else if (c == '.' || c == ':' || IsLetter(c)) {
        s = PickWord(column, row);
    } else if (c == kBlank) {
        for (int col = 1; col <= kColumns; ++col)
            for (int r = 1; r <= kRows; ++r) PickGrid[col][r] = ScreenCharAt(col, r);
        int foundColumn = 0, foundRow = 0;
        if (FloodFind(column, row, foundColumn, foundRow))
            s = PickWord(foundColumn, foundRow);
        else
            s = PickWord(column, row);
    } else if (IsMenuSymbol(c)) {
        s = {static_cast<char>(c), ':'};
    }
    Send(s);
    uint16_t col = 0, r = 0;
    while (screen::mouse::MouseRead(col, r) != 0) {}
}

}  // namespace term
