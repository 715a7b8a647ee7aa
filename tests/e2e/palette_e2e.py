#!/usr/bin/env python3
"""The presenter's palette against a terminal of our own on a pty: one that tells what its palette
entries hold, and one that does not. The first must get the VGA's colours into entries 16-31
while the view is up and exactly its own colours back at the end; the second must have nothing
set in its palette. Neither may be told to reset its whole palette (OSC 104).

    palette_e2e.py CASE PROBE       CASE: tells | silent
"""
import os
import pty
import re
import select
import struct
import sys
import fcntl
import termios
import time

VGA = ["00/00/00", "00/00/aa", "00/aa/00", "00/aa/aa", "aa/00/00", "aa/00/aa", "aa/55/00", "aa/aa/aa",
       "55/55/55", "55/55/ff", "55/ff/55", "55/ff/ff", "ff/55/55", "ff/55/ff", "ff/ff/55", "ff/ff/ff"]
# The user's own palette in the terminal that tells it.
OWN = {i: "rgb:%02x%02x/4040/%02x%02x" % (i, i, 3 * i, 3 * i) for i in range(16, 32)}


def fail(message, output=b""):
    print("FAIL (%s): %s" % (sys.argv[1], message), file=sys.stderr)
    if output:
        print("--- written to the terminal:", repr(output[-2000:]), file=sys.stderr)
    sys.exit(1)


def main():
    case, probe = sys.argv[1], sys.argv[2]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(probe, [probe, "1"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 26, 80, 0, 0))
    written = b""
    answered = 0
    quit_sent = False
    started = time.time()
    while True:
        if time.time() - started > 20:
            fail("the probe did not end", written)
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            written += chunk
        # Answer the questions as a terminal does, in order.
        text = written.decode("latin-1")
        questions = re.findall(r"\x1b\]4;(\d+);\?(?:\x1b\\|\x07)|(\x1b\[c)", text)
        while answered < len(questions):
            index, attributes = questions[answered]
            if attributes:
                os.write(fd, b"\x1b[?1;2c")
            elif case == "tells":
                os.write(fd, ("\x1b]4;%s;%s\x1b\\" % (index, OWN[int(index)])).encode())
            answered += 1
        if not quit_sent and b"FG15" in written:
            time.sleep(0.3)
            os.write(fd, b"q")
            quit_sent = True
    os.waitpid(pid, 0)
    text = written.decode("latin-1")
    if "probe ended" not in text:
        fail("the probe did not end by itself", written)
    if "\x1b]104" in text:
        fail("the terminal was told to reset its whole palette", written)
    sets = re.findall(r"\x1b\]4;(\d+);(rgb:[0-9a-f/]+)(?:\x1b\\|\x07)", text)
    if case == "silent":
        if sets:
            fail("a palette the terminal did not tell was changed: %s" % sets[:3], written)
    else:
        vga = [(str(16 + i), "rgb:" + c) for i, c in enumerate(VGA)]
        back = [(str(i), OWN[i]) for i in range(16, 32)]
        if sets[:16] != vga:
            fail("the VGA's colours were not set into 16-31: %s" % sets[:16], written)
        if sets[-16:] != back:
            fail("the palette was not given back as it was: %s" % sets[-16:], written)
        if any(int(i) < 16 or int(i) > 31 for i, _ in sets):
            fail("entries beyond 16-31 were set", written)
    print("ok (%s)" % case)


main()
