#!/usr/bin/env python3
"""Times a night of rilomain: N full games (4 players, 26 holdings each, every one overdue, so
every game ends and is counted) against a score file of R records, and prints how the time grows
with games and with records, the CPU time of the heavy night (99 games, 10,000 records; the
target is 0.3 s) and the wall time its flushes to the disk add (the same night with fsync made a
no-op by a preloaded shim), and what the lock on the folder adds to it (the run's open, flock
and close of rilomain.lck, timed by themselves; the target is under a millisecond).
Usage: run.py RILOMAIN"""
import fcntl
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "maint"))
from gamefile import in_play, player, score_record  # noqa: E402

DATE = "1993-07-15 12:00:00"  # day 3117


def make_night(root, games, records):
    os.makedirs(root)
    with open(os.path.join(root, "rilomain.ctl"), "wb") as f:
        f.write(b"10\r\nhall.txt\r\nhall.ans\r\n")
    with open(os.path.join(root, "score.dat"), "wb") as f:
        f.write(b"".join(score_record(f"Regular player {i:05d}", won=i % 7, lost=i % 5) for i in range(records)))
    holdings = [100000000 + (k * 37 % 26) * 100000 + k * 1001 for k in range(26)]
    for n in range(1, games + 1):
        players = [player(f"Night {n} seat {s}", cash=1000 + 10 * s, holdings=holdings, seed=s) for s in range(4)]
        with open(os.path.join(root, f"rilo{n}"), "wb") as f:
            f.write(in_play(players, end_day=3000))


NO_FLUSH = "int fsync(int fd) { (void)fd; return 0; }\nint fdatasync(int fd) { (void)fd; return 0; }\n"


def no_flush_shim(where):
    """A shared object that turns fsync into a no-op, or None without a C compiler."""
    source, shim = os.path.join(where, "no_flush.c"), os.path.join(where, "no_flush.so")
    with open(source, "w") as f:
        f.write(NO_FLUSH)
    for cc in ("cc", "gcc", "clang"):
        if shutil.which(cc) and subprocess.run([cc, "-shared", "-fPIC", "-O2", "-o", shim, source]).returncode == 0:
            return shim
    return None


def time_night(rilomain, games, records, repeats=3, where=None, preload=None):
    times, cpus = [], []
    with tempfile.TemporaryDirectory(dir=where) as tmp:
        source = os.path.join(tmp, "source")
        make_night(source, games, records)
        for r in range(repeats):
            work = os.path.join(tmp, f"run{r}")
            shutil.copytree(source, work)
            env = dict(os.environ, ASAN_OPTIONS="verify_asan_link_order=0")
            if preload:
                env["LD_PRELOAD"] = preload
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            run = subprocess.run(["faketime", DATE, rilomain], cwd=work, env=env, stdout=subprocess.DEVNULL)
            times.append(time.perf_counter() - start)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpus.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
            if run.returncode != 0 or any(name.startswith("rilo") and name not in ("rilomain.ctl", "rilomain.lck")
                                         for name in os.listdir(work)):
                sys.exit(f"rilomain did not end every game (status {run.returncode})")
            shutil.rmtree(work)
    return statistics.median(times), statistics.median(cpus)


def table(rilomain, where):
    print("games  records   wall (ms)   cpu (ms)")
    for games, records in ((25, 10000), (50, 10000), (99, 10000), (99, 1000), (99, 5000), (99, 20000)):
        t, cpu = time_night(rilomain, games, records, where=where)
        print(f"{games:5d}  {records:7d}  {t * 1000:10.1f} {cpu * 1000:10.1f}")


def lock_cost(where=None, rounds=2000):
    """The median time of what the run does for its lock: open (creating) rilomain.lck, an
    exclusive flock that nothing contends, and the close that drops it."""
    times = []
    with tempfile.TemporaryDirectory(dir=where) as tmp:
        lock = os.path.join(tmp, "rilomain.lck")
        for _ in range(rounds):
            start = time.perf_counter()
            fd = os.open(lock, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            os.close(fd)
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    rilomain = os.path.abspath(sys.argv[1])
    base, _ = time_night(rilomain, 0, 0)
    print(f"start-up and an empty night: {base * 1000:7.1f} ms")
    print(f"on the disk of {tempfile.gettempdir()} (each rewritten file is flushed to the disk before it replaces the old):")
    table(rilomain, None)
    if os.path.isdir("/dev/shm"):
        print("in memory (/dev/shm, where a flush costs nothing): the run's own work")
        table(rilomain, "/dev/shm")
    full, disk_cpu = time_night(rilomain, 99, 10000, repeats=5)
    print(f"a full night (99 games, 10,000 records): {full:.3f} s {'(under a second)' if full < 1 else '(OVER a second)'}")
    # On the disk the kernel's own work for the files (allocating inodes, writing back) is
    # charged to the run too, and varies with the file system's state; in memory it is the
    # run's own work.
    if os.path.isdir("/dev/shm"):
        _, cpu = time_night(rilomain, 99, 10000, repeats=5, where="/dev/shm")
        print(f"its CPU time in memory: {cpu:.3f} s {'(within 0.3 s)' if cpu <= 0.3 else '(OVER 0.3 s)'}; "
              f"on the disk, with the kernel's work for the files: {disk_cpu:.3f} s")
    else:
        print(f"its CPU time: {disk_cpu:.3f} s {'(within 0.3 s)' if disk_cpu <= 0.3 else '(OVER 0.3 s)'}")
    cost = lock_cost()
    print(f"the lock on the folder adds {cost * 1e6:.1f} us to the night ({full * 1000:.1f} ms with it): "
          f"{'within' if cost < 0.001 else 'OVER'} a millisecond")
    with tempfile.TemporaryDirectory() as tmp:
        shim = no_flush_shim(tmp)
        if shim is None:
            print("the flushes' wall time: not measured (no C compiler for the no-fsync shim)")
            return
        unflushed, _ = time_night(rilomain, 99, 10000, repeats=5, preload=shim)
        # 99 game rewrites, and per ending game its journal, score.dat and both hall-of-fame files.
        print(f"the wall time its 495 flushes add on {tempfile.gettempdir()}: {(full - unflushed) * 1000:.1f} ms "
              f"({full * 1000:.1f} ms with them, {unflushed * 1000:.1f} ms without; the journal's own are 198 of them)")


if __name__ == "__main__":
    main()
