#!/usr/bin/python3
"""The address book's files read by independent parsers: CSV exported by
`bureau adressen --export` read back with Python's csv module, vCards with
vobject, field by field; a German spreadsheet's CSV (semicolons,
Windows-1252, a quoted line break) imported. Usage: interchange_test.py BUREAU"""

import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import vobject

BUREAU = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bureau"

FIELDS = ["Anrede", "Titel", "Vorname", "Name", "Firma", "Abteilung", "Straße", "PLZ", "Ort", "Land",
          "Telefon", "Mobil", "Fax", "E-Mail", "Geburtstag", "Gruppen", "Notiz"]

PEOPLE = [
    {"Anrede": "Frau", "Titel": "Dr.", "Vorname": "Jürgen-Änne", "Name": "Müller-Lüdenscheidt",
     "Firma": "Öl & Söhne; \"GmbH\"", "Abteilung": "Einkauf, Süd", "Straße": "Große Straße 5",
     "PLZ": "50667", "Ort": "Köln", "Land": "Deutschland", "Telefon": "+49 221 12345",
     "Mobil": "0171 55555", "Fax": "0221 12346", "E-Mail": "aenne@example.de",
     "Geburtstag": "29.02.1980", "Gruppen": "Kunden, Weihnachtskarte",
     "Notiz": "Zwei Zeilen:\nÄrger über Fußböden, \\ und ; " + "lang " * 30},
    {"Anrede": "Herr", "Titel": "", "Vorname": "Hans", "Name": "Schmidt", "Firma": "", "Abteilung": "",
     "Straße": "Am Ring 1", "PLZ": "10115", "Ort": "Berlin", "Land": "", "Telefon": "", "Mobil": "",
     "Fax": "", "E-Mail": "", "Geburtstag": "", "Gruppen": "", "Notiz": ""},
    {"Anrede": "Firma", "Titel": "", "Vorname": "", "Name": "", "Firma": "Bäckerei Kunz", "Abteilung": "",
     "Straße": "", "PLZ": "", "Ort": "München", "Land": "", "Telefon": "089 1", "Mobil": "", "Fax": "",
     "E-Mail": "info@kunz.example", "Geburtstag": "", "Gruppen": "Lieferanten", "Notiz": ""},
]


def run(*args, check=True):
    r = subprocess.run([BUREAU, *args], capture_output=True)
    if check and r.returncode != 0:
        raise AssertionError(f"{args}: exit {r.returncode}: {r.stderr.decode(errors='replace')}")
    return r


