#!/usr/bin/env python3
"""A host on TCP that sends at once: listens on a port of 127.0.0.1 (written to PORTFILE) for one
caller, waits a second, writes the time into STARTFILE, sends FILE whole, then waits for the
caller to hang up.
    stream_host.py FILE PORTFILE STARTFILE"""
import os
import socket
import sys
import time

data = open(sys.argv[1], "rb").read()
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
caller, _ = server.accept()
time.sleep(1)
with open(sys.argv[3], "w") as f:
    f.write(f"{time.time():.9f}\n")
caller.sendall(data)
try:
    while caller.recv(4096):
        pass
except OSError:
    pass
