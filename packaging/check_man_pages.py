#!/usr/bin/env python3
"""Checks the installed manual pages against groff, lexgrog and the README.

    check_man_pages.py README.md PAGE.1.gz...

Each page must format with groff -man -ww -z without a single warning,
lexgrog must find its NAME line, and no line of it may be wider than an
80-column terminal when it is formatted for one, as man does there. Every key of the README's keys table and
every status of its exit-status table must appear in the KEYS and EXIT STATUS
sections of the pages of ringwait20 and ringwait11, and every status of the
ringwait-slot and ringwait-call status tables in the EXIT STATUS of that
program's page. Prints each fault and
exits with 1 when there is one."""

import gzip
import os
import re
import subprocess
import sys


def readme_tables(text):
    """The Markdown tables of the README, each as its header cells and rows of cells."""
    tables, current = [], None
    for line in text.splitlines():
        if not line.startswith("|"):
            current = None
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if current is None:
            current = (cells, [])
            tables.append(current)
        elif not all(re.fullmatch(r":?-+:?", cell) for cell in cells):
            current[1].append(cells)
    return tables


def key_names(cell):
    """The keys a cell of the keys table names: `quoted` ones and key names such as ESC or Enter."""
    keys = re.findall(r"`([^`]+)`", cell)
    plain = re.sub(r"`[^`]+`", " ", cell)
    keys += re.findall(r"\b(?:[A-Z]{2,}|Enter|Backspace|Tab|Space)\b", plain)
    return keys


def what_the_readme_lists(text):
    """The keys and statuses of the programs, and the statuses of ringwait-slot and ringwait-call."""
    keys, statuses, slot_statuses, call_statuses = [], [], [], []
    for header, rows in readme_tables(text):
        if header[:2] == ["where", "keys"]:
            for row in rows:
                keys += key_names(row[1])
        elif header[0] == "status":
            statuses += [row[0] for row in rows]
        elif header[0] == "`ringwait-slot` status":
            slot_statuses += [row[0] for row in rows]
        elif header[0] == "`ringwait-call` status":
            call_statuses += [row[0] for row in rows]
    return sorted(set(keys)), statuses, slot_statuses, call_statuses


def section(rendered, name):
    """The text of one section of a page formatted as plain text."""
    match = re.search(r"^%s\n(.*?)(?=^\S|\Z)" % re.escape(name), rendered, re.M | re.S)
    return match.group(1) if match else ""


def wide_lines(source, columns=80):
    """The lines of the page formatted for a terminal of this many columns that do not fit it."""
    rendered = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=%dn" % columns], input=source,
                              capture_output=True, check=True).stdout.decode("utf-8", errors="replace")
    return [line for line in rendered.splitlines() if len(line) > columns]


def check_page(path, keys, statuses):
    """The faults of one page."""
    faults = []
    with gzip.open(path, "rb") as page:
        source = page.read()
    groff = subprocess.run(["groff", "-man", "-ww", "-z"], input=source, capture_output=True)
    if groff.returncode != 0 or groff.stderr:
        faults.append("groff warns: " + groff.stderr.decode(errors="replace").strip())
    program = os.path.basename(path).split(".")[0]
    lexgrog = subprocess.run(["lexgrog", path], capture_output=True, text=True)
    if lexgrog.returncode != 0 or '"%s - ' % program not in lexgrog.stdout:
        faults.append("lexgrog finds no NAME line: " + (lexgrog.stdout + lexgrog.stderr).strip())
    for line in wide_lines(source):
        faults.append("%d columns, wider than a terminal of 80: %s" % (len(line), line.strip()))
    rendered = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=200n"], input=source,
                              capture_output=True, check=True).stdout.decode("ascii", errors="replace")
    key_text, status_text = section(rendered, "KEYS"), section(rendered, "EXIT STATUS")
    for key in keys:
        if not re.search(r"(?<!\w)%s(?!\w)" % re.escape(key), key_text):
            faults.append("KEYS does not name the key %s" % key)
    for status in statuses:
        if not re.search(r"^\s+%s\s" % re.escape(status), status_text, re.M):
            faults.append("EXIT STATUS does not give the status %s" % status)
    return faults


def main():
    readme, pages = sys.argv[1], sys.argv[2:]
    with open(readme, encoding="utf-8") as f:
        keys, statuses, slot_statuses, call_statuses = what_the_readme_lists(f.read())
    if not keys or not statuses or not slot_statuses or not call_statuses:
        print("man pages: the README's keys and status tables were not found")
        return 1
    failed = False
    for path in pages:
        if os.path.basename(path).startswith("ringwait-slot."):
            faults = check_page(path, [], slot_statuses)
        elif os.path.basename(path).startswith("ringwait-call."):
            faults = check_page(path, [], call_statuses)
        else:
            faults = check_page(path, keys, statuses)
        for fault in faults:
            print("man pages: %s: %s" % (os.path.basename(path), fault))
        failed = failed or bool(faults)
    if not failed:
        print("man pages: %d pages clean; keys %s and statuses %s / %s / %s found"
              % (len(pages), " ".join(keys), " ".join(statuses), " ".join(slot_statuses),
                 " ".join(call_statuses)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
