#!/usr/bin/python3
"""PDF and HTML from `bureau convert` and `bureau print`, read back with real
tools: poppler's pdftotext, pdfinfo, pdffonts and pdftoppm, and an HTML5
parser. Usage: pdf_html_test.py BUREAU"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import html5lib

BUREAU = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bureau"


def run(*args, env=None, check=True, stdin=None):
    full_env = dict(os.environ, **(env or {}))
    r = subprocess.run([BUREAU, *args], capture_output=True, env=full_env, stdin=stdin)
    if check and r.returncode != 0:
        raise AssertionError(f"{args}: exit {r.returncode}: {r.stderr.decode(errors='replace')}")
    return r


def records(doc):
    """The line records of a document file: [runs, cells, display, gaps,
    alignment, b5, b6, b7, text, [(length, attribute), ...]]."""
    out, p = [], 44
    while p < len(doc):
        runs, cells = doc[p], doc[p + 1]
        text = doc[p + 8:p + 8 + cells]
        pairs = doc[p + 8 + cells:p + 8 + cells + 2 * runs]
        out.append([doc[p:p + 8], text, [(pairs[i], pairs[i + 1]) for i in range(0, len(pairs), 2)]])
        p += 8 + cells + 2 * runs
    return doc[:44], out


def write_records(header, lines):
    body = bytearray(header)
    for head, text, runs in lines:
        head = bytearray(head)
        head[0] = len(runs)
        body += head + text + bytes(b for run in runs for b in run)
    return bytes(body)


def printed_lines(doc_path):
    """The document's lines as its printer stream prints them (no codes, no
    margins), in UTF-8, trailing blanks dropped."""
    codes = os.path.join(os.path.dirname(doc_path), "empty.codes")
    open(codes, "w").close()
    r = run("print", doc_path, "--codes", codes)
    lines = r.stdout.decode("cp437").split("\r\n")
    assert lines[-1] == ""
    return [line.rstrip(" ") for line in lines[:-1]]


def squeezed(lines):
    return [" ".join(line.split()) for line in lines if line.strip()]


class PagesFromDocuments(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="bureau_pages_")
        # A letter of 150 lines: umlauts, a right-aligned date, a justified
        # paragraph, and characters HTML must escape.
        text = ["Müller & Söhne GmbH", "Hauptstraße 12 <Hof>", ""]
        for k in range(1, 148):
            text.append(f"Zeile {k}: Grüße aus Köln, Maß und Übermaß {'ä' * (k % 7)}")
        cls.text = os.path.join(cls.dir, "brief.txt")
        with open(cls.text, "w", encoding="utf-8") as f:
            f.write("\n".join(text) + "\n")
        cls.doc = os.path.join(cls.dir, "brief.doc")
        run("convert", "--to-doc", "--utf8", "--width", "64", cls.text, cls.doc)
        cls.env = {"SOURCE_DATE_EPOCH": "1700000000"}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def pdftotext(self, pdf, *pages):
        args = ["pdftotext", "-layout", "-enc", "UTF-8"]
        if pages:
            args += ["-f", str(pages[0]), "-l", str(pages[-1])]
        return subprocess.run(args + [pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8")

    def pdfinfo(self, pdf):
        out = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True).stdout.decode("utf-8")
        return dict(line.split(":", 1) for line in out.splitlines() if ":" in line)

    def test_pdf_text_pages_fonts_and_information(self):
        pdf = self.path("brief.pdf")
        run("convert", "--to-pdf", self.doc, pdf, env=self.env)
        expected = squeezed(printed_lines(self.doc))
        got = squeezed(self.pdftotext(pdf).replace("\f", "\n").splitlines())
        self.assertEqual(got, expected)
        info = self.pdfinfo(pdf)
        # 150 lines (and the empty last one) at 62 text rows a page of A4.
        self.assertEqual(int(info["Pages"]), 3)
        self.assertEqual(info["Title"].strip(), "brief")
        self.assertIn("2023", info["CreationDate"])
        self.assertIn("595.276 x 841.89", info["Page size"])
        fonts = subprocess.run(["pdffonts", pdf], capture_output=True, check=True).stdout.decode()
        self.assertRegex(fonts, r"DejaVuSansMono\s+TrueType\s+\S+\s+yes")

        # The same again: the same bytes.
        again = self.path("again.pdf")
        run("convert", "--to-pdf", self.doc, again, env=self.env)
        with open(pdf, "rb") as a, open(again, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_page_layout_options_and_letter_paper(self):
        pdf = self.path("layout.pdf")
        run("print", self.doc, "--pdf", "--paper", "letter", "--page-length", "30", "--top-margin", "2",
            "--bottom-margin", "2", "--title", "Rundschreiben", "--lines", "3-80", "-o", pdf, env=self.env)
        info = self.pdfinfo(pdf)
        self.assertEqual(int(info["Pages"]), 3)  # 78 lines at 26 a page
        self.assertEqual(info["Title"].strip(), "Rundschreiben")
        self.assertIn("612 x 792", info["Page size"])
        # Page 2 starts with the line the printer stream starts its page 2 with.
        page2 = squeezed(self.pdftotext(pdf, 2).splitlines())
        self.assertEqual(page2[0], squeezed(printed_lines(self.doc)[2 + 26:])[0])

    def test_attributes_leave_ink_where_they_should(self):
        header, lines = records(open(self.doc, "rb").read())
        # Line 4 "Zeile 1: ..." plain, 5 bold, 6 underlined, the same words.
        word = b"Zeile"
        for k, attr in ((3, 0), (4, 1), (5, 2)):
            head, _, _ = lines[k]
            text = word + b"\r"
            head = bytearray(head)
            head[1] = head[2] = len(text)
            head[3] = 0
            lines[k] = [bytes(head), text, [(len(word), attr), (1, 0)]]
        doc = self.path("ink.doc")
        with open(doc, "wb") as f:
            f.write(write_records(header, lines))
        pdf = self.path("ink.pdf")
        run("convert", "--to-pdf", "--top-margin", "0", "--left-margin", "0", doc, pdf, env=self.env)
        dpi = 144
        subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", "1", "-l", "1", pdf, self.path("ink")],
                       check=True)
        width, height, pixels = read_pgm(self.path("ink-1.pgm"))
        row = 841.89 / 70 * dpi / 72  # one of the 70 rows of A4, in pixels
        columns = int(len(word) * 0.61 * 10 * dpi / 72) + 2

        def ink(line, top=0.0, bottom=1.0):
            y0, y1 = int((line + top) * row), int((line + bottom) * row)
            return sum(255 - pixels[y * width + x] for y in range(y0, y1) for x in range(columns))

        plain, bold, under = ink(3), ink(4), ink(5)
        self.assertGreater(plain, 0)
        self.assertGreater(bold, plain * 1.2)
        # Below the baseline (about 85 % down the row) the plain word has no
        # ink; the underlined one has its line there.
        self.assertLess(ink(3, 0.88, 1.0), plain * 0.02)
        self.assertGreater(ink(5, 0.88, 1.0), plain * 0.05)

    def test_html_parses_and_its_text_is_the_documents(self):
        page = self.path("brief.html")
        run("convert", "--to-html", self.doc, page)
        with open(page, "rb") as f:
            tree = html5lib.parse(f.read(), namespaceHTMLElements=False)
        self.assertEqual(tree.find("head/title").text, "brief")
        pres = tree.findall(".//pre")
        self.assertEqual(len(pres), 1)
        text = "".join(pres[0].itertext())
        expected = printed_lines(self.doc)
        while expected and not expected[-1]:
            expected.pop()
        self.assertEqual([line.rstrip(" ") for line in text.split("\n")[:-1]], expected)

        # Page breaks where the printer stream makes them.
        run("convert", "--to-html", "--page-length", "50", self.doc, page)
        with open(page, "rb") as f:
            tree = html5lib.parse(f.read(), namespaceHTMLElements=False)
        self.assertEqual(len(tree.findall(".//pre")), 3)

    def test_bad_input_and_outputs_that_fail(self):
        old = self.path("old.pdf")
        with open(old, "wb") as f:
            f.write(b"the old file")
        damaged = self.path("damaged.doc")
        with open(damaged, "wb") as f:
            f.write(open(self.doc, "rb").read()[:44] + b"\x05\xff\xff")
        cases = [
            (("convert", "--to-pdf", damaged, old), "damaged.doc"),
            (("convert", "--to-pdf", self.doc, "/dev/full"), "No space left on device"),
            (("convert", "--to-html", self.doc, "/dev/full"), "No space left on device"),
            (("convert", "--to-pdf", self.doc, self.path("none/x.pdf")), "No such file or directory"),
            (("convert", "--to-pdf", self.path("missing.doc"), old), "missing.doc"),
        ]
        for args, reason in cases:
            r = run(*args, check=False)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(reason, r.stderr.decode(), args)
        with open(old, "rb") as f:
            self.assertEqual(f.read(), b"the old file")
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith("old")), ["old.pdf"])

    def test_a_folder_of_documents_goes_on_past_a_bad_one(self):
        out = self.path("out")
        os.mkdir(out)
        second = self.path("zweiter.doc")
        shutil.copy(self.doc, second)
        bad = self.path("kaputt.doc")
        with open(bad, "wb") as f:
            f.write(b"no document")
        r = run("convert", "--to-pdf", "-d", out, self.doc, bad, second, check=False, env=self.env)
        self.assertEqual(r.returncode, 1)
        self.assertIn("kaputt.doc", r.stderr.decode())
        self.assertIn("1 of 3 documents failed", r.stderr.decode())
        self.assertEqual(sorted(os.listdir(out)), ["brief.pdf", "zweiter.pdf"])
        r = run("convert", "--to-html", "-d", out, self.doc, second)
        self.assertEqual(sorted(os.listdir(out)), ["brief.html", "brief.pdf", "zweiter.html", "zweiter.pdf"])

    def test_pdf_to_standard_output(self):
        r = run("convert", "--to-pdf", self.doc, "-", env=self.env)
        self.assertTrue(r.stdout.startswith(b"%PDF-"))
        with open(self.path("brief.pdf"), "wb") as f:
            f.write(r.stdout)
        self.assertEqual(int(self.pdfinfo(self.path("brief.pdf"))["Pages"]), 3)


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    assert parts[0] == b"P5"
    width, height = int(parts[1]), int(parts[2])
    return width, height, data[pos + 1:pos + 1 + width * height]


if __name__ == "__main__":
    unittest.main()
