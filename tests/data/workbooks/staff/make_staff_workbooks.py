#!/usr/bin/python3
"""Makes the staff-sheet workbooks of the import tests, once, as two other producers write them.

Run with the distribution's interpreter (its openpyxl) and soffice on PATH: /usr/bin/python3 make_staff_workbooks.py
It writes, beside itself:
  staff_openpyxl.xlsx       openpyxl's normal writer, dates as date cells where the sheet has them
  staff_libreoffice.xlsx    LibreOffice converting staff.csv (which it also writes), so numbers and ISO dates
                            become its own number and date cells
Both hold the same rows (STAFF below), picked to give every warning the staff sheet can give; the C++ tests
read them with the template's own rows (the same texts) and need neither Python nor LibreOffice.
"""
import csv
import datetime
import os
import shutil
import subprocess
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["Full Name", "Job Role", "Contract Hours", "Min Hours", "Max Hours", "Date of Birth", "Start Date",
          "Location", "Username", "Contract Status", "Contract Expiry Date", "Groups", "Holiday Dates",
          "Hourly Rate (£)", "Overtime Threshold", "Overtime Multiplier", "Overtime Rate (£)", "Email",
          "Mobile Number", "Address", "Worker Leave Type", "Employment Type", "Annual Leave Entitlement",
          "General Team Leader", "WhatsApp Notifications", "Has WhatsApp", "Site", "Ethnicity",
          "Year of Entry to the UK", "British Citizenship", "Recruited Inside the UK"]

D = datetime.date
STAFF = [
    ["Ann Lee", "Carer", 37.5, 20, 48, D(1990, 5, 1), D(2025, 4, 1), "", "ann", "Active", "",
     "General; Night Shift", "2026-12-25; 2026-12-26", 12.5, 40, 1.5, 18.75, "ann@example.org", "07700 900001",
     "1 Mill Lane", "Fixed entitlement", "Permanent", 28, "yes", "yes", "no", "North", "White British", 2015,
     "Yes", "yes"],
    ["Bo Ray", "Senior", "", 20, 48],
    ["Cy Dee", "Carer", "forty"],
    ["Di Fox", "Carer", -3],
    ["Ed Gale", "Carer", 170],
    ["Flo Hart", "Carer", 30, "abc", -5, "end of May", "31/12/2024", "Leeds", "ann", "On leave", "soon",
     "Gardening; General", "2026-13-01; xmas; 2026-08-01", "£12", -1, "", "", "ANN@example.org",
     "+44 7700 900001", "", "Sometimes", "Contractor", "lots", "y", "", "", "West", "Martian", 2099, "maybe",
     "perhaps"],
    ["", "Carer", 30],
    ["Existing Person", "Carer", 30],
    ["ann lee", "Carer", 20, "", "", "", "", "", "", "notice period", "", "", "", "", "", "", "",
     "old@example.org"],
    ["Gus Ivy", "Cook", 16, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
     "", "", "South"],
    ["Hal Jay", "Driver", 10, -5, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", -2],
    ["Ivy Kay", "Nurse", 168, "", "", "2001-02-03", D(2024, 1, 15), "", "", "Suspended", D(2027, 3, 31), "",
     "", "", "", "", "", "ivy@example.org", "+44 (0) 7700 900999", "", "irregular hours", "Fixed-term", "", "",
     "", "", "north", "", "2001.5", "Not known", "n"],
    ["Jo O\u2019Neil ", "Carer", 30],
    ["Kim Lo", "Carer", 12, "", "", "", "", "", "Bench", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
     "", "", "", "", "A1"],
]


def padded(row):
    return row + [""] * (len(HEADER) - len(row))


def write_openpyxl(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Staff"
    sheet.append(HEADER)
    for row in STAFF:
        sheet.append([None if v == "" else v for v in padded(row)])
    for cells in sheet.iter_rows(min_row=2):
        for cell in cells:
            if isinstance(cell.value, datetime.date):
                cell.number_format = "yyyy-mm-dd"
    book.save(path)


def write_libreoffice(csv_path, out_path):
    with open(csv_path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow(HEADER)
        for row in STAFF:
            writer.writerow([v.isoformat() if isinstance(v, datetime.date) else v for v in padded(row)])
    work = tempfile.mkdtemp()
    try:
        subprocess.run(["soffice", "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", "xlsx",
                        "--outdir", work, csv_path], check=True, env=dict(os.environ, HOME=work))
        shutil.move(os.path.join(work, "staff.xlsx"), out_path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    write_openpyxl(os.path.join(HERE, "staff_openpyxl.xlsx"))
    write_libreoffice(os.path.join(HERE, "staff.csv"), os.path.join(HERE, "staff_libreoffice.xlsx"))
