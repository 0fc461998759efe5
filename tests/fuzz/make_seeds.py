#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/.

The key, directory search and renderer targets make a valid case of any
bytes (the key targets a stream of known keys, cut and paused), so their
seeds are random, but for the key targets' streams written here that end
inside a key or answer a request for the cursor's position. The run target reads its input through libFuzzer's
FuzzedDataProvider: bytes from the front, numbers from the back (most
significant byte last in the file), and the keys are whatever lies between:
a byte below 128 is that code, 240 to 253 what a paste gives, 255 then n a
wait of n seconds (run_fuzz.cpp's make_keys says the rest), and the input
ends after the last key. Each seed here is a whole run that reaches a
different end, so the fuzzer starts from deep in the program instead of
having to find a valid time of day on its own. Run it again after changing
the order in which run_fuzz.cpp takes its input.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
LAYOUTS = {
    "r20": dict(image=15050, header=250, entry=74, fill=0x20),
    "r11": dict(image=6150, header=150, entry=60, fill=0x2E),
}


class Input:
    """Builds an input in the order FuzzedDataProvider takes it apart."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the numbers are taken

    def number(self, value, low, high):
        span = high - low
        digits = []
        offset = value - low
        while span > 0:
            digits.append(offset & 0xFF)
            offset >>= 8
            span >>= 8
        self.back += bytes(reversed(digits))  # the most significant byte is taken first

    def flag(self, value):
        self.number(1 if value else 0, 0, 255)

    def string(self, text):
        self.front += text.replace(b"\\", b"\\\\") + b"\\x"

    def data(self, raw):
        self.front += raw

    def build(self, keys):
        return bytes(self.front) + keys + bytes(reversed(self.back))


def entry(layout, who, number, script):
    """An entry in use, padded with zero bytes."""
    e = bytearray(layout["entry"])
    e[0 : len(who)] = who
    e[25 : 25 + len(number)] = number
    offset = 52 if layout["entry"] == 74 else 50
    e[offset : offset + len(script)] = script
    return bytes(e)


PATHS = dict(dial_file=0, none=10, empty=11, missing=12, folder=13, fifo=14, read_only=15)
STEPS = dict(identify_path=0, identify=1, open=2, read=3, write=4, sync=5, close=6)
ERRORS = dict(short=0, EINTR=1, EIO=2, ENOSPC=3)
EXTENSIONS = [b".ASP", b".CMD", b".asp", b".cmd", b".Asp", b".TXT", b"", b".AS"]


def run_seed(edition, entries, names, clock, keys, steps=(), plans=(), path="dial_file", size=(0, 0), filling=0):
    """One run: the edition, the path, the file, the directory, the clock, the
    failures of the file calls and the keys."""
    layout = LAYOUTS[edition]
    i = Input()
    i.flag(edition == "r11")
    i.number(PATHS[path], 0, 15)
    size_mode, size_value = size
    i.number(size_mode, 0, 5)
    if size_mode == 1:
        i.number(size_value, 1, 600)
    elif size_mode == 2:
        i.number(size_value, 0, layout["image"] - 1)
    elif size_mode in (3, 4):
        i.number(size_value, 0, 2)
    i.number(filling, 0, 3)
    i.number(12345, 0, 2**32 - 1)
    i.number(len(entries), 0, 6)
    for index, text in entries:
        i.flag(True)
        i.number(index, 0, 99)
        i.number(len(text), 0, layout["entry"])
        i.data(text)
    i.number(len(names), 0, 4)
    for name in names:
        base, dot, ext = name.partition(b".")
        i.string(base)
        i.number(EXTENSIONS.index(dot + ext), 0, 7)
    year, month, day, hour, minute, second = clock
    i.number(year, 1980, 2099)
    i.number(month, 1, 12)
    i.number(day, 1, 28)
    i.number(hour, 0, 23)
    i.number(minute, 0, 59)
    i.number(second, 0, 59)
    i.number(len(steps), 0, 4)
    for step in steps:
        i.number(step, -90000, 90000)
    i.number(len(plans), 0, 3)
    for step, nth, error, most in plans:
        i.number(STEPS[step], 0, 6)
        i.number(nth, 1, 3)
        i.number(ERRORS[error], 0, 3)
        i.number(most, 1, layout["image"])
    return i.build(keys)


def waits(n, seconds=1):
    """n waits in which no key comes, each as long as seconds."""
    return bytes([255, seconds]) * n


def paste(text):
    """What a paste of the text gives: its mark, then its digits and colons."""
    return bytes([240] + [251 if c == ":" else 241 + int(c) for c in text if c.isdigit() or c == ":"])


def run_seeds():
    r20, r11 = LAYOUTS["r20"], LAYOUTS["r11"]
    two = [(3, entry(r20, b"ACME BBS", b"555-0100", b"LONGSCRIPTNAME")),
           (7, entry(r20, b"Caf\x82 Noir", b"555-0199", b""))]
    one = [(1, entry(r11, b"HOME", b"555-0123", b"FETCH"))]
    noon = (1991, 12, 25, 12, 0, 0)
    chosen = b"nYy"  # decline the first entry, take the second, and choose a script
    seeds = {
        # A name from the list, a time an hour ahead reached by a jump of the clock: status 0.
        "chosen-listed-arrives": run_seed(
            "r20", two, [b"LOGIN.ASP", b"news.asp", b"TOOLONGNAME.ASP"], (1991, 12, 25, 9, 5, 3),
            chosen + b"x" + b"y" + b"10:05:00\r" + waits(4), steps=[3000, 597]),
        # The script declined, an invalid time, BSP, then a key during the countdown: status 4.
        "declined-invalid-key": run_seed(
            "r11", one, [b"FETCH.CMD"], (2000, 2, 28, 23, 59, 50), b"yn" + b"1:2:3:4\r" + b"99\x08" + b"0:0:5\r" + waits(3) + b"q"),
        "long-random-escape": run_seed(
            "r20", [], [], (2099, 12, 28, 23, 59, 59), b"\x00\x48nnn" + waits(2) + b"\x1b", steps=[-5, 86399],
            size=(1, 333), filling=2),
        # Sizes at the edges: a Release 2.0 file given to ringwait11, one byte short of one, one byte short of an image.
        "r11-refuses-r20": run_seed("r11", [(2, entry(r11, b"X", b"1", b"S"))], [], noon, b"yn\r", size=(3, 1)),
        "r11-one-short-of-r20": run_seed("r11", [(2, entry(r11, b"X", b"1", b"S"))], [], noon, b"yn\r", size=(3, 0)),
        "r11-one-short": run_seed("r11", [(2, entry(r11, b"X", b"1", b"S"))], [], noon, b"yn\r", size=(4, 0)),
        "r20-one-short": run_seed("r20", two, [], noon, chosen + b"n\r", size=(3, 0)),
        "r20-one-long": run_seed("r20", two, [], noon, chosen + b"n\r", size=(3, 2)),
        "no-files-now": run_seed("r20", [(98, entry(r20, b"LAST", b"9", b"END"))], [], noon, b"yy\r", filling=3),
        "list-escape": run_seed("r11", [], [b"A.CMD", b"BBBBBBBB.CMD", b"C.ASP"], (1999, 12, 28, 23, 0, 0), b"yy" + b"n" + b"n" + b"\x1b", filling=1),
        "question-escape": run_seed("r20", two, [b"LOGIN.ASP"], noon, b"y\x1b" + b"\r"),
        "who-with-line-ends": run_seed("r20", [(5, entry(r20, b"Qu\r\n\n", b"1\r", b"\n"))], [], noon, b"n\x1b"),
        # A rejected time, then CR alone: an empty entry means now.
        "rejected-then-cr": run_seed("r20", two, [], noon, chosen + b"n" + b"25\r" + b"\r"),
        "hour-24": run_seed("r20", two, [], noon, chosen + b"n" + b"24\r" + b"\x1b"),
        "minute-60": run_seed("r11", one, [], noon, b"yn" + b"1:60\r" + b"\x1b"),
        "hour-65536": run_seed("r20", two, [], noon, chosen + b"n" + b"65536\r" + b"\x1b"),
        "hour-65549": run_seed("r11", one, [], noon, b"yn" + b"65549:0:1\r" + waits(3) + b"\x1b"),
        "colon-after-seconds": run_seed("r20", two, [], noon, chosen + b"n" + b"12:0:5:\r" + b"\x1b"),
        # BSP, then a wait that shows the entry cleared, then a time.
        "bsp-then-time": run_seed("r11", one, [], noon, b"yn" + b"99\x08" + waits(1) + b"12:0:2\r" + waits(3)),
        # The clock jumps onto, and over, the requested time.
        "jump-onto": run_seed("r20", two, [], noon, chosen + b"n" + b"13\r" + waits(2), steps=[3600]),
        "jump-over": run_seed("r11", one, [], noon, b"yn" + b"12:30\r" + waits(2), steps=[3600]),
        # On a Saturday, the last day of the panel's week.
        "jump-back": run_seed("r20", two, [], (1991, 12, 28, 12, 0, 0), chosen + b"n" + b"11:59:59\r" + waits(3) + b"q",
                              steps=[-2, 1]),
        "countdown-key": run_seed("r11", one, [], noon, b"yn" + b"23\r" + waits(2) + b"\r"),
        # The input ends in each dialogue: the run gives up there, and before the
        # write-back the file is left as it was.
        "ended-at-dial": run_seed("r20", two, [], noon, b"n"),
        "ended-at-question": run_seed("r11", one, [b"FETCH.CMD"], noon, b"y"),
        "ended-in-list": run_seed("r20", two, [b"LOGIN.ASP", b"news.asp"], noon, chosen + b"n"),
        "ended-at-time": run_seed("r11", one, [], noon, b"yn" + b"12:3"),
        "ended-in-countdown": run_seed("r20", two, [], noon, chosen + b"n" + b"23\r" + waits(2)),
        # Pastes: dropped at the Dial line and the question, typed but never
        # entered at the time prompt, and in the countdown a key that gives up.
        "pasted-everywhere": run_seed(
            "r20", two, [], noon,
            paste("Dial? [yn] WHO='ACME BBS' @(555-0100) ASP(LONGSCRIPTNAME)") + b"y" + paste("12") + b"n"
            + paste("23:30\r\n") + waits(2) + b"\r" + waits(1) + paste("1")),
        "pasted-in-list": run_seed(
            "r11", [], [b"A.CMD", b"B.CMD"], noon, b"yy" + paste("5") + b"n" + paste("7:") + b"y" + b"\r", filling=1),
    }
    for path in ("none", "empty", "missing", "folder", "fifo", "read_only"):
        seeds["path-" + path] = run_seed("r20", two, [], noon, chosen + b"n\r", path=path)
    # Every call on the file fails, is interrupted, or moves fewer bytes, in a run that would dial now.
    for step in STEPS:
        for error in ("EIO", "EINTR"):
            seeds["fail-%s-%s" % (step, error)] = run_seed(
                "r20" if error == "EIO" else "r11", two if error == "EIO" else one, [], noon,
                (chosen if error == "EIO" else b"yy") + b"\r", plans=[(step, 1, error, 1)])
    seeds["fail-identify_path-2nd"] = run_seed("r20", two, [], noon, chosen + b"n\r", plans=[("identify_path", 2, "EIO", 1)])
    seeds["short-read-then-fail"] = run_seed("r11", one, [], noon, b"yn\r", plans=[("read", 1, "short", 100), ("read", 2, "EIO", 1)])
    seeds["short-write-then-fail"] = run_seed("r20", two, [], noon, chosen + b"n\r", plans=[("write", 1, "short", 10), ("write", 2, "ENOSPC", 1)])
    seeds["short-writes"] = run_seed("r11", one, [], noon, b"yn\r", plans=[("write", 1, "short", 7), ("write", 2, "short", 30)])
    return seeds


# The pieces of a paste in key_streams.cpp, in its order; one more stands for
# a letter beyond ASCII.
PASTE_PIECES = [b"12", b"3:45", b"0", b"9", b":", b"Dial? [yn] WHO='", b" x", b"\r\n", b"\n", b"\r", b"\t",
                b"\x03", b"\x7f", b"\x1b[A", b"\x1b[1;5A", b"\x1bOP", b"\x1b", b"\x1b[", b"\x1b[2", b"\x1b[20",
                b"\x1b[201", b"\x1b[200~", b"\x9b201~", b"\xc2\x9b201~", b"\x1b[2;3R", b"\x1b[2000~", b"\x1b[20\x1b[201",
                b"\x9b20", b"\xc2\x9b201"]
NO_PAUSE, SHORT_PAUSE, LONG_PAUSE = 1, 7, 8  # rolls of a pause after an arrival (of 8; of 4 inside a key)


def placed(key, length, end=None, split=0, inside=NO_PAUSE, after=NO_PAUSE):
    """Where a key of the given length goes in its stream: the input's end
    inside it, or cut at split with a pause inside and one after it."""
    if length > 1:
        key.number(0 if end is not None else 1, 0, 31)
        if end is not None:
            key.number(end, 1, length - 1)
            return
    key.number(split, 0, length)
    if 0 < split < length:
        key.number({NO_PAUSE: 1, SHORT_PAUSE: 3, LONG_PAUSE: 4}[inside], 1, 4)
    key.number(after, 1, 8)


def answer(key, row=2, column=3, form=0, modifier=2, **place):
    """An answer to a request for the cursor's position (make_answer's forms:
    0 ESC [, 1 CSI, 2 row 1, 3 no row, 4 one number, 5 three, 6 no column,
    7 a private marker), then where it goes."""
    for number, usual, lowest in ((row, 2, 2), (column, 3, 1)):
        key.flag(number == usual)
        if number != usual:
            key.number(number, lowest, 9999)
    key.number(modifier, 1, 16)
    key.number(form, 0, 7)
    if form == 6:
        key.flag(True)
    r, c, m = b"%d" % row, b"%d" % column, b"%d" % modifier
    utf8 = key.utf8
    bytes_of = {0: b"\x1b[" + r + b";" + c + b"R", 1: (b"\xc2\x9b" if utf8 else b"\x9b") + r + b";" + c + b"R",
                2: b"\x1b[1;" + m + b"R", 3: b"\x1b[;" + m + b"R", 4: b"\x1b[" + r + b"R",
                5: b"\x1b[" + r + b";" + c + b";1R", 6: b"\x1b[" + r + b";R", 7: b"\x1b[?" + r + b";" + c + b"R"}
    placed(key, len(bytes_of[form]), **place)


def key_paste(key, pieces, end_lost=False, **place):
    """A paste of the given pieces of PASTE_PIECES (None for the letter beyond
    ASCII), whole, with its end marker or without, then where it goes."""
    key.number(len(pieces), 0, 8)
    text = b""
    for piece in pieces:
        key.number(len(PASTE_PIECES) if piece is None else PASTE_PIECES.index(piece), 0, len(PASTE_PIECES))
        text += (b"\xc3\xa9" if key.utf8 else b"\xe9") if piece is None else piece
    key.number(7 if end_lost else 0, 0, 7)
    placed(key, len(b"\x1b[200~" + text + (b"" if end_lost else b"\x1b[201~")), **place)


PROBE = dict(gone_out=0, on_its_way=1, not_sent=2)  # how the keyboard target sends the width probe


def key_seed(utf8, *keys, probe="gone_out"):
    """A stream of pastes and answers, each a (kind, arguments) pair."""
    stream = Input()
    stream.utf8 = utf8
    stream.flag(not utf8)
    stream.number(PROBE[probe], 0, 2)
    for kind, arguments in keys:
        stream.number(0 if kind is key_paste else 1, 0, 15)
        kind(stream, **arguments)
    return stream.build(b"")


def key_seeds():
    """Streams that end inside a key, and answers of the width probe's kinds."""
    A, P = answer, key_paste
    return {
        "end-lone-esc": key_seed(True, (A, dict(end=1))),
        "end-half-csi": key_seed(False, (P, dict(pieces=[b"12"])), (A, dict(end=3))),
        "end-half-utf8": key_seed(True, (A, dict(form=1, end=1))),
        "end-paste-unclosed": key_seed(True, (P, dict(pieces=[b"12", b"3:45"], end=10))),
        "end-paste-in-marker": key_seed(False, (P, dict(pieces=[b"3:45", None], end=16))),
        "answers-probe": key_seed(True, (A, dict(after=SHORT_PAUSE)), (A, dict(column=2)),
                                  (A, dict(split=4, inside=SHORT_PAUSE)), (A, dict(form=1, split=2)),
                                  (A, dict(split=3, inside=LONG_PAUSE, after=LONG_PAUSE)), (A, dict(row=12, column=40))),
        "answers-f3": key_seed(False, (A, dict(form=2, modifier=2)), (A, dict(form=2, modifier=3)), (A, dict(form=3)),
                               (A, dict(form=0))),
        "answers-malformed": key_seed(True, *[(A, dict(form=form)) for form in (4, 5, 6, 7)], (P, dict(pieces=[b"\x1b[2;3R"]))),
        "answers-late": key_seed(True, *[(A, dict(form=4, after=LONG_PAUSE))] * 3, (A, dict())),
        "answers-on-its-way": key_seed(False, (A, dict(row=12, column=40)), (A, dict(column=2)), (A, dict()),
                                       probe="on_its_way"),
        "answers-unasked": key_seed(True, (A, dict()), probe="not_sent"),
        "paste-end-lost": key_seed(True, (P, dict(pieces=[b"12", b"\x1b[20"], end_lost=True, split=7, inside=LONG_PAUSE)),
                                   (A, dict(form=2)), (P, dict(pieces=[b"3:45"]))),
    }


def random_seeds(count, length, seed):
    """Inputs of targets for which any bytes make a valid case."""
    import random
    generator = random.Random(seed)
    return {"random-%d" % n: bytes(generator.randrange(256) for _ in range(length)) for n in range(count)}


def write(folder, seeds):
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write(HERE / "corpus" / "run_fuzz", run_seeds())
    write(HERE / "corpus" / "key_decoder_fuzz", {**random_seeds(8, 256, 1), **key_seeds()})
    write(HERE / "corpus" / "keyboard_fuzz", {**random_seeds(8, 256, 4), **key_seeds()})
    write(HERE / "corpus" / "file_finder_fuzz", random_seeds(8, 96, 2))
    write(HERE / "corpus" / "renderer_fuzz", random_seeds(8, 400, 3))
