#!/usr/bin/env python3
"""A telnet server of the tests' own on 127.0.0.1: it writes the port it listens on to PORTFILE,
takes one caller, runs COMMAND with the caller's data bytes on its standard input and sends what
the command writes back. It agrees to BINARY both ways and refuses every other option; IAC is
doubled towards the caller and undoubled from it.

    telnet_relay.py PORTFILE COMMAND [ARGS...]
"""
import os
import socket
import subprocess
import sys
import threading

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY = 0


def from_caller(conn, sink):
    state, verb, last_cr = "data", 0, False
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            break
        out = bytearray()
        for b in chunk:
            if state == "data":
                if b == IAC:
                    state = "iac"
                elif last_cr and b == 0:
                    pass  # NVT: CR NUL is a bare CR
                else:
                    out.append(b)
                last_cr = state == "data" and b == 13
            elif state == "iac":
                if b == IAC:
                    out.append(IAC)
                    state = "data"
                elif b in (DO, DONT, WILL, WONT):
                    verb, state = b, "option"
                elif b == SB:
                    state = "sb"
                else:
                    state = "data"
            elif state == "option":
                if verb == DO:
                    conn.sendall(bytes([IAC, WILL if b == BINARY else WONT, b]))
                elif verb == WILL:
                    conn.sendall(bytes([IAC, DO if b == BINARY else DONT, b]))
                state = "data"
            elif state == "sb":
                state = "sbiac" if b == IAC else "sb"
            elif state == "sbiac":
                state = "data" if b == SE else "sb"
        if out:
            sink.write(bytes(out))
            sink.flush()
    sink.close()


def main():
    portfile, command = sys.argv[1], sys.argv[2:]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(portfile + ".tmp", portfile)
    conn, _ = listener.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    host = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    threading.Thread(target=from_caller, args=(conn, host.stdin), daemon=True).start()
    while True:
        data = os.read(host.stdout.fileno(), 4096)
        if not data:
            break
        conn.sendall(data.replace(b"\xff", b"\xff\xff"))
    conn.close()
    host.wait()


if __name__ == "__main__":
    main()
