#!/usr/bin/python3
"""Makes the workbook corpus of the reader's differential test, once, and what openpyxl reads from each file.

Run from anywhere with the distribution's interpreter (its openpyxl): /usr/bin/python3 make_corpus.py
It writes, beside itself:
  openpyxl_normal.xlsx, openpyxl_write_only.xlsx   openpyxl's two writers
  libreoffice_csv.xlsx                             LibreOffice from a CSV file (soffice on PATH)
  libreoffice_ods.xlsx, libreoffice_1904.xlsx      LibreOffice from .ods files with formulas, array formulas,
                                                   merged cells and dates (made from openpyxl files it recalculates)
  xlsxwriter.xlsx                                  libxlsxwriter, by make_xlsxwriter.c (cc and libxlsxwriter-dev)
  hand_*.xlsx                                      parts written by hand, zipped by Python's zipfile
and for each FILE.xlsx a FILE.json: every sheet in order, every cell openpyxl reads (data_only) as
[row, column, kind, value] with a 1-based row, a 0-based column and kind one of text, number, datetime, time,
bool, error. The C++ test needs neither Python nor LibreOffice.
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.utils.datetime import CALENDAR_MAC_1904

HERE = os.path.dirname(os.path.abspath(__file__))


def iso(value):
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%dT%H:%M:%S.") + f"{value.microsecond // 1000:03d}Z"
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%dT00:00:00.000Z")
    raise TypeError(value)


def expected(path):
    book = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for sheet in book.worksheets:
        cells = []
        # The cells openpyxl holds, sparse (iter_rows would make every cell up to the last one).
        for _, cell in sorted(sheet._cells.items()):
            if isinstance(cell, MergedCell) or cell.value is None:
                continue
            v = cell.value
            if cell.data_type == "e":
                kind, value = "error", str(v)
            elif isinstance(v, bool):
                kind, value = "bool", v
            elif isinstance(v, (int, float)):
                kind, value = "number", v
            elif isinstance(v, datetime.time):
                kind, value = "time", v.strftime("%H:%M:%S")
            elif isinstance(v, (datetime.datetime, datetime.date)):
                kind, value = "datetime", iso(v)
            elif isinstance(v, str):
                kind, value = "text", v
            else:
                raise TypeError(f"{path}: {cell.coordinate} holds {type(v)}")
            cells.append([cell.row, cell.column - 1, kind, value])
        sheets.append({"name": sheet.title, "cells": cells})
    with open(path[:-5] + ".json", "w", encoding="utf-8") as out:
        json.dump({"sheets": sheets}, out, ensure_ascii=False, indent=0)
        out.write("\n")


STAFF_HEADER = ["Full Name", "Contract Hours", "Hourly Rate (£)", "Start Date", "Shift Start", "Driver", "Email"]
STAFF = [
    ["Ann Ó Briain", 37.5, 12.5, datetime.datetime(2024, 4, 1), datetime.time(8, 15), True, "ann@example.org"],
    ["Bola Adeyemi", 20, 11.44, datetime.datetime(2025, 1, 31, 9, 30), datetime.time(18, 0), False, None],
    ["  Chen Wei  ", 0, 13.1, datetime.datetime(1999, 12, 31), datetime.time(0, 0, 30), None, "chen@example.org"],
    ["Dóra Nagy\nsecond line", -4.25, 1e-05, datetime.datetime(1900, 3, 1), None, True, "x_y@example.org"],
]


def staff_sheet(sheet, formats=True):
    sheet.append(STAFF_HEADER)
    for row in STAFF:
        sheet.append(row)
    if formats:
        for r in range(2, 2 + len(STAFF)):
            sheet.cell(r, 4).number_format = "dd/mm/yyyy hh:mm"
            sheet.cell(r, 5).number_format = "h:mm:ss"


def openpyxl_normal(path):
    book = openpyxl.Workbook()
    staff = book.active
    staff.title = "Staff"
    staff_sheet(staff)
    staff["H1"] = "Total"
    staff["H2"] = "=B2*C2"  # written without a saved value: reads as nothing
    staff.merge_cells("A8:C9")
    staff["A8"] = "Merged note"
    notes = book.create_sheet("Notes & <more>")
    notes["B3"] = "far cell"
    notes["XFD1048576"] = 42
    book.save(path)


def openpyxl_write_only(path):
    book = openpyxl.Workbook(write_only=True)
    staff = book.create_sheet("Staff")
    staff.append(STAFF_HEADER)
    for row in STAFF:
        staff.append(row)
    shifts = book.create_sheet("Shifts")
    shifts.append(["Name", "Start Time", "End Time"])
    shifts.append(["Early", "07:00", "14:00"])
    shifts.append(["Late", datetime.time(14, 0), datetime.time(22, 0)])
    book.save(path)


def soffice(source, target_ext, outdir):
    subprocess.run(["soffice", "--headless", "--convert-to", target_ext, "--outdir", outdir, source],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(outdir, os.path.splitext(os.path.basename(source))[0] + "." + target_ext.split(":")[0])


def libreoffice_csv(path, work):
    csv = os.path.join(work, "libreoffice_csv.csv")
    with open(csv, "w", encoding="utf-8") as out:
        out.write("Name,Contract Hours,Start Date,Mobile,Note\n")
        out.write("Ann Smith,37.5,2024-04-01,07700900123,\"comma, inside\"\n")
        out.write("Bob Jones,20,31/01/2025,+447700900456,\n")
        out.write("Cat Brown,,2025-02-28 09:30,,TRUE\n")
    shutil.copy(soffice(csv, "xlsx", work), path)


def ods_source(work, name, date1904):
    book = openpyxl.Workbook()
    if date1904:
        book.epoch = CALENDAR_MAC_1904
    sheet = book.active
    sheet.title = "Training"
    sheet.append(["Name", "Start Date", "Hours", "Double", "Label", "Check"])
    sheet.append(["Fire safety", datetime.datetime(2026, 9, 5), 3, "=C2*2", '=A2&" (refresher)"', "=C2>2"])
    sheet.append(["First aid", datetime.datetime(2025, 2, 28, 13, 45), 6.5, "=C3*2", "=UPPER(A3)", "=C3>10"])
    sheet.append(["Manual handling", datetime.datetime(1904, 1, 2) if date1904 else datetime.datetime(1900, 1, 5),
                  1, "=C4*2", "=1/0", "=ISBLANK(F9)"])
    for r in range(2, 5):
        sheet.cell(r, 2).number_format = "yyyy-mm-dd hh:mm"
    sheet["H1"] = "Sum"
    # openpyxl 3.0 writes an array formula from its cell's formula attributes.
    sheet["H2"] = "=C2:C3*10"
    sheet.formula_attributes["H2"] = {"t": "array", "ref": "H2:H3"}
    sheet["I2"] = "=SUM(C2:C4*2)"
    sheet.formula_attributes["I2"] = {"t": "array", "ref": "I2"}
    sheet.merge_cells("A6:B7")
    sheet["A6"] = "Merged across two rows"
    sheet["C6"] = "after the merge"
    xlsx = os.path.join(work, name + "_source.xlsx")
    book.save(xlsx)
    ods = soffice(xlsx, "ods", work)
    final = os.path.join(work, name + ".ods")
    os.replace(ods, final)
    return final


def libreoffice_ods(path, work, date1904):
    ods = ods_source(work, os.path.basename(path)[:-5], date1904)
    shutil.copy(ods, os.path.join(HERE, os.path.basename(ods)))
    produced = soffice(ods, "xlsx", os.path.join(work, "out"))
    shutil.copy(produced, path)


def xlsxwriter(path, work):
    program = os.path.join(work, "make_xlsxwriter")
    subprocess.run(["cc", "-O1", "-o", program, os.path.join(HERE, "make_xlsxwriter.c"), "-lxlsxwriter"], check=True)
    subprocess.run([program, path], check=True)


NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def hand_book(path, sheets, shared=None, styles=None, absolute=False, workbook_pr="", extra_parts=None,
              workbook_prefix=""):
    """sheets: [(name, worksheet inner XML)]; shared: [si inner XML]; styles: styleSheet inner XML."""
    p = workbook_prefix
    types = ['<?xml version="1.0" encoding="UTF-8"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>']
    rels = ['<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
    entries = []
    sheet_xml = []
    for i, (name, inner) in enumerate(sheets, 1):
        types.append(f'<Override PartName="/xl/worksheets/sheet{i}.xml" '
                     'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>')
        target = f"/xl/worksheets/sheet{i}.xml" if absolute else f"worksheets/sheet{i}.xml"
        rels.append(f'<Relationship Id="rId{i}" Type="{REL_NS}/worksheet" Target="{target}"/>')
        sheet_xml.append(f'<{p}sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>')
        entries.append((f"xl/worksheets/sheet{i}.xml",
                        f'<?xml version="1.0" encoding="UTF-8"?><{p}worksheet {NS if not p else NS.replace("xmlns=", "xmlns:" + p[:-1] + "=")}>'
                        f"{inner}</{p}worksheet>"))
    if shared is not None:
        types.append('<Override PartName="/xl/sharedStrings.xml" '
                     'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>')
        target = "/xl/sharedStrings.xml" if absolute else "sharedStrings.xml"
        rels.append(f'<Relationship Id="rIdS" Type="{REL_NS}/sharedStrings" Target="{target}"/>')
        entries.append(("xl/sharedStrings.xml",
                        f'<?xml version="1.0" encoding="UTF-8"?><sst {NS} count="{len(shared)}">'
                        + "".join(f"<si>{s}</si>" for s in shared) + "</sst>"))
    if styles is not None:
        types.append('<Override PartName="/xl/styles.xml" '
                     'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>')
        target = "/xl/styles.xml" if absolute else "styles.xml"
        rels.append(f'<Relationship Id="rIdT" Type="{REL_NS}/styles" Target="{target}"/>')
        entries.append(("xl/styles.xml", f'<?xml version="1.0" encoding="UTF-8"?><styleSheet {NS}>{styles}</styleSheet>'))
    types.append("</Types>")
    rels.append("</Relationships>")
    ns_decl = NS if not p else NS.replace("xmlns=", "xmlns:" + p[:-1] + "=")
    workbook = (f'<?xml version="1.0" encoding="UTF-8"?><{p}workbook {ns_decl} xmlns:r="{REL_NS}">{workbook_pr}'
                f'<{p}sheets>{"".join(sheet_xml)}</{p}sheets></{p}workbook>')
    package_rels = ('<?xml version="1.0" encoding="UTF-8"?>'
                    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                    f'<Relationship Id="rId1" Type="{REL_NS}/officeDocument" '
                    f'Target="{"/xl/workbook.xml" if absolute else "xl/workbook.xml"}"/></Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "".join(types))
        z.writestr("_rels/.rels", package_rels)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", "".join(rels))
        for name, content in entries + (extra_parts or []):
            z.writestr(name, content)


STYLES = ('<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd"/>'
          '<numFmt numFmtId="165" formatCode="[$-409]h:mm\\ AM/PM"/></numFmts>'
          '<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>'
          '<xf numFmtId="22"/></cellXfs>')


def hand_made():
    # Inline strings (plain, rich runs with a phonetic reading, preserved spaces), absolute targets throughout.
    hand_book(os.path.join(HERE, "hand_inline_absolute.xlsx"), [("Staff", (
        "<dimension ref=\"A1:Z99\"/><sheetData>"
        '<row r="1"><c r="A1" t="inlineStr"><is><t>Full Name</t></is></c>'
        '<c r="B1" t="inlineStr"><is><r><rPr><b/></rPr><t>Contract</t></r><r><t xml:space="preserve"> Hours</t></r>'
        '<rPh sb="0" eb="1"><t>KONTORAKUTO</t></rPh></is></c></row>'
        '<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve">  Ann Smith </t></is></c>'
        '<c r="B2"><v>37.5</v></c></row>'
        '<row r="4"><c r="A4" t="inlineStr"><is><t>Ben &amp; Co &lt;b&gt;</t></is></c><c r="B4" s="0"><v>1E3</v></c>'
        '<c r="C4" t="inlineStr"><is><t></t></is></c></row>'
        "</sheetData>"))], absolute=True, styles=STYLES)
    # t="d", t="e", t="str", t="b", shared and array formulas by their cached values, a formula with none.
    hand_book(os.path.join(HERE, "hand_types_formulas.xlsx"), [("Training", (
        "<sheetData>"
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>'
        '<c r="D1" t="s"><v>3</v></c></row>'
        '<row r="2"><c r="A2" t="d"><v>2026-09-05T00:00:00</v></c><c r="B2" t="d"><v>2025-02-28T13:45:30</v></c>'
        '<c r="C2" t="e"><v>#N/A</v></c><c r="D2" t="str"><f>A1&amp;"x"</f><v>Namex</v></c>'
        '<c r="E2" t="b"><v>1</v></c><c r="F2" t="b"><f>1=2</f><v>0</v></c></row>'
        '<row r="3"><c r="A3"><f t="shared" ref="A3:A5" si="0">ROW()*2</f><v>6</v></c>'
        '<c r="B3"><f t="array" ref="B3">1+1</f><v>2</v></c>'
        '<c r="C3" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="D3" s="1"><f>DATE(2026,1,2)</f><v>46024</v></c></row>'
        '<row r="4"><c r="A4"><f t="shared" si="0"/><v>8</v></c><c r="B4" t="str"><f>""</f><v></v></c>'
        '<c r="C4"><f>NOW()</f></c><c r="D4" s="2"><v>45000.5</v></c></row>'
        '<row r="5"><c r="A5"><f t="shared" si="0"/><v>10</v></c><c r="B5" s="3"><v>0.75</v></c>'
        '<c r="C5" s="4"><v>45292.25</v></c><c r="D5" t="d"><v>2024-02-29</v></c></row>'
        "</sheetData>")), ("Chart data", "<sheetData/>")],
        shared=["<t>Name</t>", "<r><t>Start</t></r><r><t> Date</t></r>", "<t>Status</t>", "<t>Label</t>"],
        styles=STYLES)
    # Rows and cells without references, a namespace prefix, cells out of order and a workbook in 1904 dates.
    hand_book(os.path.join(HERE, "hand_no_refs_prefixed.xlsx"), [("Shifts", (
        "<x:sheetData>"
        "<x:row><x:c t=\"inlineStr\"><x:is><x:t>Name</x:t></x:is></x:c>"
        "<x:c t=\"inlineStr\"><x:is><x:t>Hours</x:t></x:is></x:c></x:row>"
        "<x:row><x:c t=\"inlineStr\"><x:is><x:t>Early</x:t></x:is></x:c><x:c><x:v>7</x:v></x:c></x:row>"
        "<x:row r=\"5\"><x:c r=\"C5\"><x:v>3</x:v></x:c><x:c><x:v>4</x:v></x:c><x:c s=\"1\"><x:v>1</x:v></x:c></x:row>"
        "</x:sheetData>"))], styles=STYLES, workbook_pr='<x:workbookPr date1904="1"/>', workbook_prefix="x:")


def main():
    work = tempfile.mkdtemp()
    try:
        made = []
        openpyxl_normal(os.path.join(HERE, "openpyxl_normal.xlsx"))
        openpyxl_write_only(os.path.join(HERE, "openpyxl_write_only.xlsx"))
        made += ["openpyxl_normal.xlsx", "openpyxl_write_only.xlsx"]
        if shutil.which("soffice"):
            os.makedirs(os.path.join(work, "out"))
            libreoffice_csv(os.path.join(HERE, "libreoffice_csv.xlsx"), work)
            libreoffice_ods(os.path.join(HERE, "libreoffice_ods.xlsx"), work, False)
            libreoffice_ods(os.path.join(HERE, "libreoffice_1904.xlsx"), work, True)
            made += ["libreoffice_csv.xlsx", "libreoffice_ods.xlsx", "libreoffice_1904.xlsx"]
        else:
            print("soffice not found: the LibreOffice files are left as they are", file=sys.stderr)
        xlsxwriter(os.path.join(HERE, "xlsxwriter.xlsx"), work)
        made.append("xlsxwriter.xlsx")
        hand_made()
        made += ["hand_inline_absolute.xlsx", "hand_types_formulas.xlsx", "hand_no_refs_prefixed.xlsx"]
        for name in made:
            expected(os.path.join(HERE, name))
            print("made", name)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
