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

DAY_ZERO = ("Today (03/04/01) is in the year 2000 or later: the game's calendar reads MM/DD/YY as 19YY, so today "
            "is day 0 to it and no game or player can expire and no time limit can pass.")

LOCK = "rilomain.lck"
NOT_WRITABLE = ("rilomain: {dir}: this user has no write permission on the folder; rilomain creates, replaces and "
                "deletes files there\n")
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


def _usage():
    """rilomain's usage text, read from its source: a string literal of lines each ending in \\n."""
    import re
    body = open(os.path.join(HERE, "..", "..", "apps", "rilomain.cpp")).read().split("kUsage =")[1]
    body = body.split('\\n";')[0] + '\\n"'
    return "".join(line.replace('\\"', '"') + "\n" for line in re.findall(r'^\s*"(.*)\\n"$', body, re.M))


USAGE = _usage()


def write_case(name, before, after, status=0, stdout="", stderr="", date=TODAY, modes=None, as_user=False,
               file_size_limit=None, then=None, after2=None, **extra):
    """extra: args (the command line), dirs (empty folders to make), links and hardlinks (made in
    the copy, name: target), links_after (the links expected after, when they are not `links`),
    workdir (the game directory's own name)."""
    root = os.path.join(HERE, "cases", name)
    shutil.rmtree(root, ignore_errors=True)
    # A real run leaves its lock file (empty) in a folder it may write; a dry run makes none.
    dry = any(a.startswith("-") and not a.startswith("--") and "n" in a or a == "--dry-run"
              for a in extra.get("args", []))
    # ... and none in a folder without the control file, which the night leaves at once.
    game_folder = any(f.lower() == "rilomain.ctl" for f in before)
    unlocked = extra.pop("unlocked", False)
    if not as_user and not dry and game_folder and not unlocked:
        after = dict(after, **{LOCK: b""})
        if after2 is not None:
            after2 = dict(after2, **{LOCK: b""})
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
    write_case("night", before, after, stdout="".join(f"usernum={n}\n" for n in usernums), stderr=NIGHT_DATES,
               modes={"rilo5": "0640", "hall.txt": "0604"})
    return before, after, "".join(f"usernum={n}\n" for n in usernums)


# The night's two empty dates, told in every run.
NIGHT_DATES = ("rilomain: rilo12: the date it waits from '' is not MM/DD/YY; the game's calendar reads it as day 0, "
               "3117 days ago\n"
               "rilomain: rilo7, player 2 (Ned): the last turn '' is not MM/DD/YY; the game's calendar reads it as "
               "day 0, 3117 days ago\n")


