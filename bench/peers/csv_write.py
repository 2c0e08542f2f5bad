#!/usr/bin/python3
"""The CSV file of bench/report_bench.cpp's csvFile, written with Python's csv module for comparison:
100,000 rows x 12 fields built first (not timed), then written to one buffer with CR LF between records,
formula-looking text given a leading apostrophe as the program does (text starting with = + - @ TAB or CR
that is not a number), fields with a separator, quote or line break quoted (the csv module's minimal
quoting; it leaves a space at either end unquoted, where the program quotes it: a little less work for the
peer), and the whole encoded as UTF-8 behind a byte order mark. "plain" is a plain csv.writer over the same
rows, with no neutralising.
Usage: csv_write.py [neutralised|plain] [out.csv]; prints the CPU seconds of the writing (user + system of
the process over it), the wall seconds, the bytes and the process's peak RSS."""
import csv
import io
import re
import resource
import sys
import time

FIRST = ["Amelia", "Oliver", "Isla", "George", "Ava", "Noah", "Mia", "Arthur", "Freya", "Leo"]
LAST = ["Hughes", "Price", "Doyle", "Evans", "Patel", "Khan", "Murphy", "Wright", "Shaw", "Ali"]
HEADINGS = ["Name", "Role", "Date", "Hours", "Id", "Site", "Link", "Delta", "Phone", "Quote", "Padded", "Notes"]
NUMBER = re.compile(r"[+-]?(NaN|Infinity|0[xX][0-9a-fA-F]+|(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)\Z")


def person(i):
    name = f"{FIRST[i % 10]} {LAST[(i // 10) % 10]}"
    return name + (f" {i // 100}" if i >= 100 else "")


def rows(n):
    return [[person(i), "Care Assistant", f"2026-03-{1 + i % 28}", 37.5, i, "North House, Mill Lane",
             '=HYPERLINK("x")', "-12.5", "+44 7700 900123", 'Said "fine" at handover', " padded ",
             "notes that run on a little to make the row realistic"] for i in range(n)]


def neutralise(value):
    if isinstance(value, str) and value and value[0] in "=+-@\t\r" and not NUMBER.match(value.strip()):
        return "'" + value
    return value


def number_text(value):
    # The program writes a double at its shortest ("37.5"), an integer as its digits.
    return repr(value) if isinstance(value, float) else value


def write(table, neutralised):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(HEADINGS)
    if neutralised:
        for row in table:
            writer.writerow([neutralise(number_text(v)) for v in row])
    else:
        writer.writerows(table)
    text = out.getvalue()
    if text.endswith("\r\n"):
        text = text[:-2]
    return ("\ufeff" + text).encode("utf-8")


def cpu():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return u.ru_utime + u.ru_stime


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "neutralised"
    table = rows(100_000)
    wall, before = time.perf_counter(), cpu()
    data = write(table, mode == "neutralised")
    seconds, wall = cpu() - before, time.perf_counter() - wall
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(data)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"csv {mode}: {seconds:.3f} s CPU ({wall:.3f} s wall), {len(data) / 1e6:.1f} MB, peak RSS {peak:.0f} MB")


if __name__ == "__main__":
    main()
