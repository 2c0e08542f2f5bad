#!/usr/bin/python3
"""The same tables as bench/report_bench.cpp, drawn with reportlab for comparison: A4, 20 pt margins,
Helvetica 7 / bold 8, 4 pt padding, 0.5 pt #BDBDBD grid, centred Paragraph cells that wrap, the header
row on the table's first page only, and "Page i of N" footers (two passes, as the C++ renderer lays out
first). Usage: report_tables.py register|grid|list [out.pdf]; prints seconds and peak RSS."""
import resource
import sys
import time
from datetime import date, timedelta

from reportlab.lib import colors
from reportlab.lib.enums import TA_CENTER
from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfgen import canvas as pdfcanvas
from reportlab.platypus import LongTable, Paragraph, SimpleDocTemplate, TableStyle
from xml.sax.saxutils import escape

FIRST = ["Amelia", "Oliver", "Isla", "George", "Ava", "Noah", "Mia", "Arthur", "Freya", "Leo"]
LAST = ["Hughes", "Price", "Doyle", "Evans", "Patel", "Khan", "Murphy", "Wright", "Shaw", "Ali"]
CELL = ParagraphStyle("cell", fontName="Helvetica", fontSize=7, leading=8.05, alignment=TA_CENTER)
HEAD = ParagraphStyle("head", fontName="Helvetica-Bold", fontSize=8, leading=9.2, alignment=TA_CENTER)


def person(i):
    name = f"{FIRST[i % 10]} {LAST[(i // 10) % 10]}"
    return name + (f" {i // 100}" if i >= 100 else "")


class NumberedCanvas(pdfcanvas.Canvas):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._pages = []

    def showPage(self):
        self._pages.append(dict(self.__dict__))
        self._startPage()

    def save(self):
        total = len(self._pages)
        for page in self._pages:
            self.__dict__.update(page)
            w, _ = self._pagesize
            self.setFont("Helvetica", 7)
            self.setFillColor(colors.HexColor("#616161"))
            self.drawString(20, 20, "Generated 7 Mar 2026 09:05")
            self.drawRightString(w - 20, 20, f"Page {self._pageNumber} of {total}")
            super().showPage()
        super().save()


def header(title, subtitle):
    def draw(c, doc):
        w, h = doc.pagesize
        c.setFont("Helvetica-Bold", 16)
        c.drawString(20, h - 40, title)
        c.setFont("Helvetica", 7)
        c.drawRightString(w - 20, h - 40, subtitle)
        c.setLineWidth(1)
        c.line(20, h - 48, w - 20, h - 48)
    return draw


def table(headers, rows, widths=None):
    data = [[Paragraph(escape(t), HEAD) for t in headers]]
    data += [[Paragraph(escape(t).replace("\n", "<br/>"), CELL) for t in row] for row in rows]
    t = LongTable(data, colWidths=widths, repeatRows=0)
    t.setStyle(TableStyle([
        ("GRID", (0, 0), (-1, -1), 0.5, colors.HexColor("#BDBDBD")),
        ("BACKGROUND", (0, 0), (-1, 0), colors.HexColor("#F5F5F5")),
        ("VALIGN", (0, 0), (-1, -1), "TOP"),
        ("LEFTPADDING", (0, 0), (-1, -1), 4), ("RIGHTPADDING", (0, 0), (-1, -1), 4),
        ("TOPPADDING", (0, 0), (-1, -1), 4), ("BOTTOMPADDING", (0, 0), (-1, -1), 4),
    ]))
    return t


def register():
    rows = []
    for i in range(10000):
        name = person(i)
        rows.append([name, "Care Assistant" if i % 4 else "Senior Carer", "Full Time", str(20 + i % 20),
                     "05 Mar 2026", "North House", name.lower().replace(" ", ".") + "@example.org",
                     "Prefers early shifts; drives; first aid certificate renewed this spring; moving and handling "
                     "refresher booked" if i % 3 == 0 else "-"])
    headers = ["Name", "Role", "Employment", "Contract Hrs", "Started", "Site", "Email", "Notes"]
    widths = [70, 60, 50, 40, 50, 50, 110, 125]
    return A4, "Staff Register", "10000 staff", [table(headers, rows, widths)]


def rota_fixture():
    days = [date(2026, 3, 2) + timedelta(days=d) for d in range(28)]
    patterns = [("am", "Morning", "Standard"), ("pm", "Afternoon", "Standard"), ("nt", "Night", "Waking night")]
    locations = ["North House", "South Lodge", "East Wing", "Riverside", ""]
    clients = [(f"c{c}", "Client " + person(c + 300), locations[c % 5]) for c in range(240)]
    staff = [person(s) for s in range(700)]
    cells = {}
    n = 0
    for cid, _, _ in clients:
        for d in days:
            for pid, _, _ in patterns:
                names = [staff[(n * 7) % 700]]
                if n % 5 == 0:
                    names.append(staff[(n * 7 + 3) % 700])
                cells[(cid, d, pid)] = names
                n += 1
    return days, patterns, clients, cells


def grid():
    days, patterns, clients, cells = rota_fixture()
    headers = ["Service User"] + [f"{d.strftime('%a')} {p[1][0]}" for d in days for p in patterns]
    rest = (landscape(A4)[0] - 40 - 100) / (len(headers) - 1)
    flow = []
    groups = {}
    for c in clients:
        groups.setdefault(c[2], []).append(c)
    for loc, members in groups.items():
        rows = [[name] + ["\n".join(cells[(cid, d, p[0])]) for d in days for p in patterns] for cid, name, _ in members]
        if loc:
            flow.append(Paragraph(loc, HEAD))
        flow.append(table(headers, rows, [100] + [rest] * (len(headers) - 1)))
    return landscape(A4), "Weekly Care Rota", "02 Mar - 29 Mar", flow


def allocation_list():
    days, patterns, clients, cells = rota_fixture()
    rows = []
    for d in days:
        for cid, name, _ in clients:
            for pid, pname, ptype in patterns:
                for staff_name in cells[(cid, d, pid)]:
                    rows.append([d.strftime("%a %d %b"), name, pname, ptype, staff_name])
    return landscape(A4), "Staff Allocation Report", "02 Mar - 29 Mar", [table(["Date", "Client", "Shift", "Type", "Staff"], rows)]


def main():
    which = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else "/dev/null"
    start = time.perf_counter()
    size, title, subtitle, flow = {"register": register, "grid": grid, "list": allocation_list}[which]()
    doc = SimpleDocTemplate(out, pagesize=size, leftMargin=20, rightMargin=20, topMargin=56, bottomMargin=36)
    doc.build(flow, onFirstPage=header(title, subtitle), onLaterPages=header(title, subtitle), canvasmaker=NumberedCanvas)
    elapsed = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"reportlab {which}: {elapsed:.2f} s, peak RSS {peak:.0f} MB")


if __name__ == "__main__":
    main()
