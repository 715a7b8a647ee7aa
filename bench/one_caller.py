"""What the benches' TCP hosts share: a port of 127.0.0.1 listened on for one caller, its number
written to PORTFILE (whole, through a rename, so that a script polling for it never reads half)."""
import os
import socket


def accept_one_caller(portfile):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(portfile + ".tmp", portfile)
    caller, _ = server.accept()
    server.close()
    return caller
