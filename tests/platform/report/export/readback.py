#!/usr/bin/env python3
"""Reads an exported file with a real reader and prints its texts in reading order."""
import csv
import subprocess
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser


def cell(value):
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return "" if value is None else str(value)


def read_csv(path):
    with open(path, newline="", encoding="utf-8-sig") as f:
        for row in csv.reader(f, delimiter=";"):
            print("|".join(row))


def read_xlsx(path):
    import openpyxl
    sheet = openpyxl.load_workbook(path).active
    for row in sheet.iter_rows(values_only=True):
        print("|".join(cell(v) for v in row))
    print("breaks:" + ",".join(str(b.id) for b in sheet.row_breaks.brk))


def read_xml(path):
    ns = {"ss": "urn:schemas-microsoft-com:office:spreadsheet"}
    for row in ET.parse(path).getroot().iter("{%s}Row" % ns["ss"]):
        values = []
        for data in row.iter("{%s}Data" % ns["ss"]):
            kind = data.get("{%s}Type" % ns["ss"])
            values.append(cell(float(data.text)) if kind == "Number" else (data.text or ""))
        print("|".join(values))


class Texts(HTMLParser):
    def __init__(self):
        super().__init__()
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag == "br":
            sys.stdout.write("\n")
        if tag in ("style", "title"):
            self.skip += 1

    def handle_endtag(self, tag):
        if tag in ("style", "title"):
            self.skip -= 1
        elif tag == "div":
            sys.stdout.write("\n")

    def handle_data(self, data):
        if not self.skip:
            sys.stdout.write(data)


def read_html(path):
    with open(path, encoding="utf-8") as f:
        Texts().feed(f.read())


def read_rtf(path):
    html = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
    Texts().feed(html.decode("utf-8", "replace"))


{"rtf": read_rtf, "csv": read_csv, "xlsx": read_xlsx, "xml": read_xml, "html": read_html}[sys.argv[1]](sys.argv[2])
