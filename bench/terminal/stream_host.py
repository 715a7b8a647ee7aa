#!/usr/bin/env python3
"""A host on TCP that sends at once: listens on a port of 127.0.0.1 (written to PORTFILE) for one
caller, waits a second, writes the time into STARTFILE, sends FILE whole, then waits for the
caller to hang up.
    stream_host.py FILE PORTFILE STARTFILE"""
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing left behind in the tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from one_caller import accept_one_caller  # noqa: E402

data = open(sys.argv[1], "rb").read()
caller = accept_one_caller(sys.argv[2])
time.sleep(1)
with open(sys.argv[3], "w") as f:
    f.write(f"{time.time():.9f}\n")
caller.sendall(data)
try:
    while caller.recv(4096):
        pass
except OSError:
    pass
