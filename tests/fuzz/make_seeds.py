#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/.

The run target reads its input through libFuzzer's FuzzedDataProvider: bytes
from the front, numbers from the back (most significant byte last in the
file), and the keys are whatever lies between. Each seed here is a whole run
that reaches a different end, so the fuzzer starts from deep in the program
instead of having to find a valid time of day on its own. Run it again after
changing the order in which run_fuzz.cpp takes its input.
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


def run_seed(edition, size_mode, size_value, filling, entries, names, clock, steps, keys):
    """One run: the edition, the file, the directory, the clock and the keys."""
    layout = LAYOUTS[edition]
    i = Input()
    i.flag(edition == "r11")
    i.number(size_mode, 0, 4)
    if size_mode == 1:
        i.number(size_value, 1, 600)
    elif size_mode == 3:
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
        i.string(name)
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
    return i.build(keys)


def waits(n):
    """n waits in which no key comes."""
    return bytes([255, n])


def run_seeds():
    r20, r11 = LAYOUTS["r20"], LAYOUTS["r11"]
    return {
        # Two entries, the second chosen, a name from the list, a time an hour
        # ahead reached by a jump of the clock: status 0.
        "chosen-listed-arrives": run_seed(
            "r20", 0, 0, 0,
            [(3, entry(r20, b"ACME BBS", b"555-0100", b"LONGSCRIPTNAME")),
             (7, entry(r20, b"Caf\x82 Noir", b"555-0199", b""))],
            [b"LOGIN.ASP", b"news.asp", b"TOOLONGNAME.ASP"],
            (1991, 12, 25, 9, 5, 3), [3000, 597],
            b"nYy" + b"x" + b"y" + b"10:05:00\r" + waits(4)),
        # Release 1.1, the script declined, an invalid time, BSP, then a key
        # during the countdown: status 4.
        "declined-invalid-key": run_seed(
            "r11", 0, 0, 0,
            [(1, entry(r11, b"HOME", b"555-0123", b"FETCH"))],
            [b"FETCH.CMD"], (2000, 2, 28, 23, 59, 50), [],
            b"yn" + b"1:2:3:4\r" + b"99\x08" + b"0:0:5\r" + waits(3) + b"q"),
        # A file longer than the image, random bytes, stepping then ESC.
        "long-random-escape": run_seed(
            "r20", 1, 333, 2, [], [], (2099, 12, 28, 23, 59, 59), [-5, 86399],
            b"\x00\x48nnn" + waits(2) + b"\x1b"),
        # A Release 2.0 file given to the Release 1.1 program: refused.
        "r11-refuses-r20": run_seed(
            "r11", 3, 0, 0, [(2, entry(r11, b"X", b"1", b"S"))], [], (1980, 1, 1, 0, 0, 0), [], b"y"),
        # The list with no names, then a call without waiting: status 0.
        "no-files-now": run_seed(
            "r20", 0, 0, 3, [(98, entry(r20, b"LAST", b"9", b"END"))], [], (1995, 6, 15, 12, 0, 0), [],
            b"yy\r"),
        # ESC in the list after a name has been shown.
        "list-escape": run_seed(
            "r11", 0, 0, 1, [], [b"A.CMD", b"BBBBBBBB.CMD"], (1999, 12, 28, 23, 0, 0), [],
            b"yy" + b"n" + b"n" + b"\x1b"),
    }


def decoder_seeds():
    # The back byte of each seed sets the first chunk's size and whether a pause follows.
    return {
        "cursor-keys": b"\x1b[A\x1b[B\x1bOC\x1b[1;5D\x1b[H\x1b[4~\x1b[6~" + b"\x05\x03",
        "function-keys": b"\x1bOP\x1b[15~\x1b[24~\x1b[3~\x1b[2~\x1bOF" + b"\x01\x07",
        "utf8-and-controls": "é£ÄñÿΣ→".encode() + b"\r\x7f\x08\x03\x00\xc3" + b"\x02\x10",
        "escapes-and-unknown": b"\x1b\x1b[\x1b[99;99;99z\x1b]0;t\x07\x1bx\x1b" + b"\x00\x00",
        "long-sequence": b"\x1b[" + b"1;" * 150 + b"A" + b"\x17\x00",
    }


def write(folder, seeds):
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write(HERE / "corpus" / "run_fuzz", run_seeds())
    write(HERE / "corpus" / "key_decoder_fuzz", decoder_seeds())
