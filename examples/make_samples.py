#!/usr/bin/env python3
"""Writes the sample dial files of both releases, a few script and command
files and a login script into the folder given (default: this script's folder).

Every name, number and setting in them is made up. The header and the bytes of
an entry after its three texts are opaque to ringwait; they are filled with
plausible settings here and carry line feeds, carriage returns and the text
end-of-file byte, which the programs must copy unchanged."""

import os
import sys

# (who, number, script); None marks an unused entry. "\x82" is e-acute in
# code page 437.
ENTRIES = [
    ("Harbour Lights BBS", "1-555-0142", "LOGIN"),
    None,
    ("Caf\x82 Modem Club", "1-555-0187", ""),
    ("Northgate Weather Line", "555-0110", "NEWS"),
    None,
    None,
    ("Quarry Road Archive", "1-555-0163,,22", "FETCH"),
    ("Night Owl Exchange", "555-0199", "MAIL"),
]

RELEASES = {
    # name: (header size, entry size, entries, script offset, empty fill, script extension)
    "sample-r20.dir": (250, 74, 200, 52, b" ", "ASP"),
    "sample-r11.dir": (150, 60, 100, 50, b".", "CMD"),
}


def field(text, width):
    data = text.encode("latin-1")[: width - 1]
    return data + b"\0" * (width - len(data))


def entry_bytes(entry, entry_size, script_offset, empty_fill, index):
    settings_offset = script_offset + 9
    if entry is None:
        who = empty_fill * 24 + b"\0"
        data = who + b"\0" * (entry_size - len(who))
    else:
        who, number, script = entry
        data = field(who, 25) + field(number, script_offset - 25) + field(script, 9)
        data += b"\0" * (entry_size - len(data))
    # Opaque line settings: speed, parity, data and stop bits, duplex, a
    # terminal number and a byte or two that look like text control codes.
    settings = b"2400N81F" + bytes([index % 256, 10, 13, 26])
    settings = settings[: entry_size - settings_offset]
    return data[:settings_offset] + settings + data[settings_offset + len(settings):]


def directory(header_size, entry_size, count, script_offset, empty_fill):
    header = b"SAMPLE DIALLING DIRECTORY\r\n\x1a" + bytes(range(1, 32))
    header = (header + b"\0" * header_size)[:header_size]
    entries = [None] * count
    # Entry 0, the dial slot, holds what an earlier run left there.
    entries[0] = ("Old Dial Slot", "555-0100", "OLDSCRPT")
    for i, entry in enumerate(ENTRIES):
        entries[i + 1] = entry
    # An entry past the offered range, never shown.
    entries[count - 1] = ("Beyond The Range", "555-0177", "")
    body = b"".join(entry_bytes(e, entry_size, script_offset, empty_fill, i) for i, e in enumerate(entries))
    return header + body


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, (header, size, count, script_offset, fill, _) in RELEASES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(directory(header, size, count, script_offset, fill))
    scripts = {
        "LOGIN.ASP": "; Log in and wait for the main menu.\r\n",
        "NEWS.ASP": "; Fetch the news bulletins.\r\n",
        "mail.asp": "; Collect waiting mail (a lower-case name, offered as MAIL).\r\n",
        "LOGIN.CMD": "; Log in and wait for the main menu.\r\n",
        "FETCH.CMD": "; Fetch the newest files.\r\n",
        # ringwait-call runs this after CONNECT for the entries whose script is LOGIN.
        "LOGIN.chat": (
            "# The login of Harbour Lights BBS, as a chat(8) script that ringwait-call\n"
            "# runs on the line after CONNECT: wait for each text on the left, then send\n"
            "# the one on its right. Put your own name and password in a copy.\n"
            "ABORT 'NO CARRIER'\n"
            "TIMEOUT 30\n"
            "ogin:--ogin: guest\n"
            "ssword: \\qsecret\n"
            "'> '\n"
        ),
    }
    for name, text in scripts.items():
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
