#!/usr/bin/env python3
"""The least a terminal can do with a key: read the user's terminal raw and log the time at which
each byte arrives, one "SECONDS BYTE" line each, as flood_host.py logs them.
    key_reader.py LOG"""
import os
import sys
import time
import tty

log = open(sys.argv[1], "a", buffering=1)
tty.setraw(0)
while True:
    got = os.read(0, 64)
    now = time.time()
    if not got:
        break
    for b in got:
        log.write(f"{now:.6f} {b}\n")