def small_cases():
    game = in_play([player("Ann"), player("Ben")])
    # The control file is gone: nothing is touched.
    write_case("missing-control-file", {"rilo1": waiting("01/01/90"), "rilo2": game},
               {"rilo1": waiting("01/01/90"), "rilo2": game}, status=66, stdout="Rilomain.ctl is missing\n",
               stderr="rilomain: no rilomain.ctl in {dir}; run rilomain in the game's directory\n")

    # A damaged holding stops the run; the game keeps its bytes, later games are not reached.
    damaged = in_play([player("Ann", holdings=[100000000, 99999999]), player("Ben", last_turn="01/01/90")])
    idle = in_play([player("Cy", last_turn="01/01/90"), player("Di")])
    files = {"rilomain.ctl": ctl(), "rilo1": game, "rilo2": damaged, "rilo3": idle}
    from game_notice import NOTICE  # noqa: E402
    write_case("damaged-holding", files, dict(files), status=65, stdout="".join(l + "\n" for l in NOTICE), stderr=(
        "rilomain: rilo2, player 1 (Ann), holding 2: '99999999' is damaged (a holding has at least 9 characters); "
        "the night stopped there, nothing of this game was changed: mend the game file and run rilomain again\n"))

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
    write_case("undeletable-game", files, after, status=5, stderr=NOT_WRITABLE + "Runtime error 5 at rilo2\n",
               as_user=True)

    # After 1999 today's day number is 0: nothing expires, nothing is overdue. A game whose
    # players are all out goes without a result, so the hall of fame stays as it was.
    files = {"rilomain.ctl": ctl(), "rilo1": waiting("01/01/90"),
             "rilo2": in_play([player("Ann", last_turn="01/01/90"), player("Ben")], end_day=5),
             "hall.txt": b"kept\r\n", "hall.ans": b"kept too\r\n", "score.dat": score_record("Ann", won=3)}
    after = dict(files)
    files["rilo3"] = in_play([player("Cy", out=1), player("Di", out=1)])
    files["log3"] = b"log\r\n"
    write_case("year-2001", files, after, date="2001-03-04 10:00:00")
    # -v says why nothing expired.
    write_case("year-2001-told", files, after, date="2001-03-04 10:00:00", args=["-v"], stderr=(
        "rilomain: {dir} on 03/04/01: 0 waiting games expired, 0 players put out, 2 games rewritten, 0 games ended "
        "with a result and 1 without, 0 score records written.\n" + "rilomain: " + DAY_ZERO + "\n"))

    # A file-size limit stops the run while the hall of fame is written, as a full disk does: the
    # old hall stays whole, no new file is left behind, the records are counted and the game's
    # ending waits in the journal. The next run finishes it without counting anything again.
    regulars = [score_record(f"Regular {i:03d}", won=1) for i in range(200)]
    score = score_record("Ann", won=1) + score_record("Ben", lost=2) + b"".join(regulars)
    files = {"rilomain.ctl": ctl(), "score.dat": score, "hall.txt": b"the old hall\r\n",
             "rilo2": in_play([player("Ann"), player("Ben", out=1)])}
    counted = score_record("Ann", won=2) + score_record("Ben", lost=3) + b"".join(regulars)
    after = dict(files, **{"score.dat": counted,
                           "rilomain.jnl": journal(2, [(1, score_record("Ann", won=2)), (2, score_record("Ben", lost=3))],
                                                   files["rilo2"])})
    rows = [("Ann", 2, 0), ("Ben", 0, 3)] + [(f"Regular {i:03d}", 1, 0) for i in range(200)]
    finished = {"rilomain.ctl": ctl(), "score.dat": counted, "hall.txt": hall_text(rows), "hall.ans": hall_ansi(rows)}
    summary = "rilomain: {dir} on 07/15/93: %s0 waiting games expired, 0 players put out, %s rewritten, %s ended with a "
    write_case("disk-full-hall-of-fame", files, after, status=101, stdout="usernum=1\nusernum=2\n", args=["-v"],
               stderr="Runtime error 101 at hall.txt\n" + summary % ("", "1 game", "1 game") +
               "result and 0 without, 2 score records written; the run stopped before its end: run it again once the "
               "cause is put right.\n", file_size_limit=8192, after2=finished,
               then={"args": ["-v"], "stderr": summary % ("finished the ending of a game that a stopped run had left; ",
                                                          "0 games", "0 games") +
                     "result and 0 without, 2 score records written.\n"})

    # An overdue game where nobody has more than nothing: the player put out earlier wins too.
    game = in_play([player("Out Earlier", cash=0, out=1), player("Broke", cash=-50), player("Zero", cash=0)],
                   end_day=3000)
    files = {"rilomain.ctl": ctl(), "rilo7": game, "log7": b"log\r\n"}
    rows = [("Out Earlier", 1, 0), ("Broke", 0, 1), ("Zero", 1, 0)]
    after = {"rilomain.ctl": ctl(), "score.dat": b"".join(score_record(n, won=w, lost=l) for n, w, l in rows),
             "hall.txt": hall_text(rows), "hall.ans": hall_ansi(rows)}
    write_case("overdue-nobody-richer", files, after, stdout="usernum=0\n" * 6)

    # An overdue game where everyone is in debt: the least in debt is the richest, and wins.
    game = in_play([player("Deep", cash=-50), player("Shallow", cash=-20), player("Deeper", cash=-90)], end_day=3000)
    files = {"rilomain.ctl": ctl(), "rilo7": game, "log7": b"log\r\n"}
    rows = [("Deep", 0, 1), ("Shallow", 1, 0), ("Deeper", 0, 1)]
    after = {"rilomain.ctl": ctl(), "score.dat": b"".join(score_record(n, won=w, lost=l) for n, w, l in rows),
             "hall.txt": hall_text(rows), "hall.ans": hall_ansi(rows)}
    write_case("overdue-all-in-debt", files, after, stdout="usernum=0\n" * 6)

    # Empty hall paths: both lists go to standard output.
    files = {"rilomain.ctl": ctl(text="", ansi=""), "rilo3": in_play([player("Ann"), player("Ben", out=1)])}
    rows = [("Ann", 1, 0), ("Ben", 0, 1)]
    after = {"rilomain.ctl": ctl(text="", ansi=""),
             "score.dat": score_record("Ann", won=1) + score_record("Ben", lost=1)}
    shown = (hall_text(rows) + hall_ansi(rows)).replace(b"\r\n", b"\n").decode("latin-1")
    write_case("hall-on-standard-output", files, after, stdout="usernum=0\nusernum=0\n" * 2 + shown)

    # A game file in a loose hand: padded, signed and blank-prefixed numbers, a long tag, an
    # empty character line, LF line ends, and no line end after the last line (still whole). It
    # comes back in the game's form.
    lines = in_play([player("Ann", tag="ABCDEFGHIJK"), player("Ben")]).split(b"\r\n")[:-1]
    loose = list(lines)
    loose[2] = b"   +2  players"   # line 3: playerCount
    loose[7] = b"\r\n\t0000"       # endDay after an empty line
    loose[10 + 12] = b"-0005 rest"
    char_at = 10 + 12 + 82          # Ann's first character line
    loose[char_at] = b""
    messy = b"\n".join(loose)
    fixed = list(lines)
    fixed[2] = b"2"
    fixed[10 + 1] = b"ABCDEFGH"
    fixed[10 + 12] = b"-5"
    fixed[char_at] = b"\r"
    files = {"rilomain.ctl": ctl(expiry=30000), "rilo1": messy}
    write_case("loose-game-file", files, {"rilomain.ctl": ctl(expiry=30000), "rilo1": b"\r\n".join(fixed) + b"\r\n"})

    # Game files cut short (a crash of the game, a full disk, a bad copy) are left as they are and
    # named with the line where they end; the other games are handled, and the night ends with
    # its own status. -n tells it too.
    whole = in_play([player("Ann", holdings=[100000000, 100010001, 100020001]), player("Ben", out=1)])
    lines = whole.split(b"\r\n")[:-1]
    for label, cut, ended in (
            ("after-the-header", b"\r\n".join(lines[:10]) + b"\r\n", 10),
            ("inside-the-holdings", b"\r\n".join(lines[:10 + 13]) + b"\r\n", 23),
            ("inside-the-last-tables", b"\r\n".join(lines[:-5]) + b"\r\n", len(lines) - 5),
            ("last-line-missing", b"\r\n".join(lines[:-1]) + b"\r\n", len(lines) - 1),
            ("waiting-of-one-line", waiting("07/14/93").split(b"\r\n")[0] + b"\r\n", 1),
            ("waiting-of-two-lines", b"1\r\nWaiting for players", 2)):
        files = {"rilomain.ctl": ctl(), "rilo3": cut, "rilo5": in_play([player("Ann"), player("Ben", out=1)]),
                 "log5": b"log\r\n"}
        rows = [("Ann", 1, 0), ("Ben", 0, 1)]
        after = {"rilomain.ctl": ctl(), "rilo3": cut, "hall.txt": hall_text(rows), "hall.ans": hall_ansi(rows),
                 "score.dat": score_record("Ann", won=1) + score_record("Ben", lost=1)}
        told = (f"rilomain: rilo3 ends early, at line {ended}, before the game's last line: it is left as it is (not "
                "rewritten, ended or deleted, no result counted); put back a whole copy of it, or move it aside\n")
        # -v sums it up among the rest.
        verbose = label.startswith("waiting")
        summary = ("rilomain: {dir} on 07/15/93: 0 waiting games expired, 0 players put out, 1 game rewritten, 1 game "
                   "ended with a result and 0 without, 2 score records written, 1 game file that ends early left "
                   "alone.\n")
        write_case(f"cut-short-{label}", files, after, status=74, stdout="usernum=0\nusernum=0\n" * 2,
                   stderr=told + (summary if verbose else ""), args=["-v"] if verbose else [])
        if label == "inside-the-holdings":
            write_case("cut-short-told-by-dry-run", files, dict(files), status=74, args=["-n"], stderr=told,
                       stdout="".join(line + "\n" for line in [
                           "rilomain --dry-run in {dir}: what tonight's run would do. Nothing is changed.",
                           "Today is 07/15/93, day 3117; a waiting game or a player's last turn expires after 10 days.",
                           f"Game 3: rilo3 ends early, at line {ended}: it would be left as it is.",
                           "Game 5 has one player left in: it would end. Winning: Ann; losing: Ben.",
                           "  score.dat record 1, Ann: 1 won, 0 lost.",
                           "  score.dat record 2, Ben: 0 won, 1 lost.",
                           "In all: 0 waiting games expire, 0 players are put out, 1 game ends with a result and 0 "
                           "without, 2 score records are updated."]))

    # Dates that are not MM/DD/YY (a hand edit without leading zeros) count by the calendar's
    # fixed positions, as day 0; every run names them, and -n shows what follows from them.
    files = {"rilomain.ctl": ctl(), "rilo1": waiting("7/1/93"),
             "rilo2": in_play([player("Ann", last_turn="7/14/93"), player("Ben"), player("Cy", last_turn="07-14-93")])}
    after = {"rilomain.ctl": ctl(),
             "rilo2": in_play([put_out(player("Ann", last_turn="7/14/93")), player("Ben"),
                               player("Cy", last_turn="07-14-93")])}
    told = ("rilomain: rilo1: the date it waits from '7/1/93' is not MM/DD/YY; the game's calendar reads it as day 0, "
            "3117 days ago\n"
            "rilomain: rilo2, player 1 (Ann): the last turn '7/14/93' is not MM/DD/YY; the game's calendar reads it "
            "as day 0, 3117 days ago\n")
    write_case("dates-not-mm-dd-yy", files, after, stderr=told)
    write_case("dates-not-mm-dd-yy-dry-run", files, dict(files), args=["-nv"], stderr=told,
               stdout="".join(line + "\n" for line in [
                   "rilomain --dry-run in {dir}: what tonight's run would do. Nothing is changed.",
                   "Today is 07/15/93, day 3117; a waiting game or a player's last turn expires after 10 days.",
                   "Game 1 has waited for players since '7/1/93' (3117 days): it would be deleted.",
                   "Game 2: Ann would be put out (last turn '7/14/93', 3117 days ago).",
                   "In all: 1 waiting game expires, 1 player is put out, 0 games end with a result and 0 without, "
                   "0 score records are updated."]))

    # A command line it does not take is refused before anything is read: short options go
    # together as getopt takes them, -w wants its seconds.
    game = {"rilomain.ctl": ctl(), "rilo1": waiting("01/01/90")}
    for label, args, told in (
            ("unknown-option", ["-nx"], "unknown argument '-nx'"),
            ("an-argument", ["-v", "/srv/bbs"], "unknown argument '/srv/bbs'"),
            ("wait-without-seconds", ["-nw"], "-w wants a number of seconds after it, as in -w 60: '-nw'"),
            ("wait-not-a-number", ["--wait=soon"], "-w wants a whole number of seconds, 0 or more, not 'soon'"),
            ("wait-below-zero", ["-w", "-5"], "-w wants a whole number of seconds, 0 or more, not '-5'")):
        # Only a stray argument (a folder, most likely) is told where to run instead.
        hint = "; run it in the game's directory" if label == "an-argument" else ""
        write_case(f"refused-command-line-{label}", game, dict(game), status=2, args=args, as_user=False,
                   stderr=f"rilomain: {told}{hint}\n" + USAGE, unlocked=True)

    # The year 2000 itself is day 0 to the calendar, and -v says so.
    write_case("year-2000-told", {"rilomain.ctl": ctl(), "rilo1": waiting("01/01/90")},
               {"rilomain.ctl": ctl(), "rilo1": waiting("01/01/90")}, date="2000-06-30 10:00:00", args=["-v"],
               stderr="rilomain: {dir} on 06/30/00: 0 waiting games expired, 0 players put out, 0 games rewritten, "
                      "0 games ended with a result and 0 without, 0 score records written.\nrilomain: " +
                      DAY_ZERO.replace("03/04/01", "06/30/00") + "\n")


