#!/usr/bin/env python3
"""One night at a time over a folder. Two rilomain runs started together, with random offsets,
many times over a heavy night, leave exactly what one uninterrupted night leaves (no result counted
twice), both with status 0. A run that finds the folder locked waits for it, gives up after -w
seconds with its own status and message, and a lock whose holder was killed holds nothing.
Usage: two_nights.py RILOMAIN LIBFAKETIME"""
import fcntl
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamefile import in_play, player, score_record  # noqa: E402

DATE = "1993-07-15 12:00:00"
TRIALS = 40


def make_night(root):
    """30 overdue games of four players, each counted into a score file of 2,000 records."""
    os.makedirs(root)
    files = {"rilomain.ctl": b"10\r\nhall.txt\r\nhall.ans\r\n",
             "score.dat": b"".join(score_record(f"Regular {i:04d}", won=i % 3) for i in range(2000))}
    for n in range(1, 31):
        seats = [player(f"Seat {s % 6}", cash=100 * ((n + s) % 4), seed=s) for s in range(4)]
        files[f"rilo{n}"] = in_play(seats, end_day=3000)
    for name, data in files.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)


def snapshot(root):
    return {name: open(os.path.join(root, name), "rb").read() for name in sorted(os.listdir(root))}


class Runs:
    def __init__(self, rilomain, libfaketime):
        self.cmd = ["env", "LD_PRELOAD=" + libfaketime, "FAKETIME=@" + DATE, rilomain]
        self.env = dict(os.environ, TZ="UTC", ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")

    def start(self, work, *args):
        return subprocess.Popen(self.cmd + list(args), cwd=work, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)


def holds_lock_file(pid, lock):
    """True once process `pid` has the lock file open (it is at the lock, or past it)."""
    try:
        return any(os.path.realpath(os.path.join(f"/proc/{pid}/fd", fd)) == lock
                   for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


def wait_for(test, limit=60):
    deadline = time.monotonic() + limit
    while not test():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def main():
    runs = Runs(os.path.abspath(sys.argv[1]), sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "source")
        make_night(source)
        alone = os.path.join(tmp, "alone")
        shutil.copytree(source, alone)
        started = time.monotonic()
        run = runs.start(alone)
        _, err = run.communicate(timeout=120)
        night = time.monotonic() - started
        if run.returncode != 0:
            sys.exit(f"the night alone ended with status {run.returncode}: {err.decode()}")
        want = snapshot(alone)

        rng = random.Random(24)
        for trial in range(TRIALS):
            work = os.path.join(tmp, f"trial{trial}")
            shutil.copytree(source, work)
            offset = rng.uniform(0, night)
            first = runs.start(work)
            time.sleep(offset)  # the offset between the two starts is the input, not a wait for an event
            second = runs.start(work)
            statuses = [p.wait(timeout=300) for p in (first, second)]
            got = snapshot(work)
            if statuses != [0, 0] or got != want:
                differ = sorted(n for n in set(got) | set(want) if got.get(n) != want.get(n))
                failures.append(f"trial {trial} (second run {offset * 1000:.0f} ms later): statuses {statuses}, "
                                f"files that differ from one night: {differ}")
            shutil.rmtree(work)

        # A run that finds the folder locked changes nothing until the lock is free.
        work = os.path.join(tmp, "locked")
        shutil.copytree(source, work)
        lock = os.path.join(work, "rilomain.lck")
        holder = os.open(lock, os.O_RDWR | os.O_CREAT, 0o666)
        fcntl.flock(holder, fcntl.LOCK_EX)
        given_up = runs.start(work, "-w", "0")
        _, err = given_up.communicate(timeout=60)
        told = (f"rilomain: another rilomain run holds the folder {work} (its lock rilomain.lck); gave up after 0 "
                "seconds, nothing was changed (-w SECONDS waits longer)\n")
        if given_up.returncode != 75 or err.decode() != told:
            failures.append(f"-w 0 on a locked folder: status {given_up.returncode}, told {err.decode()!r}")
        waiting = runs.start(work, "-nvw", "60")
        if not wait_for(lambda: holds_lock_file(waiting.pid, lock)):
            failures.append("the waiting run never reached the lock")
        if waiting.poll() is not None or snapshot(work) != dict(snapshot(source), **{"rilomain.lck": b""}):
            failures.append("a run went on while the folder was locked")
        os.close(holder)
        if waiting.wait(timeout=120) != 0:
            failures.append(f"the waiting dry run ended with {waiting.returncode} once the lock was free")
        # A holder killed with the lock held leaves no lock behind.
        holder = subprocess.Popen([sys.executable, "-c", "import fcntl, os, sys, time\n"
                                   f"fd = os.open({lock!r}, os.O_RDWR)\nfcntl.flock(fd, fcntl.LOCK_EX)\n"
                                   "print('held', flush=True)\ntime.sleep(600)\n"], stdout=subprocess.PIPE)
        holder.stdout.readline()
        holder.send_signal(signal.SIGKILL)
        holder.wait()
        after_kill = runs.start(work, "-w", "0")
        _, err = after_kill.communicate(timeout=120)
        if after_kill.returncode != 0 or snapshot(work) != want:
            failures.append(f"after the holder was killed: status {after_kill.returncode}, {err.decode()!r}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
