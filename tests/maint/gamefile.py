"""Builds game files and score records for the rilomain tests, in the canonical layout."""

CRLF = b"\r\n"


def player(name, cash=1500, holdings=(), last_turn="07/14/93", out=0, tag="TOKEN", seed=0):
    return dict(name=name, tag=tag, c3=7 + seed, cash=cash, holdings=list(holdings),
                c6=(11 + seed, -12 - seed), c8=300 + seed, last_turn=last_turn, c10=5, out=out,
                c12=seed, seed=seed)


def put_out(p):
    """What a player looks like once the nightly run has put him out."""
    q = dict(p)
    q.update(c3=41, cash=0, c8=1000, holdings=[], out=1)
    return q


def _lines(values):
    return b"".join((v if isinstance(v, bytes) else str(v).encode("latin-1")) + CRLF for v in values)


def player_lines(p):
    s = p["seed"]
    v = [p["name"], p["tag"], p["c3"], p["cash"], len(p["holdings"]), *p["c6"], p["c8"],
         p["last_turn"], p["c10"], p["out"], p["c12"], *p["holdings"]]
    for k in range(41):
        v += [k * 3 + s, -(k + s)]
    for k in range(41):
        v += [chr(65 + (k + s) % 26), chr(97 + (k * 7 + s) % 26)]
    for k in range(1, 11):
        v += [k, 10 * k + s, 100 * k, -k]
    v += [9, 10 + s]
    return v


def in_play(players, hold="N", end_day=0):
    v = [2, hold, len(players), 4, 5, 6, 7, end_day, 9, 10]
    for p in players:
        v += player_lines(p)
    return _lines(v)


def waiting(since, note="Waiting for players"):
    return _lines([1, note, since])


def score_record(name, won=0, lost=0):
    raw = name.encode("latin-1")[:61]
    return bytes([len(raw)]) + raw + b"\0" * (61 - len(raw)) + bytes([lost, won])


def fnv1a(data, h=2166136261):
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def journal(game, records=(), game_file=None):
    """rilomain.jnl as rilomain writes it: a tag, the game, the record count, the game file's size
    and FNV-1a hash (4 bytes each, least significant first), each record's number (4 bytes) and
    64 bytes, then an FNV-1a checksum of what precedes. Without `game_file`, the first kind of
    journal, which has no size and hash."""
    out = (b"RILOJNL\x01" if game_file is None else b"RILOJNL\x02") + bytes([game, len(records)])
    if game_file is not None:
        out += len(game_file).to_bytes(4, "little") + fnv1a(game_file).to_bytes(4, "little")
    for number, record in records:
        out += number.to_bytes(4, "little") + record
    return out + fnv1a(out).to_bytes(4, "little")
