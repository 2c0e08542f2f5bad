#!/usr/bin/env python3
"""Reads every cell of a workbook with openpyxl, as the workbook bench's peer.

Usage: openpyxl_read.py FILE
Prints two lines: "default S" (openpyxl's ordinary load) and "read-only S" (its streaming mode), the best of
three runs each in seconds.
"""
import sys
import time

import openpyxl


def read(path, read_only):
    book = openpyxl.load_workbook(path, read_only=read_only, data_only=True)
    cells = 0
    for sheet in book.worksheets:
        for row in sheet.iter_rows(values_only=True):
            cells += sum(1 for value in row if value is not None)
    book.close()
    return cells


def best(path, read_only):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        read(path, read_only)
        times.append(time.perf_counter() - start)
    return min(times)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(f"default {best(sys.argv[1], False):.3f}")
    print(f"read-only {best(sys.argv[1], True):.3f}")