def ending(first="Ann", second="Ben"):
    """A game that ends tonight with one player left: the first wins, the second loses."""
    return in_play([player(first), player(second, out=1)])


def told_cases(night_before, night_after, night_stdout):
    """What the operator is told, and the safety of a stopped or mistaken night: one case each."""
    # -n: what the night would do, and nothing changed.
    dry = [
        "rilomain --dry-run in {dir}: what tonight's run would do. Nothing is changed.",
        "Today is 07/15/93, day 3117; a waiting game or a player's last turn expires after 10 days.",
        "Game 2 has waited for players since '07/04/93' (11 days): it would be deleted.",
        "Game 10 has waited for players since '07/01/93' (14 days): it would be deleted.",
        "Game 12 has waited for players since '' (3117 days): it would be deleted.",
        "Game 5: Hank would be put out (last turn '07/04/93', 11 days ago).",
        "Game 6: Carl would be put out (last turn '06/01/93', 44 days ago).",
        "Game 7: Max would be put out (last turn '06/01/93', 44 days ago).",
        "Game 7: Ned would be put out (last turn '', 3117 days ago).",
        "Game 6 has one player left in: it would end. Winning: Alice; losing: Carl.",
        "  score.dat record 1, Alice: 3 won, 1 lost.",
        "  score.dat record 2, Carl: 0 won, 1 lost.",
        "Game 7 has no player left in: it would be deleted without a result.",
        "Game 8 is past its time limit (day 3116): it would end. Winning: Bob and Dora; losing: Alice and "
        "Esmeralda Quickfingers-Longname.",
        "  score.dat record 1, Alice: 3 won, 2 lost.",
        "  score.dat record 3, Bob: 255 won, 0 lost.",
        "  score.dat record 4, Dora: 1 won, 0 lost.",
        "  score.dat record 5, Esmeralda Quickfingers-Longname: 0 won, 1 lost.",
        "In all: 3 waiting games expire, 4 players are put out, 2 games end with a result and 1 without, "
        "5 score records are updated.",
    ]
    write_case("dry-run", night_before, dict(night_before), args=["-n"], stdout="".join(l + "\n" for l in dry),
               stderr=NIGHT_DATES)
    # -v: the same night for real, summed up on standard error.
    write_case("verbose", night_before, night_after, args=["-v"], stdout=night_stdout, stderr=NIGHT_DATES + (
        "rilomain: {dir} on 07/15/93: 3 waiting games expired, 4 players put out, 5 games rewritten, 2 games ended "
        "with a result and 1 without, 5 score records written.\n"))

    # A journal left by a stopped run is finished before the passes, without counting again; with
    # the plain hall on standard output, the finished list is shown there once more.
    score = score_record("Ann", won=1) + score_record("Bob", lost=1)
    files = {"rilomain.ctl": ctl(text=""), "score.dat": score, "rilo4": ending("Ann", "Zoe"), "log4": b"log\r\n",
             "rilomain.jnl": journal(4, [(1, score_record("Ann", won=2)), (3, score_record("Zoe", lost=1))]),
             "rilo5": ending("Cy", "Ann")}
    finished = [("Ann", 2, 0), ("Bob", 0, 1), ("Zoe", 0, 1)]
    final = [("Ann", 2, 1), ("Bob", 0, 1), ("Zoe", 0, 1), ("Cy", 1, 0)]
    shown = lambda rows: hall_text(rows).replace(b"\r\n", b"\n").decode("latin-1")  # noqa: E731
    write_case("journal-finished-first", files,
               {"rilomain.ctl": ctl(text=""), "score.dat": b"".join(score_record(n, won=w, lost=l) for n, w, l in final),
                "hall.ans": hall_ansi(final)},
               stdout=shown(finished) + "usernum=0\nusernum=0\nusernum=1\n" + shown(final))
    # The dry run tells what finishing it would write, and goes on from there.
    write_case("dry-run-after-a-stop", files, dict(files), args=["-n"], stdout="".join(l + "\n" for l in [
        "rilomain --dry-run in {dir}: what tonight's run would do. Nothing is changed.",
        "Today is 07/15/93, day 3117; a waiting game or a player's last turn expires after 10 days.",
        "A stopped run left the ending of game 4 unfinished; it would be finished first: its records written, the "
        "hall of fame rewritten, rilo4 and log4 deleted.",
        "  score.dat record 1, Ann: 2 won, 0 lost.",
        "  score.dat record 3, Zoe: 0 won, 1 lost.",
        "Game 5 has one player left in: it would end. Winning: Cy; losing: Ann.",
        "  score.dat record 1, Ann: 2 won, 1 lost.",
        "  score.dat record 4, Cy: 1 won, 0 lost.",
        "In all: 0 waiting games expire, 0 players are put out, 1 game ends with a result and 0 without, "
        "3 score records are updated."]))
    # A journal that does not read whole is not acted on; standard error says why, the game it
    # names where that can be read, and the way on. One that cannot be opened stops the run too.
    aside = "Nothing was changed. Moving it aside (mv rilomain.jnl rilomain.jnl.bad) lets the nights go on"
    for label, jnl, told in (
            ("damaged-journal", journal(4, [(1, score_record("Ann", won=2))], ending())[:-1],
             "; it names game 4. " + aside + "; then check that game 4's results are in score.dat once"),
            ("damaged-journal-first-kind", journal(4, [(1, score_record("Ann", won=2))])[:-1] + b"x",
             "; it names game 4. " + aside + "; then check that game 4's results are in score.dat once"),
            ("foreign-journal", b"nothing of ours\r\n", "; no game can be read in it. " + aside)):
        files = {"rilomain.ctl": ctl(), "score.dat": score, "rilo4": ending(), "rilomain.jnl": jnl}
        write_case(label, files, dict(files), status=100, stderr=(
            "rilomain: rilomain.jnl is not whole or not rilomain's own (it fails its check: a copy, an edit, a disk "
            "fault)" + told + "\nRuntime error 100 at rilomain.jnl\n"))
    files = {"rilomain.ctl": ctl(), "score.dat": score, "rilo4": ending()}
    write_case("unopenable-journal", files, dict(files), status=5, stderr="Runtime error 5 at rilomain.jnl\n",
               dirs=["rilomain.jnl"])

    # A stopped night had deleted game 4 and a new game took its number before the rerun: the
    # journal's fingerprint tells them apart, so the new game and its log stay; the records and
    # the hall of fame are finished.
    new_game = in_play([player("New"), player("Game"), player("Idle", last_turn="07/01/93")])
    new_game_after = in_play([player("New"), player("Game"), put_out(player("Idle", last_turn="07/01/93"))])
    files = {"rilomain.ctl": ctl(), "score.dat": score, "rilo4": new_game, "log4": b"the new game's log\r\n",
             "rilomain.jnl": journal(4, [(1, score_record("Ann", won=2)), (3, score_record("Zoe", lost=1))],
                                     ending("Ann", "Zoe"))}
    finished = [("Ann", 2, 0), ("Bob", 0, 1), ("Zoe", 0, 1)]
    write_case("journal-game-number-taken", files,
               {"rilomain.ctl": ctl(), "rilo4": new_game_after, "log4": b"the new game's log\r\n",
                "score.dat": b"".join(score_record(n, won=w, lost=l) for n, w, l in finished),
                "hall.txt": hall_text(finished), "hall.ans": hall_ansi(finished)},
               stderr="rilomain: rilo4 is not the game the stopped run was ending (a new game took its number): it "
                      "and log4 are left as they are\n")
    # -n tells it, and sees the new game in the passes.
    write_case("journal-game-number-taken-dry-run", files, dict(files), args=["-n"],
               stdout="".join(line + "\n" for line in [
                   "rilomain --dry-run in {dir}: what tonight's run would do. Nothing is changed.",
                   "Today is 07/15/93, day 3117; a waiting game or a player's last turn expires after 10 days.",
                   "A stopped run left the ending of game 4 unfinished; it would be finished first: its records "
                   "written, the hall of fame rewritten, rilo4 and log4 left as they are (a new game has taken its "
                   "number).",
                   "  score.dat record 1, Ann: 2 won, 0 lost.",
                   "  score.dat record 3, Zoe: 0 won, 1 lost.",
                   "Game 4: Idle would be put out (last turn '07/01/93', 14 days ago).",
                   "In all: 0 waiting games expire, 1 player is put out, 0 games end with a result and 0 without, "
                   "2 score records are updated."]))
    # The same journal with the game as it was: it is deleted, with its log.
    files = dict(files, rilo4=ending("Ann", "Zoe"))
    write_case("journal-game-still-there", files,
               {"rilomain.ctl": ctl(), "score.dat": b"".join(score_record(n, won=w, lost=l) for n, w, l in finished),
                "hall.txt": hall_text(finished), "hall.ans": hall_ansi(finished)})

    # Files that stopped runs left beside the files this run replaces go, and only those.
    leftovers = {".rilo5.AbC123": b"x" * 1000, ".rilo6.zz9ZZ9": b"x", ".hall.txt.Xy9Z8w": b"half a hall",
                 ".rilomain.jnl.Q1w2E3": b"RILO", "sub/.hall.ans.K9k9K9": b"half"}
    kept = {".rilo5.AbC12": b"5 characters", ".rilo5.AbC1234": b"7", ".hall.txt.ab-123": b"not ours",
            ".score.dat.AbC123": b"never replaced", ".rilo6x.AbC123": b"no such file", "notes.txt": b"mine",
            "sub/hall.ans.AbC123": b"not hidden"}
    base = {"rilomain.ctl": ctl(ansi="sub/hall.ans"), "rilo5": in_play([player("Al"), player("Bea")]), "rilo6": ending()}
    rows = [("Ann", 1, 0), ("Ben", 0, 1)]
    write_case("leftovers-removed", dict(base, **leftovers, **kept),
               dict(kept, **{"rilomain.ctl": base["rilomain.ctl"], "rilo5": base["rilo5"],
                             "score.dat": score_record("Ann", won=1) + score_record("Ben", lost=1),
                             "hall.txt": hall_text(rows), "sub/hall.ans": hall_ansi(rows)}),
               args=["-v"], stdout="usernum=0\nusernum=0\n" * 2, stderr=(
                   "rilomain: {dir} on 07/15/93: 0 waiting games expired, 0 players put out, 2 games rewritten, "
                   "1 game ended with a result and 0 without, 2 score records written, 5 files left by a stopped "
                   "run deleted.\n"))

    # A dangling link keeps its link, and the file it names is made.
    files = {"rilomain.ctl": ctl(), "rilo1": ending(), "halls/old.txt": b"kept"}
    write_case("dangling-hall-link", files,
               {"rilomain.ctl": ctl(), "halls/old.txt": b"kept", "halls/fame.txt": hall_text(rows),
                "hall.ans": hall_ansi(rows), "score.dat": score_record("Ann", won=1) + score_record("Ben", lost=1)},
               links={"hall.txt": "halls/fame.txt"}, stdout="usernum=0\nusernum=0\n" * 2)

    # Names of 255 and 248 characters: the temporary names stay within what a directory allows.
    text, ansi = "t" * 251 + ".txt", "a" * 244 + ".ans"
    write_case("long-hall-names", {"rilomain.ctl": ctl(text=text, ansi=ansi), "rilo1": ending()},
               {"rilomain.ctl": ctl(text=text, ansi=ansi), text: hall_text(rows), ansi: hall_ansi(rows),
                "score.dat": score_record("Ann", won=1) + score_record("Ben", lost=1)},
               stdout="usernum=0\nusernum=0\n" * 2)

    # A hall-of-fame path onto one of the game's own files is refused before anything changes:
    # by name, ignoring case, through another path, a symbolic link or a hard link.
    game = {"score.dat": score, "rilo1": waiting("01/01/90"), "Rilo7": ending(), "log3": b"log\r\n"}
    for label, text, ansi, line, own, extra in (
            ("score", "score.dat", "hall.ans", 2, "score.dat", {}),
            ("score-upper-case", "hall.txt", "SCORE.DAT", 3, "score.dat", {}),
            ("game-other-case", "RILO7", "hall.ans", 2, "rilo7", {}),
            ("game-not-there", "hall.txt", "rilo50", 3, "rilo50", {}),
            ("log-another-path", "./sub/../LOG3", "hall.ans", 2, "log3", {"dirs": ["sub"]}),
            ("control-file", "rilomain.ctl", "hall.ans", 2, "rilomain.ctl", {}),
            ("journal", "hall.txt", "../games/rilomain.jnl", 3, "rilomain.jnl", {}),
            ("symlink", "fame", "hall.ans", 2, "score.dat", {"links": {"fame": "score.dat"}}),
            ("hard-link", "hall.txt", "fame.ans", 3, "score.dat", {"hardlinks": {"fame.ans": "score.dat"}})):
        files = dict(game, **{"rilomain.ctl": ctl(text=text, ansi=ansi)})
        path = text if line == 2 else ansi
        after = dict(files, **({"fame.ans": score} if "hardlinks" in extra else {}))
        write_case(f"refused-hall-{label}", files, after, status=78, stderr=(
            f"rilomain: rilomain.ctl line {line}: the hall-of-fame path '{path}' is the game's own file {own}; "
            "nothing was changed\n"), **extra)

    # Unprintable bytes of a path are shown escaped; UTF-8 letters stay. The ending waits in the
    # journal for the path to be put right.
    path = b"no\x1bsuch\x7f/hall\xc3\xa9\xff.txt"
    control = b"10\r\n" + path + b"\r\nhall.ans\r\n"
    write_case("unprintable-path", {"rilomain.ctl": control, "rilo1": ending()},
               {"rilomain.ctl": control, "rilo1": ending(),
                "score.dat": score_record("Ann", won=1) + score_record("Ben", lost=1),
                "rilomain.jnl": journal(1, [(1, score_record("Ann", won=1)), (2, score_record("Ben", lost=1))],
                                        ending())},
               status=3, stdout="usernum=0\nusernum=0\n" * 2,
               stderr="Runtime error 3 at no\\x1bsuch\\x7f/hall\xc3\xa9\\xff.txt\n")


if __name__ == "__main__":
    told_cases(*night())
    small_cases()
