#!/usr/bin/env python3
"""Runs rilomain on a copy of a golden case's `before` directory under a fixed date and checks
that it leaves exactly the `after` directory (names, bytes, kept permissions, symbolic links),
standard output, standard error and exit status; where the case says `then`, runs it once more
and checks that against `after2`. "{dir}" in an expected output stands for the game's directory.
The date comes from libfaketime, loaded into the run with LD_PRELOAD and FAKETIME.
A case run as another user (`as_user`, when run as root) runs a copy of rilomain that user can
reach; where the temporary folder is closed to that user, the case is skipped (exit 77).
Usage: run_case.py RILOMAIN LIBFAKETIME CASE_DIR"""
import difflib
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

SKIPPED = 77
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def listing(root, links=None):
    """Every file under root by its relative name: its bytes, or for a symbolic link its target."""
    files = {}
    for top, dirs, names in os.walk(root):
        for name in names + [d for d in dirs if os.path.islink(os.path.join(top, d))]:
            path = os.path.join(top, name)
            rel = os.path.relpath(path, root)
            files[rel] = ("-> " + os.readlink(path)).encode() if os.path.islink(path) else open(path, "rb").read()
    for name, target in (links or {}).items():
        files[name] = ("-> " + target).encode()
    return files


def prepare(work, meta):
    for d in meta.get("dirs", []):
        os.makedirs(os.path.join(work, d), exist_ok=True)
    for name, target in meta.get("links", {}).items():
        os.symlink(target, os.path.join(work, name))
    for name, target in meta.get("hardlinks", {}).items():
        os.link(os.path.join(work, target), os.path.join(work, name))


def check_run(run, want, work, failures, label):
    if run.returncode != want["status"]:
        failures.append(f"{label}exit status {run.returncode}, expected {want['status']}")
    for stream, got in (("stdout", run.stdout), ("stderr", run.stderr)):
        text = got.decode("latin-1")
        expected = want[stream].replace("{dir}", work)
        if text != expected:
            diff = difflib.unified_diff(expected.splitlines(), text.splitlines(), "expected", "got", lineterm="")
            failures.append(f"{label}{stream} differs:\n" + "\n".join(diff))


def check_files(work, after, links, failures, label):
    got, want = listing(work), listing(after, links)
    if sorted(got) != sorted(want):
        failures.append(f"{label}files {sorted(got)}, expected {sorted(want)}")
    for name in sorted(set(got) & set(want)):
        if got[name] != want[name]:
            a, b = want[name].split(b"\n"), got[name].split(b"\n")
            first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            failures.append(f"{label}{name} differs from line {first + 1}: "
                            f"expected {a[first:first + 2]!r}, got {b[first:first + 2]!r}")


def reachable_copy(rilomain, tmp):
    """A copy of rilomain that another user may run: the build tree may be closed to others."""
    folder = os.path.join(tmp, "bin")
    os.mkdir(folder)
    os.chmod(folder, 0o755)
    copy = shutil.copy(rilomain, folder)
    os.chmod(copy, 0o755)
    return copy


def main():
    rilomain, libfaketime, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    meta = json.load(open(os.path.join(case, "case.json")))
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(tmp, meta.get("workdir", "games"))
        shutil.copytree(os.path.join(case, "before"), work, symlinks=True)
        prepare(work, meta)
        for name, mode in meta["modes"].items():
            os.chmod(os.path.join(work, name), int(mode, 8))
        # Only rilomain loads libfaketime: a program before it (setpriv) would hand it a
        # semaphore of its own user's that the run as another user cannot open.
        faked = ["env", "LD_PRELOAD=" + libfaketime, "FAKETIME=@" + meta["date"]]
        cmd = faked + [rilomain] + meta.get("args", [])
        env = dict(os.environ, TZ="UTC", ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")
        if meta["as_user"]:
            # The directory is not writable to the run, so no file in it can be deleted.
            if os.geteuid() == 0:
                os.chmod(tmp, 0o755)
                copy = reachable_copy(rilomain, tmp)
                if subprocess.run(NOBODY + ["test", "-x", copy, "-a", "-x", work]).returncode != 0:
                    print(f"skipped: user nobody cannot reach {tmp} (a temporary folder closed to other users)")
                    return SKIPPED
                cmd = NOBODY + faked + [copy] + meta.get("args", [])
            os.chmod(work, 0o555)
        limit = meta.get("file_size_limit")

        def file_size_limit():
            # SIGXFSZ as the shell leaves it: rilomain itself must turn the limit into an error.
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        run = subprocess.run(cmd, cwd=work, env=env, capture_output=True, timeout=60,
                             preexec_fn=file_size_limit if limit else None)
        os.chmod(work, 0o755)
        check_run(run, meta, work, failures, "")
        check_files(work, os.path.join(case, "after"), meta.get("links_after", meta.get("links")), failures, "")
        for name, mode in meta["modes"].items():
            path = os.path.join(work, name)
            if os.path.exists(path) and (os.stat(path).st_mode & 0o7777) != int(mode, 8):
                failures.append(f"{name} has mode {oct(os.stat(path).st_mode & 0o7777)}, expected {mode}")
        if "then" in meta:
            again = meta["then"]
            run = subprocess.run(faked + [rilomain] + again.get("args", []), cwd=work, env=env,
                                 capture_output=True, timeout=60)
            check_run(run, again, work, failures, "rerun: ")
            check_files(work, os.path.join(case, "after2"), meta.get("links_after", meta.get("links")), failures,
                        "rerun: ")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
