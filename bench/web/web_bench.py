#!/usr/bin/env python3
"""Figures of the web view, printed; no pass or fail. Loopback only.

    web_bench.py BUILD_DIR
"""
import os
import statistics
import sys
import tempfile
import time

import websocket

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "host", "web"))
from cdp import Browser, find_chromium, wait_for  # noqa: E402
from web_e2e import Program, messages_to_frame, screen_text, socket_url  # noqa: E402

FRAME, WHOLE = 1, 1
WHOLE_FRAME_BYTES = 7 + 25 * (3 + 160)


def program(build, host_command, script=""):
    run = Program(os.path.join(build, "apps", "RiloComm"), os.path.join(build, "tests", "e2e", "testhost"),
                  os.path.join(build, "boards"), script=script)
    return run


def with_host(build, command):
    """The program with `command` behind COM1 in place of the test host."""
    run = program(build, None, script="hold\n")
    run.end()
    folder = tempfile.mkdtemp(prefix="rilo-web-bench-")
    for name in ("BOARD.CLR", "BOARD.MON"):
        os.symlink(os.path.join(build, "boards", name), os.path.join(folder, name))
    import subprocess
    env = dict(os.environ, RILO_VIEW="web", RILO_COM1="exec:" + command)
    stderr = os.path.join(folder, "stderr")
    process = subprocess.Popen([os.path.join(build, "apps", "RiloComm"), "1", "57600", "COLOR"], cwd=folder,
                               env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(stderr, "w"))

    def url():
        for line in open(stderr).read().splitlines():
            if line.startswith("http"):
                return line
        return None
    return process, wait_for("the address", url)


def key_to_frame(build):
    if not find_chromium():
        print("key to frame: chromium is not installed")
        return
    process, url = with_host(build, "cat")  # a raw pty echoes every key back
    browser = Browser()
    try:
        browser.navigate(url)
        wait_for("the page", lambda: "RiloComm" in screen_text(browser))
        times = []
        for i in range(40):
            time.sleep(0.1)  # a player's pace: keys far apart, each drawn as it comes
            key = "abcdefghij"[i % 10]
            times.append(browser.evaluate("""new Promise(resolve => {
              const el = document.getElementById('screen-text'), before = el.textContent;
              const t0 = performance.now();
              const seen = new MutationObserver(() => {
                if (el.textContent === before) return;
                seen.disconnect();
                const text = performance.now() - t0;
                requestAnimationFrame(() => resolve([text, performance.now() - t0]));
              });
              seen.observe(el, { childList: true, characterData: true, subtree: true });
              document.dispatchEvent(new KeyboardEvent('keydown', { code: 'Key%s', key: '%s', bubbles: true }));
            })""" % (key.upper(), key)))
        for index, what in ((0, "in the page's text"), (1, "drawn (the browser's next paint)")):
            got = sorted(t[index] for t in times)
            print("key typed in the page to the frame %s: median %.1f ms, 90th %.1f ms, best %.1f ms (%d keys)"
                  % (what, statistics.median(got), got[int(len(got) * 0.9)], got[0], len(got)))
    finally:
        browser.close()
        process.terminate()
        process.wait(10)


def flood(build, name, command, seconds=3.0):
    process, url = with_host(build, command)
    try:
        ws = websocket.create_connection(socket_url(url), origin=url.split("/?t=")[0], timeout=10)
        messages_to_frame(ws)
        sizes = []
        end = time.time() + seconds
        while time.time() < end:
            ws.settimeout(max(0.05, end - time.time()))
            try:
                m = ws.recv()
            except websocket.WebSocketTimeoutException:
                break
            if isinstance(m, bytes) and m[:1] == b"\x01":
                sizes.append(len(m))
        ws.close()
        if not sizes:
            print("%s: no frames" % name)
            return
        print("%s: %d frames in %.0f s (%.0f a second), %.0f bytes a frame on average (a whole frame is %d: %.0f%%)"
              % (name, len(sizes), seconds, len(sizes) / seconds, statistics.mean(sizes), WHOLE_FRAME_BYTES,
                 100.0 * statistics.mean(sizes) / WHOLE_FRAME_BYTES))
    finally:
        process.terminate()
        process.wait(10)


def context_switches(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    return 0


def idle_wakeups(build, seconds=5.0):
    process, url = with_host(build, "sleep 600")
    try:
        ws = websocket.create_connection(socket_url(url), origin=url.split("/?t=")[0], timeout=10)
        messages_to_frame(ws)
        time.sleep(1.0)  # settled
        before = context_switches(process.pid)
        time.sleep(seconds)
        after = context_switches(process.pid)
        print("idle with a page connected: %.1f wake-ups a second (the status line is looked at 4 times a second)"
              % ((after - before) / seconds))
        ws.close()
    finally:
        process.terminate()
        process.wait(10)


def main():
    build = os.path.realpath(sys.argv[1])
    key_to_frame(build)
    # Text that scrolls: the page is told of the moved rows, and sent only the new ones.
    flood(build, "a host flooding scrolling text",
          "sh -c 'sleep 1; i=0; while :; do i=$((i+1)); echo \"line $i of Zandervale streets and deeds\"; done'")
    # A board's worth of changes in place: a counter rewritten on one row.
    flood(build, "a host rewriting one row",
          "sh -c 'sleep 1; i=0; while :; do i=$((i+1)); printf \"\\r\\033[1;33mturn %d of the game\" $i; done'")
    idle_wakeups(build)


if __name__ == "__main__":
    main()
