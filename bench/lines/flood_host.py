#!/usr/bin/env python3
"""A host that floods: sends FILE over and over, as fast as the line takes it, and logs the
time at which each byte from the terminal arrives, one "SECONDS BYTE" line each. With PORTFILE
it listens on a port of 127.0.0.1 (written to PORTFILE) for one caller, else it talks on
standard input and output.
    flood_host.py FILE LOG [PORTFILE]"""
import os
import select
import sys
import time

sys.dont_write_bytecode = True  # nothing left behind in the tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from one_caller import accept_one_caller  # noqa: E402

data = open(sys.argv[1], "rb").read()
log = open(sys.argv[2], "a", buffering=1)
if len(sys.argv) > 3:
    caller = accept_one_caller(sys.argv[3])
    fd_in = fd_out = caller.fileno()
else:
    fd_in, fd_out = 0, 1
os.set_blocking(fd_out, False)
view = memoryview(data + data[:65536])
pos = 0
while True:
    readable, writable, _ = select.select([fd_in], [fd_out], [])
    if readable:
        try:
            got = os.read(fd_in, 64)
        except ConnectionResetError:
            break
        if not got:
            break
        now = time.time()
        for b in got:
            log.write(f"{now:.6f} {b}\n")
    if writable:
        try:
            pos = (pos + os.write(fd_out, view[pos:pos + 65536])) % len(data)
        except BlockingIOError:
            pass
        except (BrokenPipeError, ConnectionResetError):
            break
