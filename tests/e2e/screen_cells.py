#!/usr/bin/env python3
"""Two tmux panes' screens (capture-pane -p -e -N, each in a file) compared cell for cell: glyph, foreground, background.

    screen_cells.py A B ROWS COLUMNS

Each pane writes its colours its own way (a telnet client's pane keeps the host's SGR as it was
sent, RiloComm's presenter writes the PC's sixteen colours as it likes), so both are brought to
the PC's attribute first: default colours are grey on black, bold lights the foreground, reverse
swaps the two, 256 and RGB colours go to the nearest of the sixteen. Only the first ROWS rows are
compared. Exits 0 when the screens agree; else prints the differing rows and exits 1.
"""
import re
import sys

# The PC's sixteen colours as a VGA shows them, in attribute order.
PC_RGB = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
          (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
          (255, 85, 255), (255, 255, 85), (255, 255, 255)]
# tmux's numbered colours in ANSI order; the PC's attribute swaps red and blue.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def nearest(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(PC_RGB[i], rgb)))


def xterm256(n):
    if n < 16:
        return ANSI_TO_PC[n % 8] + (8 if n >= 8 else 0)
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return nearest((steps[n // 36], steps[n // 6 % 6], steps[n % 6]))
    grey = 8 + (n - 232) * 10
    return nearest((grey, grey, grey))


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None  # None: the pane's default
        self.bg = None
        self.bold = False
        self.reverse = False

    def sgr(self, params):
        values = [int(p) if p else 0 for p in params.split(';')] if params else [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                self.reset()
            elif v == 1:
                self.bold = True
            elif v == 22:
                self.bold = False
            elif v == 7:
                self.reverse = True
            elif v == 27:
                self.reverse = False
            elif 30 <= v <= 37:
                self.fg = ANSI_TO_PC[v - 30]
            elif v == 39:
                self.fg = None
            elif 40 <= v <= 47:
                self.bg = ANSI_TO_PC[v - 40]
            elif v == 49:
                self.bg = None
            elif 90 <= v <= 97:
                self.fg = ANSI_TO_PC[v - 90] + 8
            elif 100 <= v <= 107:
                self.bg = ANSI_TO_PC[v - 100] + 8
            elif v in (38, 48) and i + 1 < len(values):
                if values[i + 1] == 5 and i + 2 < len(values):
                    colour = xterm256(values[i + 2])
                    i += 2
                elif values[i + 1] == 2 and i + 4 < len(values):
                    colour = nearest(tuple(values[i + 2:i + 5]))
                    i += 4
                else:
                    colour = None
                    i = len(values)
                if v == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            i += 1

    def attribute(self):
        fg = 7 if self.fg is None else self.fg
        bg = 0 if self.bg is None else self.bg
        if self.bold and fg < 8:
            fg += 8
        if self.reverse:
            fg, bg = bg, fg
        return fg, bg


SEQUENCE = re.compile(r'\x1b\[([0-9;:]*)m|\x1b[^\[]|\x1b\[[0-9;:?]*[@-~]')


def cells(path, rows, columns):
    with open(path, encoding='utf-8', errors='replace') as f:
        lines = f.read().split('\n')
    pen = Pen()
    screen = []
    for line in lines[:rows]:
        row = []
        pos = 0
        for m in SEQUENCE.finditer(line):
            for ch in line[pos:m.start()]:
                row.append((ch, *pen.attribute()))
            if m.group(1) is not None:
                pen.sgr(m.group(1).replace(':', ';'))
            pos = m.end()
        for ch in line[pos:]:
            row.append((ch, *pen.attribute()))
        row += [(' ', 7, 0)] * (columns - len(row))  # a short line ends in default blanks
        screen.append(row[:columns])
    while len(screen) < rows:
        screen.append([(' ', 7, 0)] * columns)
    return screen


def shown(row):
    return ''.join(c[0] for c in row)


def main():
    a_path, b_path, rows, columns = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    a, b = cells(a_path, rows, columns), cells(b_path, rows, columns)
    differ = [r for r in range(rows) if a[r] != b[r]]
    if not differ:
        return 0
    count = sum(1 for r in differ for x, y in zip(a[r], b[r]) if x != y)
    print('%d cells differ in %d rows' % (count, len(differ)))
    for r in differ:
        print('row %2d A: %s' % (r + 1, shown(a[r])))
        print('row %2d B: %s' % (r + 1, shown(b[r])))
        for x, (ca, cb) in enumerate(zip(a[r], b[r])):
            if ca != cb:
                print('  column %d: A %r fg %d bg %d, B %r fg %d bg %d' % (x + 1, ca[0], ca[1], ca[2], cb[0], cb[1], cb[2]))
                break
    return 1


if __name__ == '__main__':
    sys.exit(main())
