#!/usr/bin/env python3
"""Writes the golden cases under cases/: each a `before` directory, the `after` directory the
night must leave, and case.json (date, exit status, standard output and error). The expected
files are built here from what each case means, not by running rilomain."""
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamefile import CRLF, in_play, journal, player, put_out, score_record, waiting  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TODAY = "1993-07-15 12:00:00"  # 07/15/93, day 3117

TITLE = b"                Zandervale Hall of Fame          "
RULE = b"                -----------------------          "


def ctl(expiry=10, text="hall.txt", ansi="hall.ans"):
    return f"{expiry}\r\n{text}\r\n{ansi}\r\n".encode()


def hall_rows(rows):
    out = b""
    for name, won, lost in rows:
        n = name.encode("latin-1")
        out += n + b" " * max(0, 30 - len(n)) + str(won).encode() + b" " * 14 + str(lost).encode() + CRLF
    return out


def hall_text(rows):
    return TITLE + CRLF + RULE + CRLF + b" " + CRLF + b'Player"s Name           Games Won      Games Lost' + CRLF + hall_rows(rows)


def hall_ansi(rows):
    return (b"\x1b[31m" + TITLE + CRLF + RULE + CRLF + b" " + CRLF + b'\x1b[32mPlayer"s Name\x1b[33m'
            + b"           Games Won      Games Lost" + CRLF + hall_rows(rows))


def write_case(name, before, after, status=0, stdout="", stderr="", date=TODAY, modes=None, as_user=False,
               file_size_limit=None, then=None, after2=None, **extra):
    """extra: args (the command line), dirs (empty folders to make), links and hardlinks (made in
    the copy, name: target), links_after (the links expected after, when they are not `links`),
    workdir (the game directory's own name)."""
    root = os.path.join(HERE, "cases", name)
    shutil.rmtree(root, ignore_errors=True)
    sides = (("before", before), ("after", after)) + ((("after2", after2),) if after2 is not None else ())
    for side, files in sides:
        os.makedirs(os.path.join(root, side))
        for fname, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, side, fname)), exist_ok=True)
            with open(os.path.join(root, side, fname), "wb") as f:
                f.write(data)
    meta = dict(date=date, status=status, stdout=stdout, stderr=stderr, modes=modes or {}, as_user=as_user, **extra)
    if file_size_limit:
        meta["file_size_limit"] = file_size_limit
    if then is not None:
        meta["then"] = dict(dict(status=0, stdout="", stderr=""), **then)
    with open(os.path.join(root, "case.json"), "w") as f:
        json.dump(meta, f, indent=2)
        f.write("\n")


def night():
    gina = player("Gina", last_turn="07/05/93", seed=1,
                  holdings=[112050001, 140000001, 123000001, 100030001, 110000001])
    hank = player("Hank", last_turn="07/04/93", seed=2, holdings=[100010001, 100020001])
    ivy = player("Ivy", last_turn="01/01/90", out=1, seed=3, cash=0)
    jack = player("Jack", seed=4, holdings=[-123456789, 100990001, 100000000, 100010001])
    rilo5 = in_play([gina, hank, ivy, jack])
    gina_sorted = dict(gina, holdings=[140000001, 123000001, 110000001, 100030001, 112050001])
    jack_sorted = dict(jack, holdings=[100000000, 100010001, -123456789, 100990001])
    rilo5_after = in_play([gina_sorted, put_out(hank), ivy, jack_sorted])

    rilo6 = in_play([player("Alice", seed=5), player("Carl", last_turn="06/01/93", seed=6)])
    rilo7 = in_play([player("Max", last_turn="06/01/93"), player("Ned", last_turn="")], hold="y")
    long_name = "Esmeralda Quickfingers-Longname"  # 31 characters
    rilo8 = in_play([player("Bob", cash=700), player("Dora", cash=700), player("Alice", cash=500),
                     player(long_name, cash=100)], end_day=3116)
    rilo9 = in_play([player("Kim", holdings=[100990001, 140000001]), player("Lou")], end_day=3117)
    rilo4 = in_play([player("Old", last_turn="01/01/88"), player("Timer", last_turn="")], hold="Y", end_day=1)
    rilo3 = b"3\r\nsomething else\r\nnot a game\r\n"
    score = score_record("Alice", won=2, lost=1) + score_record("***") + score_record("Bob", won=255)
    old_hall = b"last week's hall\r\n"
    before = {
        "rilomain.ctl": ctl(), "score.dat": score, "hall.txt": old_hall, "hall.ans": old_hall,
        "rilo1": waiting("07/05/93"), "rilo2": waiting("07/04/93"), "log2": b"log of game 2\r\n",
        "rilo3": rilo3, "rilo4": rilo4, "log4": b"held\r\n", "rilo5": rilo5, "rilo6": rilo6, "log6": b"six\r\n",
        "rilo7": rilo7, "log7": b"seven\r\n", "rilo8": rilo8, "rilo9": rilo9,
        "RILO10": waiting("07/01/93"), "rilo12": waiting(""),
    }
    rows = [("Alice", 3, 2), ("Carl", 0, 1), ("Bob", 255, 0), ("Dora", 1, 0), (long_name, 0, 1)]
    score_after = b"".join(score_record(*r[:1], won=r[1], lost=r[2]) for r in rows)
    after = {
        "rilomain.ctl": ctl(), "score.dat": score_after, "hall.txt": hall_text(rows), "hall.ans": hall_ansi(rows),
        "rilo1": waiting("07/05/93"), "log2": b"log of game 2\r\n", "rilo3": rilo3, "rilo4": rilo4,
        "log4": b"held\r\n", "rilo5": rilo5_after, "rilo9": rilo9,
    }
    # Alice wins game 6, Carl takes the free record; game 8: Bob (full count), Dora and the long
    # name appended, Alice found again.
    usernums = [1, 0, 2, 3, 0, 0, 1, 0, 0]
    write_case("night", before, after, stdout="".join(f"usernum={n}\n" for n in usernums),
               modes={"rilo5": "0640", "hall.txt": "0604"})


