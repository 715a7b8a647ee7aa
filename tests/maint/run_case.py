#!/usr/bin/env python3
"""Runs rilomain on a copy of a golden case's `before` directory under a fixed date and checks
that it leaves exactly the `after` directory (names, bytes, kept permissions), standard output,
standard error and exit status.  Usage: run_case.py RILOMAIN CASE_DIR"""
import difflib
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile


def listing(root):
    return {name: open(os.path.join(root, name), "rb").read() for name in sorted(os.listdir(root))}


def main():
    rilomain, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    meta = json.load(open(os.path.join(case, "case.json")))
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(tmp, "games")
        shutil.copytree(os.path.join(case, "before"), work)
        for name, mode in meta["modes"].items():
            os.chmod(os.path.join(work, name), int(mode, 8))
        cmd = ["faketime", meta["date"], rilomain]
        env = dict(os.environ, TZ="UTC", ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")
        if meta["as_user"]:
            # The directory is not writable to the run, so no file in it can be deleted.
            if os.geteuid() == 0:
                os.chmod(tmp, 0o755)
                cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
            os.chmod(work, 0o555)
        limit = meta.get("file_size_limit")

        def full_disk():
            # Writes past the limit fail as on a full disk (EFBIG), instead of killing the run.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        run = subprocess.run(cmd, cwd=work, env=env, capture_output=True, timeout=60,
                             preexec_fn=full_disk if limit else None)
        os.chmod(work, 0o755)
        if run.returncode != meta["status"]:
            failures.append(f"exit status {run.returncode}, expected {meta['status']}")
        for stream, got in (("stdout", run.stdout), ("stderr", run.stderr)):
            text = got.decode("latin-1")
            if text != meta[stream]:
                diff = difflib.unified_diff(meta[stream].splitlines(), text.splitlines(), "expected", "got", lineterm="")
                failures.append(f"{stream} differs:\n" + "\n".join(diff))
        got, want = listing(work), listing(os.path.join(case, "after"))
        if sorted(got) != sorted(want):
            failures.append(f"files {sorted(got)}, expected {sorted(want)}")
        for name in sorted(set(got) & set(want)):
            if got[name] != want[name]:
                a, b = want[name].split(b"\n"), got[name].split(b"\n")
                first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
                failures.append(f"{name} differs from line {first + 1}: "
                                f"expected {a[first:first + 2]!r}, got {b[first:first + 2]!r}")
        for name, mode in meta["modes"].items():
            path = os.path.join(work, name)
            if os.path.exists(path) and (os.stat(path).st_mode & 0o7777) != int(mode, 8):
                failures.append(f"{name} has mode {oct(os.stat(path).st_mode & 0o7777)}, expected {mode}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
