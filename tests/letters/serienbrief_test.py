#!/usr/bin/python3
"""`bureau serienbrief` end to end: the PDF has one page per letter, each
page the letter of its record, read back with poppler's pdfinfo and
pdftotext. Usage: serienbrief_test.py BUREAU"""

import os
import subprocess
import sys
import tempfile
import unittest

BUREAU = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bureau"

TEMPLATE = """«Firma»
«Anschriftanrede» «Titel» «Vorname» «Name»
«Straße»
«PLZ» «Ort»

«Briefanrede»

wir laden Sie herzlich ein.
"""

CSV = """Anrede,Titel,Vorname,Name,Firma,Straße,PLZ,Ort,Gruppen
Frau,Dr.,Anna,Müller,,"Hauptstraße 5",10115,Berlin,"Kunden, Presse"
Herr,,Hans,Schmidt,,Weg 1,80331,München,Kunden
Firma,,,,"Beispiel AG, Bonn",,53111,Bonn,Lieferanten
"""


def run(*args, check=True):
    r = subprocess.run([BUREAU, *args], capture_output=True)
    if check and r.returncode != 0:
        raise AssertionError(f"{args}: exit {r.returncode}: {r.stderr.decode(errors='replace')}")
    return r


class Serienbrief(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.dir.name, name)
        with open(self.path("vorlage.txt"), "w", encoding="utf-8") as f:
            f.write(TEMPLATE)
        run("convert", "--to-doc", "--utf8", self.path("vorlage.txt"), self.path("vorlage.doc"))
        with open(self.path("daten.csv"), "w", encoding="utf-8") as f:
            f.write(CSV)

    def tearDown(self):
        self.dir.cleanup()

    def pages(self, pdf):
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
        return int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))

    def page_text(self, pdf, page):
        return subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"],
                              capture_output=True, text=True, check=True).stdout

    def test_one_page_per_letter(self):
        pdf = self.path("briefe.pdf")
        run("serienbrief", self.path("vorlage.doc"), "--daten", self.path("daten.csv"), "--pdf", pdf)
        self.assertEqual(self.pages(pdf), 3)
        expected = [["Frau Dr. Anna Müller", "Hauptstraße 5", "10115 Berlin", "Sehr geehrte Frau Dr. Müller,"],
                    ["Herrn Hans Schmidt", "80331 München", "Sehr geehrter Herr Schmidt,"],
                    ["Beispiel AG, Bonn", "53111 Bonn", "Sehr geehrte Damen und Herren,"]]
        for page, lines in enumerate(expected, 1):
            text = [line.strip() for line in self.page_text(pdf, page).splitlines() if line.strip()]
            for line in lines:
                self.assertIn(line, text, f"page {page}")
            self.assertIn("wir laden Sie herzlich ein.", text)

    def test_a_group_chooses_the_letters(self):
        pdf = self.path("kunden.pdf")
        run("serienbrief", self.path("vorlage.doc"), "--daten", self.path("daten.csv"), "--gruppe", "kunden",
            "--pdf", pdf)
        self.assertEqual(self.pages(pdf), 2)
        self.assertIn("Sehr geehrter Herr Schmidt,", self.page_text(pdf, 2))

    def test_an_unknown_field_writes_nothing(self):
        with open(self.path("falsch.txt"), "w", encoding="utf-8") as f:
            f.write("Hallo\n«Vornam» «Name»\n")
        r = run("serienbrief", self.path("falsch.txt"), "--daten", self.path("daten.csv"),
                "--pdf", self.path("x.pdf"), check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("line 2, column 1: unknown field «Vornam»", r.stderr.decode())
        self.assertFalse(os.path.exists(self.path("x.pdf")))


if __name__ == "__main__":
    unittest.main()