def small_cases():
    game = in_play([player("Ann"), player("Ben")])
    # The control file is gone: nothing is touched.
    write_case("missing-control-file", {"rilo1": waiting("01/01/90"), "rilo2": game},
               {"rilo1": waiting("01/01/90"), "rilo2": game}, stdout="Rilomain.ctl is missing\n",
               stderr="rilomain: no rilomain.ctl in {dir}; run rilomain in the game's directory\n")

    # A damaged holding stops the run; the game keeps its bytes, later games are not reached.
    damaged = in_play([player("Ann", holdings=[100000000, 99999999]), player("Ben", last_turn="01/01/90")])
    idle = in_play([player("Cy", last_turn="01/01/90"), player("Di")])
    files = {"rilomain.ctl": ctl(), "rilo1": game, "rilo2": damaged, "rilo3": idle}
    from game_notice import NOTICE  # noqa: E402
    write_case("damaged-holding", files, dict(files), stdout="".join(l + "\n" for l in NOTICE))

    # A malformed integer line: a run-time error naming the file and line; nothing is lost.
    bad = in_play([player("Ann"), player("Ben", last_turn="01/01/90")]).replace(b"\r\n0\r\n", b"\r\n12x\r\n", 1)
    bad_line = in_play([player("Ann"), player("Ben")]).split(b"\r\n").index(b"0") + 1
    files = {"rilomain.ctl": ctl(), "rilo1": waiting("01/01/90"), "rilo4": bad, "rilo5": idle}
    after = {"rilomain.ctl": ctl(), "rilo4": bad, "rilo5": idle}
    write_case("malformed-integer", files, after, status=106, stderr=f"Runtime error 106 at rilo4 line {bad_line}\n")

    # Five players, more than a game holds: a range error before the game is acted on.
    five = in_play([player(n, last_turn="01/01/90") for n in "ABCDE"])
    files = {"rilomain.ctl": ctl(), "rilo2": five}
    write_case("too-many-players", files, dict(files), status=201, stderr="Runtime error 201 at rilo2 line 3\n")

    # A short piece at the end of score.dat, reached by the scan for a new name.
    score = score_record("Zed", won=1) + score_record("Yan", lost=4) + b"\x03abc"
    ending = in_play([player("Ann"), player("Ben", out=1)])
    files = {"rilomain.ctl": ctl(), "score.dat": score, "rilo1": ending, "hall.txt": b"old\r\n"}
    write_case("short-score-record", files, dict(files), status=100, stderr="Runtime error 100 at score.dat record 3\n")

    # A game file that cannot be deleted: the run stops there; earlier work stays done.
    files = {"rilomain.ctl": ctl(), "rilo1": waiting("07/14/93"), "rilo2": waiting("01/01/90"),
             "rilo3": waiting("01/01/90")}
    after = dict(files)
    write_case("undeletable-game", files, after, status=5, stderr="Runtime error 5 at rilo2\n", as_user=True)

    # After 1999 today's day number is 0: nothing expires, nothing is overdue. A game whose
    # players are all out goes without a result, so the hall of fame stays as it was.
    files = {"rilomain.ctl": ctl(), "rilo1": waiting("01/01/90"),
             "rilo2": in_play([player("Ann", last_turn="01/01/90"), player("Ben")], end_day=5),
             "hall.txt": b"kept\r\n", "hall.ans": b"kept too\r\n", "score.dat": score_record("Ann", won=3)}
    after = dict(files)
    files["rilo3"] = in_play([player("Cy", out=1), player("Di", out=1)])
    files["log3"] = b"log\r\n"
    write_case("year-2001", files, after, date="2001-03-04 10:00:00")

    # A file-size limit stops the run while the hall of fame is written, as a full disk does: the
    # old hall stays whole, no new file is left behind, the records are counted and the game's
    # ending waits in the journal. The next run finishes it without counting anything again.
    regulars = [score_record(f"Regular {i:03d}", won=1) for i in range(200)]
    score = score_record("Ann", won=1) + score_record("Ben", lost=2) + b"".join(regulars)
    files = {"rilomain.ctl": ctl(), "score.dat": score, "hall.txt": b"the old hall\r\n",
             "rilo2": in_play([player("Ann"), player("Ben", out=1)])}
    counted = score_record("Ann", won=2) + score_record("Ben", lost=3) + b"".join(regulars)
    after = dict(files, **{"score.dat": counted,
                           "rilomain.jnl": journal(2, [(1, score_record("Ann", won=2)), (2, score_record("Ben", lost=3))])})
    rows = [("Ann", 2, 0), ("Ben", 0, 3)] + [(f"Regular {i:03d}", 1, 0) for i in range(200)]
    finished = {"rilomain.ctl": ctl(), "score.dat": counted, "hall.txt": hall_text(rows), "hall.ans": hall_ansi(rows)}
    write_case("disk-full-hall-of-fame", files, after, status=101, stdout="usernum=1\nusernum=2\n",
               stderr="Runtime error 101 at hall.txt\n", file_size_limit=8192, then={}, after2=finished)

    # An overdue game where nobody has more than nothing: the player put out earlier wins too.
    game = in_play([player("Out Earlier", cash=0, out=1), player("Broke", cash=-50), player("Zero", cash=0)],
                   end_day=3000)
    files = {"rilomain.ctl": ctl(), "rilo7": game, "log7": b"log\r\n"}
    rows = [("Out Earlier", 1, 0), ("Broke", 0, 1), ("Zero", 1, 0)]
    after = {"rilomain.ctl": ctl(), "score.dat": b"".join(score_record(n, won=w, lost=l) for n, w, l in rows),
             "hall.txt": hall_text(rows), "hall.ans": hall_ansi(rows)}
    write_case("overdue-nobody-richer", files, after, stdout="usernum=0\n" * 6)

    # Empty hall paths: both lists go to standard output.
    files = {"rilomain.ctl": ctl(text="", ansi=""), "rilo3": in_play([player("Ann"), player("Ben", out=1)])}
    rows = [("Ann", 1, 0), ("Ben", 0, 1)]
    after = {"rilomain.ctl": ctl(text="", ansi=""),
             "score.dat": score_record("Ann", won=1) + score_record("Ben", lost=1)}
    shown = (hall_text(rows) + hall_ansi(rows)).replace(b"\r\n", b"\n").decode("latin-1")
    write_case("hall-on-standard-output", files, after, stdout="usernum=0\nusernum=0\n" * 2 + shown)

    # A game file in a loose hand: padded, signed and blank-prefixed numbers, a long tag, an
    # empty character line, LF line ends, and an early end. It comes back in the game's form.
    lines = in_play([player("Ann", tag="ABCDEFGHIJK"), player("Ben")]).split(b"\r\n")
    loose = list(lines)
    loose[2] = b"   +2  players"   # line 3: playerCount
    loose[7] = b"\r\n\t0000"       # endDay after an empty line
    loose[10 + 12] = b"-0005 rest"
    char_at = 10 + 12 + 82          # Ann's first character line
    loose[char_at] = b""
    cut = 10 + 218 + 150            # Ben's block ends early
    messy = b"\n".join(loose[:cut]) + b"\n"
    fixed = list(lines)
    fixed[2] = b"2"
    fixed[10 + 1] = b"ABCDEFGH"
    fixed[10 + 12] = b"-5"
    fixed[char_at] = b"\r"
    ben_start = 10 + 218
    tail = []
    for i in range(cut, len(lines) - 1):
        rel = i - ben_start
        tail.append(b"\x1a" if 12 + 82 <= rel < 12 + 164 else b"0")
    fixed = fixed[:cut] + tail
    files = {"rilomain.ctl": ctl(expiry=30000), "rilo1": messy}
    write_case("loose-game-file", files, {"rilomain.ctl": ctl(expiry=30000), "rilo1": b"\r\n".join(fixed) + b"\r\n"})


if __name__ == "__main__":
    night()
    small_cases()
