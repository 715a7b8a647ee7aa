#!/usr/bin/env python3
"""A host that floods: sends FILE over and over, as fast as the line takes it, and logs the
time at which each byte from the terminal arrives, one "SECONDS BYTE" line each. With PORTFILE
it listens on a port of 127.0.0.1 (written to PORTFILE) for one caller, else it talks on
standard input and output.
    flood_host.py FILE LOG [PORTFILE]"""
import os
import select
import socket
import sys
import time

data = open(sys.argv[1], "rb").read()
log = open(sys.argv[2], "a", buffering=1)
if len(sys.argv) > 3:
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    with open(sys.argv[3] + ".tmp", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(sys.argv[3] + ".tmp", sys.argv[3])
    caller, _ = server.accept()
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