class Interchange(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bureau_addresses_")
        self.db = os.path.join(self.dir, "bureau.db")
        source = os.path.join(self.dir, "people.csv")
        with open(source, "w", encoding="utf-8", newline="") as f:
            w = csv.DictWriter(f, fieldnames=FIELDS, delimiter=",")
            w.writeheader()
            w.writerows(PEOPLE)
        run("adressen", "--db", self.db, "--import", source)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_csv_reads_back_field_by_field(self):
        for sep, option in ((";", []), (",", ["--komma"])):
            out = os.path.join(self.dir, "out.csv")
            run("adressen", "--db", self.db, "--export", out, *option)
            with open(out, encoding="utf-8-sig", newline="") as f:
                rows = list(csv.DictReader(f, delimiter=sep))
            self.assertEqual(list(rows[0].keys()), FIELDS)
            by_name = {r["Name"] or r["Firma"]: r for r in rows}
            self.assertEqual(len(rows), len(PEOPLE))
            for person in PEOPLE:
                self.assertEqual(by_name[person["Name"] or person["Firma"]], person)

    def test_vcards_read_back_field_by_field(self):
        for option in ([], ["--vcard4"]):
            out = os.path.join(self.dir, "out.vcf")
            run("adressen", "--db", self.db, "--export", out, *option)
            with open(out, encoding="utf-8", newline="") as f:
                text = f.read()
            for line in text.split("\r\n"):
                self.assertLessEqual(len(line.encode()), 75, line)
            cards = list(vobject.readComponents(text))
            self.assertEqual(len(cards), len(PEOPLE))
            by_fn = {c.fn.value: c for c in cards}
            p = PEOPLE[0]
            c = by_fn["Dr. Jürgen-Änne Müller-Lüdenscheidt"]
            self.assertEqual(c.n.value.family, p["Name"])
            self.assertEqual(c.n.value.given, p["Vorname"])
            self.assertEqual(c.n.value.prefix, p["Titel"])
            self.assertEqual(c.org.value, [p["Firma"], p["Abteilung"]])
            self.assertEqual(c.adr.value.street, p["Straße"])
            self.assertEqual(c.adr.value.city, p["Ort"])
            self.assertEqual(c.adr.value.code, p["PLZ"])
            self.assertEqual(c.adr.value.country, p["Land"])
            tels = {t.params["TYPE"][0].lower(): t.value for t in c.tel_list}
            self.assertEqual(tels, {"voice": p["Telefon"], "cell": p["Mobil"], "fax": p["Fax"]})
            self.assertEqual(c.email.value, p["E-Mail"])
            self.assertEqual(c.bday.value.replace("-", ""), "19800229")
            self.assertEqual(c.note.value, p["Notiz"])
            self.assertEqual(c.categories.value, ["Kunden", "Weihnachtskarte"])
            self.assertEqual(c.contents["x-anrede"][0].value, "Frau")
            self.assertEqual(by_fn["Bäckerei Kunz"].org.value, ["Bäckerei Kunz"])

    def test_export_of_a_group(self):
        out = os.path.join(self.dir, "kunden.csv")
        run("adressen", "--db", self.db, "--export", out, "--gruppe", "Lieferanten")
        with open(out, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.DictReader(f, delimiter=";"))
        self.assertEqual([r["Firma"] for r in rows], ["Bäckerei Kunz"])

    def test_a_german_spreadsheet_file_imports(self):
        sheet = os.path.join(self.dir, "tabelle.csv")
        with open(sheet, "w", encoding="cp1252", newline="") as f:
            w = csv.writer(f, delimiter=";", lineterminator="\r\n")
            w.writerow(["Anrede", "Nachname", "Vorname", "Straße", "PLZ", "Ort", "Geburtsdatum", "Kundennr.",
                        "Bemerkung"])
            w.writerow(["Herr", "Weiß", "Jörg", "Hauptstraße 7", "80331", "München", "03.10.1990", "17",
                        "Zeile eins\r\nZeile zwei: 5 €"])
            w.writerow(["Herr", "Schmidt", "Hans", "Am Ring 1", "10115", "Berlin", "", "18", ""])
        r = run("adressen", "--db", self.db, "--import", sheet)
        self.assertIn(b"1 address added, 1 duplicate left out", r.stdout)
        err = r.stderr.decode()
        self.assertIn("column 8 'Kundennr.' is not read", err)
        self.assertIn("line 4: left out, a duplicate of address 2", err)  # the quoted break counts
        out = run("adressen", "--db", self.db, "--list", "--suche", "weiss").stdout.decode()
        self.assertRegex(out, r"^\d+\tWeiß, Jörg\t80331 München\t\n$")
        vcf = os.path.join(self.dir, "weiss.vcf")
        run("adressen", "--db", self.db, "--export", vcf, "--suche", "Weiß")
        with open(vcf, encoding="utf-8") as f:
            card = vobject.readOne(f.read())
        self.assertEqual(card.note.value, "Zeile eins\nZeile zwei: 5 €")

    def test_bad_input_names_the_place_and_keeps_the_data(self):
        bad = os.path.join(self.dir, "kaputt.csv")
        with open(bad, "wb") as f:
            f.write("Name;Ort\nMüller;Köln\n".encode() + b"Wei\xdf;M\xfcnchen\n")
        r = run("adressen", "--db", self.db, "--import", bad, check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("kaputt.csv, line 3: byte 0xDF is not UTF-8", r.stderr.decode())
        card = os.path.join(self.dir, "kaputt.vcf")
        with open(card, "w") as f:
            f.write("BEGIN:VCARD\nVERSION:3.0\nN:Neu;;;;\nkaputt\nEND:VCARD\n")
        r = run("adressen", "--db", self.db, "--import", card, check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("kaputt.vcf, line 4: no ':' in the line", r.stderr.decode())
        listed = run("adressen", "--db", self.db, "--list").stdout.decode().splitlines()
        self.assertEqual(len(listed), len(PEOPLE))
        with open(os.path.join(self.dir, "damaged.db"), "wb") as f:
            f.write(b"SQLite format 3\x00" + b"\xff" * 4000)
        r = run("adressen", "--db", os.path.join(self.dir, "damaged.db"), "--list", check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("bureau adressen: ", r.stderr.decode())


if __name__ == "__main__":
    unittest.main()
