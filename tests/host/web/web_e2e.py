#!/usr/bin/env python3
"""The web view end to end: the real terminal program with RILO_VIEW=web against the tests' own
host, its page driven in Debian's headless Chromium over the DevTools protocol, and its rules
tried with plain HTTP and WebSocket clients. Loopback only.

    web_e2e.py CASE PROGRAM TESTHOST BOARDS
    CASE: browser_plays | refusals | takeover_and_tls | in_a_terminal
"""
import http.client
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

import websocket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, find_chromium, wait_for  # noqa: E402

SCRIPT = r"""send """ + "".join(r"old line %d\r\n" % i for i in range(30)) + r"""
send \e[2J\e[HHello from the host\r\n(B)uy  (S)ell\r\n\e[1;33;44m\xDB \e[0m\r\n
expect x
send got x\r\n
expect B
send picked B\r\n
hold
"""

# The VGA's yellow (14) and blue (1), as the page must paint them.
YELLOW = [255, 255, 85, 255]
BLUE = [0, 0, 170, 255]


class Program:
    """The terminal program with its web view, the host behind COM1 logging what it was sent."""

    def __init__(self, program, testhost, boards, view="web", extra_env=None, script=SCRIPT):
        self.dir = tempfile.mkdtemp(prefix="rilo-web-")
        for name in ("BOARD.CLR", "BOARD.MON"):
            shutil.copy(os.path.join(boards, name), self.dir)
        with open(os.path.join(self.dir, "script"), "w") as f:
            f.write(script)
        self.log = os.path.join(self.dir, "log")
        env = dict(os.environ, RILO_VIEW=view,
                   RILO_COM1="exec:%s %s %s" % (testhost, os.path.join(self.dir, "script"), self.log))
        env.update(extra_env or {})
        self.stderr_path = os.path.join(self.dir, "stderr")
        # No terminal at all: no standard input, output to a file, as a service would start it.
        self.process = subprocess.Popen([program, "1", "57600", "COLOR"], cwd=self.dir, env=env,
                                        stdin=subprocess.DEVNULL, stdout=open(os.path.join(self.dir, "stdout"), "w"),
                                        stderr=open(self.stderr_path, "w"))

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def url(self):
        def line():
            for text in self.stderr().splitlines():
                if text.startswith(("http://", "https://")):
                    return text
            if self.process.poll() is not None:
                raise AssertionError("the program ended: %r" % self.stderr())
            return None
        return wait_for("the page's address on standard error", line)

    def sent(self):
        try:
            with open(self.log, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


def screen_text(browser):
    # Until the page has loaded, the browser still shows the blank page it started with.
    return browser.evaluate("document.getElementById('screen-text')?.textContent ?? ''") or ""


def cell_centre(browser, column0, row0, dx=0.5, dy=0.5):
    """Where cell (column0, row0) is on the page, in CSS pixels."""
    box = browser.evaluate("(() => { const b = document.getElementById('screen').getBoundingClientRect();"
                           " return [b.left, b.top, b.width, b.height]; })()")
    return box[0] + (column0 + dx) * box[2] / 80, box[1] + (row0 + dy) * box[3] / 25


def pixel(browser, column0, row0, x, y):
    return browser.evaluate("(() => { const c = document.getElementById('screen'); return c &&"
                            " Array.from(c.getContext('2d').getImageData(%d, %d, 1, 1).data); })()"
                            % (column0 * 8 + x, row0 * 16 + y))


def browser_plays(program, testhost, boards):
    run = Program(program, testhost, boards)
    browser = Browser()
    try:
        url = run.url()
        assert url.startswith("http://127.0.0.1:"), url
        browser.navigate(url)
        wait_for("the host's text on the page", lambda: "Hello from the host" in screen_text(browser))
        rows = screen_text(browser).split("\n")
        assert len(rows) == 25 and all(len(r) == 80 for r in rows), [len(r) for r in rows]
        assert rows[1].startswith("(B)uy  (S)ell"), rows[1]
        # The token leaves the address bar once the page is loaded.
        assert browser.evaluate("location.href").rstrip("/").endswith(str(url.split("/")[2])), browser.evaluate(
            "location.href")
        # Row 3: a full block in yellow on blue, then a blank on blue.
        wait_for("the canvas drawn", lambda: pixel(browser, 0, 2, 4, 8) == YELLOW)
        assert pixel(browser, 1, 2, 4, 8) == BLUE, pixel(browser, 1, 2, 4, 8)
        assert pixel(browser, 0, 0, 0, 0) == [0, 0, 0, 255], pixel(browser, 0, 0, 0, 0)
        browser.key("x", "KeyX", 88, text="x")
        wait_for("the key at the host", lambda: b"x" in run.sent())
        wait_for("the host's answer", lambda: "got x" in screen_text(browser))
        x, y = cell_centre(browser, 1, 1)  # the B of (B)uy
        browser.click(x, y)
        wait_for("the pick at the host", lambda: b"B" in run.sent())
        wait_for("the pick's answer", lambda: "picked B" in screen_text(browser))
        assert b"B\r" not in run.sent(), run.sent()  # a menu key goes alone
        # Text from an input method (or a phone's keyboard) goes through the PC's character set.
        browser.call("Input.insertText", text="\u00e9\u2500!")
        wait_for("typed text at the host", lambda: b"\x82\xc4!" in run.sent())
        # A reload gets the same session, whole, without the token in the address.
        browser.call("Page.reload")
        wait_for("the screen after a reload", lambda: "picked B" in screen_text(browser))
        wait_for("the canvas after a reload", lambda: pixel(browser, 0, 2, 4, 8) == YELLOW)
        browser.key("x", "KeyX", 88, modifiers=1)  # Alt-X
        wait_for("the program to end on Alt-X", lambda: run.process.poll() is not None)
        assert run.process.returncode == 0, (run.process.returncode, run.stderr())
        # The page says so, and does not try to come back.
        wait_for("the page told of the end",
                 lambda: "has ended" in browser.evaluate("document.getElementById('notice').textContent"))
    finally:
        browser.close()
        run.end()


def get(host_port, path, headers):
    connection = http.client.HTTPConnection(*host_port, timeout=10)
    connection.request("GET", path, headers=headers)
    response = connection.getresponse()
    return response.status, response.read(), dict(response.getheaders())


def socket_url(url, token=None):
    base = url.split("/?t=")[0]
    scheme = "wss://" if base.startswith("https://") else "ws://"
    return scheme + base.split("://")[1] + "/socket?t=" + (token or url.split("t=")[1])


def refusals(program, testhost, boards):
    run = Program(program, testhost, boards)
    try:
        url = run.url()
        hostport = url.split("/")[2]
        host, port = hostport.split(":")
        token = url.split("t=")[1]
        bad = ("0" if token[0] != "0" else "1") + token[1:]
        status, body, headers = get((host, int(port)), "/?t=" + token, {"Host": hostport})
        assert status == 200 and b"screen-text" in body, status
        assert headers["Content-Security-Policy"] == "default-src 'self'; frame-ancestors 'none'", headers
        assert headers["Referrer-Policy"] == "no-referrer" and headers["Cache-Control"] == "no-store", headers
        for path, head in (("/?t=" + bad, {"Host": hostport}),  # a wrong token
                           ("/", {"Host": hostport}),  # none
                           ("/?t=" + token, {"Host": "evil.example:" + port}),  # another Host: DNS rebinding
                           ("/rilo.js?t=" + bad, {"Host": hostport})):
            status, body, _ = get((host, int(port)), path, head)
            assert status == 403 and b"Hello" not in body, (path, head, status, body)
        origin = "http://" + hostport
        for address, head in ((socket_url(url, bad), {"Origin": origin}),
                              (socket_url(url), {"Origin": "http://evil.example"}),
                              (socket_url(url), {})):
            try:
                ws = websocket.create_connection(address, timeout=10, **({"origin": head["Origin"]} if head else
                                                                          {"suppress_origin": True}))
                ws.close()
                raise AssertionError("a socket was opened for %s %s" % (address, head))
            except websocket.WebSocketBadStatusException as e:
                assert e.status_code == 403, e
        # A request head longer than the limit is refused, not read on.
        with socket.create_connection((host, int(port)), timeout=10) as s:
            s.sendall(b"GET /?t=" + token.encode() + b" HTTP/1.1\r\nX: " + b"a" * 9000 + b"\r\n\r\n")
            assert s.recv(100).startswith(b"HTTP/1.1 403"), "an oversized request was not refused"
        assert run.process.poll() is None, "the program ended: " + run.stderr()
    finally:
        run.end()
    # An address beyond loopback without TLS is refused with the cure, before anything listens.
    run = Program(program, testhost, boards, view="web:192.0.2.1:0")
    try:
        wait_for("the program to refuse", lambda: run.process.poll() is not None)
        assert "needs TLS" in run.stderr() and "RILO_WEB_CERT" in run.stderr(), run.stderr()
        assert run.process.returncode != 0
    finally:
        run.end()


def messages_to_frame(ws, timeout=10):
    """The messages a page is sent up to its first frame: setup first, the frame last."""
    got = []
    end = time.time() + timeout
    while time.time() < end:
        ws.settimeout(max(0.1, end - time.time()))
        got.append(ws.recv())
        if got[-1][:1] == b"\x01":
            return got
    raise AssertionError("no frame came: %r" % [m[:2] for m in got])


def takeover_and_tls(program, testhost, boards):
    run = Program(program, testhost, boards)
    try:
        url = run.url()
        origin = url.split("/?t=")[0]
        first = websocket.create_connection(socket_url(url), origin=origin, timeout=10)
        first_messages = messages_to_frame(first)
        assert first_messages[0][0] == 5 and first_messages[-1][1] & 1, [m[:2] for m in first_messages]
        second = websocket.create_connection(socket_url(url), origin=origin, timeout=10)
        screen = PageScreen()
        for m in messages_to_frame(second):
            screen.apply(m)
        assert m[1] & 1  # a whole frame
        # The first page is told it lost the session; the second goes on.
        told = b""
        end = time.time() + 10
        while time.time() < end:
            try:
                message = first.recv()
            except (websocket.WebSocketConnectionClosedException, ConnectionError):
                break
            if isinstance(message, bytes) and message[:1] == b"\x04":
                told = message
                break
        assert b"taken over" in told, told
        # The wheel looks back at the rows that left the top, and a key comes back to the live screen.
        read_screen_until(second, "Hello from the host", screen)  # the host's text has all come
        second.send("w-1")
        read_screen_until(second, "Scrollback: 3 of 7 rows back", screen)
        second.send("k0 KeyQ q")
        read_screen_until(second, "Scrollback", screen, shown=False)
        assert b"q" not in run.sent(), "the key that ended the look back was sent"
        second.send("k0 KeyX x")
        wait_for("the second page's key at the host", lambda: b"x" in run.sent())
        second.close()
    finally:
        run.end()
    # In board mode the cursor keys reach the host as the sequences a board reads.
    run = Program(program, testhost, boards, extra_env={"RILO_ANSI": "bbs"})
    try:
        url = run.url()
        ws = websocket.create_connection(socket_url(url), origin=url.split("/?t=")[0], timeout=10)
        messages_to_frame(ws)
        ws.send("k0 ArrowUp ArrowUp")
        wait_for("the board's cursor key at the host", lambda: b"\x1b[A" in run.sent())
        ws.close()
    finally:
        run.end()
    if not shutil.which("openssl"):
        return
    folder = tempfile.mkdtemp(prefix="rilo-tls-")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
    run = Program(program, testhost, boards, extra_env={"RILO_WEB_CERT": cert, "RILO_WEB_KEY": key})
    try:
        url = run.url()
        assert url.startswith("https://127.0.0.1:"), url
        hostport = url.split("/")[2]
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        connection = http.client.HTTPSConnection(hostport, timeout=10, context=context)
        connection.request("GET", "/?t=" + url.split("t=")[1])
        response = connection.getresponse()
        assert response.status == 200 and b"screen-text" in response.read(), response.status
        assert "Secure" in response.getheader("Set-Cookie"), response.getheader("Set-Cookie")
        ws = websocket.create_connection(socket_url(url), origin=url.split("/?t=")[0],
                                         timeout=10, sslopt={"cert_reqs": ssl.CERT_NONE, "check_hostname": False})
        assert messages_to_frame(ws)[-1][1] & 1
        ws.close()
    finally:
        run.end()
        shutil.rmtree(folder, ignore_errors=True)


class PageScreen:
    """The cells a page holds, from the frames it is sent (the page script's own rules)."""

    def __init__(self):
        self.cells = bytearray(b" \x07" * 2000)

    def apply(self, m):
        if not isinstance(m, bytes) or m[:1] != b"\x01":
            return
        scrolled, runs, at = m[4], m[5] | m[6] << 8, 7
        if scrolled:
            self.cells[:] = self.cells[scrolled * 160:] + b" \x07" * (80 * scrolled)
        for _ in range(runs):
            row, first, count = m[at], m[at + 1], m[at + 2]
            at += 3
            start = (row * 80 + first) * 2
            self.cells[start:start + count * 2] = m[at:at + count * 2]
            at += count * 2

    def text(self):
        return bytes(self.cells[0::2]).decode("cp437")


def read_screen_until(ws, text, screen=None, timeout=10, shown=True):
    """Reads frames into `screen` (a page's cells so far; a blank one holds only what changes)
    until it shows `text` (or, `shown` false, no longer shows it)."""
    screen = screen or PageScreen()
    end = time.time() + timeout
    while (text in screen.text()) != shown and time.time() < end:
        ws.settimeout(1)
        try:
            screen.apply(ws.recv())
        except websocket.WebSocketTimeoutException:
            pass
    assert (text in screen.text()) == shown, (text, shown, screen.text())


def in_a_terminal(program, testhost, boards):
    """Started in a terminal: the address and the status there as plain lines; Alt-J runs the shell
    in that terminal, the page told meanwhile. Started with none, Alt-J is a notice on the page."""
    import pty
    import select
    folder = tempfile.mkdtemp(prefix="rilo-web-tty-")
    for name in ("BOARD.CLR", "BOARD.MON"):
        shutil.copy(os.path.join(boards, name), folder)
    with open(os.path.join(folder, "script"), "w") as f:
        f.write("send on the board\\r\\n\nhold\n")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update(RILO_VIEW="web", COMSPEC="/bin/sh", TERM="xterm-256color",
                          RILO_COM1="exec:%s %s %s" % (testhost, os.path.join(folder, "script"),
                                                       os.path.join(folder, "log")))
        os.execv(program, [program, "1", "57600", "COLOR"])
    written = b""

    def read_until(text, timeout=20):
        nonlocal written
        end = time.time() + timeout
        while text not in written and time.time() < end:
            if select.select([fd], [], [], 0.1)[0]:
                try:
                    written += os.read(fd, 65536)
                except OSError:
                    break
        assert text in written, (text, written[-2000:])

    try:
        read_until(b"shows its screen in a browser")
        read_until(b"COM1")  # the status line, as a plain line
        assert b"\x1b[?1049h" not in written, "the terminal was taken over"
        url = next(line for line in written.decode("utf-8", "replace").splitlines() if line.startswith("http"))
        ws = websocket.create_connection(socket_url(url), origin=url.split("/?t=")[0], timeout=10)
        messages_to_frame(ws)
        read_until(b"A page shows the screen.")
        ws.send("k4 KeyJ j")  # Alt-J
        read_until(b"Type exit to return")
        os.write(fd, b"echo shell-ran-$((6*7))\n")
        read_until(b"shell-ran-42")
        read_screen_until(ws, "type exit there")  # the page is told where the shell runs
        os.write(fd, b"exit\n")
        ws.send("k4 KeyX x")  # Alt-X, once the shell is done
        end = time.time() + 20
        status = None
        while time.time() < end:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            if select.select([fd], [], [], 0.1)[0]:
                try:
                    written += os.read(fd, 65536)
                except OSError:
                    pass
        assert status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, (status, written[-1000:])
    finally:
        try:
            os.kill(pid, 15)
        except ProcessLookupError:
            pass
        shutil.rmtree(folder, ignore_errors=True)
    # No terminal: Alt-J is a notice on the page, and nothing runs.
    run = Program(program, testhost, boards, extra_env={"COMSPEC": "/bin/sh"})
    try:
        url = run.url()
        ws = websocket.create_connection(socket_url(url), origin=url.split("/?t=")[0], timeout=10)
        messages_to_frame(ws)
        ws.send("k4 KeyJ j")
        read_screen_until(ws, "No terminal to run the shell in")
        assert b"\x00\x24" not in run.sent(), run.sent()
        assert run.process.poll() is None
    finally:
        run.end()


def main():
    case, program, testhost, boards = sys.argv[1:5]
    if case == "browser_plays" and not find_chromium():
        print("chromium is not installed: skipped")
        sys.exit(77)
    {"browser_plays": browser_plays, "refusals": refusals, "takeover_and_tls": takeover_and_tls,
     "in_a_terminal": in_a_terminal}[case](
        program, testhost, boards)
    print("ok:", case)


if __name__ == "__main__":
    main()
