#!/usr/bin/env python3
"""A host that floods: sends FILE over and over, as fast as the line takes it, and logs the
time at which each byte from the terminal arrives, one "SECONDS BYTE" line each.
    flood_host.py FILE LOG"""
import os
import select
import sys
import time

data = open(sys.argv[1], "rb").read()
log = open(sys.argv[2], "a", buffering=1)
os.set_blocking(1, False)
view = memoryview(data + data[:65536])
pos = 0
while True:
    readable, writable, _ = select.select([0], [1], [])
    if readable:
        got = os.read(0, 64)
        if not got:
            break
        now = time.time()
        for b in got:
            log.write(f"{now:.6f} {b}\n")
    if writable:
        try:
            pos = (pos + os.write(1, view[pos:pos + 65536])) % len(data)
        except BlockingIOError:
            pass
