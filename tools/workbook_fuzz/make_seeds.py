#!/usr/bin/python3
"""Writes the fuzz target's seeds from the reader's corpus (tests/data/workbooks/): each workbook as it is,
and its parts in the target's "PARTS" form, so that mutations reach the XML readers.

Usage: make_seeds.py OUTDIR
"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "tests", "data", "workbooks")


def main(out):
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(CORPUS)):
        if not name.endswith(".xlsx"):
            continue
        path = os.path.join(CORPUS, name)
        with open(path, "rb") as f, open(os.path.join(out, name), "wb") as o:
            o.write(f.read())
        with zipfile.ZipFile(path) as z:
            parts = [n.encode() + b"\n" + z.read(n) for n in z.namelist() if not n.startswith("xl/media/")]
        with open(os.path.join(out, name[:-5] + ".parts"), "wb") as o:
            o.write(b"PARTS\n" + b"\n@@@@\n".join(parts))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
