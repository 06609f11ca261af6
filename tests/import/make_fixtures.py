#!/usr/bin/env python3
"""Writes question files as other programs write them, for the import tests.

Spreadsheets: Python's csv module with its "excel" and "excel-tab" dialects
(what Excel and LibreOffice write), in UTF-8, UTF-8 with a byte order mark,
UTF-16 with a byte order mark and Windows-1252. Anki deck packages: a zip of
an SQLite collection laid out as Anki's published schema 11, with media.

Usage: make_fixtures.py OUTDIR [NOTES]   (NOTES: also write big.apkg with that
many notes)
"""

import csv
import io
import json
import os
import sqlite3
import sys
import tempfile
import zipfile

CARDS = [
    ("What does TCP stand for?", "Transmission Control Protocol"),
    ("Name the port of HTTPS.", "443"),
    ('Which quote is "this"?', 'A double quote, "like so"'),
    ("A question\nover two lines", "An answer, with a comma"),
    ("Café – “curly” quotes", "Ünïcödé ok"),
]


def write_csv(path, rows, encoding, dialect="excel", **kwargs):
    with open(path, "w", encoding=encoding, newline="") as f:
        writer = csv.writer(f, dialect=dialect, **kwargs)
        writer.writerows(rows)


def spreadsheets(out):
    header = [("Question", "Answer")]
    write_csv(os.path.join(out, "header-utf8.csv"), header + CARDS, "utf-8")
    write_csv(os.path.join(out, "bom-utf8.csv"), header + CARDS, "utf-8-sig")
    write_csv(os.path.join(out, "noheader-cp1252.csv"), CARDS, "cp1252")
    # Excel's "Unicode text": UTF-16 with a byte order mark, tab-separated.
    write_csv(os.path.join(out, "unicode-text.txt"), header + CARDS, "utf-16", dialect="excel-tab")
    write_csv(os.path.join(out, "cards.tsv"), CARDS, "utf-8", dialect="excel-tab")
    # A spreadsheet in a language with a decimal comma separates with ';'.
    write_csv(os.path.join(out, "semicolon.csv"), header + CARDS, "utf-8", delimiter=";")
    # Columns chosen by the user: an ID, a topic, then answer before question.
    write_csv(os.path.join(out, "columns.csv"),
              [("ID", "Topic", "Answer", "Question")] +
              [(str(i + 1), "net", a, q) for i, (q, a) in enumerate(CARDS)], "utf-8")
    # Faults, each on a known line (a quoted field spans lines 3-4).
    write_csv(os.path.join(out, "empty-question.csv"),
              header + [CARDS[3], ("", "an answer"), CARDS[0]], "utf-8")
    write_csv(os.path.join(out, "missing-answer.csv"),
              header + [CARDS[0], CARDS[1], ("lonely question",)], "utf-8")
    write_csv(os.path.join(out, "duplicate-id.csv"),
              [("ID", "Question", "Answer"), ("1", "q1", "a1"), ("2", "q2", "a2"), ("1", "q3", "a3")], "utf-8")


def collection(path, notes, legacy_models=True):
    """An Anki collection (schema 11) holding the given notes (lists of fields)."""
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
            scm integer not null, ver integer not null, dty integer not null, usn integer not null,
            ls integer not null, conf text not null, models text not null, decks text not null,
            dconf text not null, tags text not null);
        CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
            mod integer not null, usn integer not null, tags text not null, flds text not null,
            sfld integer not null, csum integer not null, flags integer not null, data text not null);
        CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
            ord integer not null, mod integer not null, usn integer not null, type integer not null,
            queue integer not null, due integer not null, ivl integer not null, factor integer not null,
            reps integer not null, lapses integer not null, left integer not null, odue integer not null,
            odid integer not null, flags integer not null, data text not null);
        CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
            ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null,
            time integer not null, type integer not null);
        CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
    """)
    mid = 1342697561419
    models = {str(mid): {"id": mid, "name": "Basic", "type": 0,
                         "flds": [{"name": "Front", "ord": 0}, {"name": "Back", "ord": 1}],
                         "tmpls": [{"name": "Card 1", "qfmt": "{{Front}}", "afmt": "{{Back}}", "ord": 0}]}}
    db.execute("INSERT INTO col VALUES (1, 1332961200, 1398130163295, 1398130163168, 11, 0, 0, 0, ?, ?, ?, ?, ?)",
               ("{}", json.dumps(models) if legacy_models else "{}", "{}", "{}", "{}"))
    base = 1398130000000
    rows = []
    for i, fields in enumerate(notes):
        rows.append((base + i, "guid%d" % i, mid, 0, -1, "", "\x1f".join(fields), fields[0], 0, 0, ""))
    db.executemany("INSERT INTO notes VALUES (?,?,?,?,?,?,?,?,?,?,?)", rows)
    db.commit()
    db.close()


def package(path, entries):
    """A deck package: a zip of the given (name, bytes) entries."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def collection_bytes(notes, **kwargs):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "c.anki2")
        collection(path, notes, **kwargs)
        with open(path, "rb") as f:
            return f.read()


def decks(out):
    notes = [
        ["What does <b>DNS</b> do?", "Resolves names<br>to addresses"],
        ["Which port does SSH use?", "22 [sound:port22.mp3]"],
        ["Tom &amp; Jerry &lt;3", "<div>first</div><div>second</div>"],
        ["Pictured: <img src=\"router.png\">a router", "Layer&nbsp;3"],
    ]
    media = {"0": "port22.mp3", "1": "router.png"}
    legacy = collection_bytes(notes)
    package(os.path.join(out, "legacy.apkg"),
            [("collection.anki2", legacy), ("media", json.dumps(media)), ("0", b"ID3fake"), ("1", b"\x89PNGfake")])
    # Newer Anki writes collection.anki21 beside an old-format placeholder.
    placeholder = collection_bytes([["Please update to the latest Anki version.", ""]])
    package(os.path.join(out, "modern.apkg"),
            [("collection.anki2", placeholder), ("collection.anki21", legacy), ("media", "{}")])
    package(os.path.join(out, "newest.apkg"),
            [("collection.anki2", placeholder), ("collection.anki21b", b"\x28\xb5\x2f\xfd compressed"), ("media", b"")])
    package(os.path.join(out, "no-collection.apkg"), [("media", "{}")])
    package(os.path.join(out, "not-sqlite.apkg"), [("collection.anki2", b"this is no database" * 100)])
    package(os.path.join(out, "empty-answer.apkg"),
            [("collection.anki2", collection_bytes([["q1", "a1"], ["q2", " <br> "]]))])
    # A hostile collection whose "notes" is a view that never ends.
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "v.anki2")
        db = sqlite3.connect(path)
        db.executescript("""CREATE VIEW notes AS WITH RECURSIVE n(id, mid, flds) AS
            (SELECT 1, 1, 'q' || char(31) || 'a' UNION ALL SELECT id + 1, mid, flds FROM n) SELECT * FROM n;""")
        db.close()
        with open(path, "rb") as f:
            package(os.path.join(out, "view.apkg"), [("collection.anki2", f.read())])
    with open(os.path.join(out, "legacy.apkg"), "rb") as f:
        whole = f.read()
    with open(os.path.join(out, "truncated.apkg"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    # Anki's plain-text note export with its header lines.
    with open(os.path.join(out, "anki-notes.txt"), "w", encoding="utf-8", newline="") as f:
        f.write("#separator:tab\n#html:true\n#guid column:1\n#tags column:4\n")
        writer = csv.writer(f, dialect="excel-tab")
        writer.writerow(["g1", "What does <b>DNS</b> do?", "Resolves names<br>to addresses", "net"])
        writer.writerow(["g2", "A field\nwith a line break", "22", "net ssh"])
        writer.writerow(["g1", "again", "duplicate guid", ""])


def big(out, count):
    notes = [["Question number %d: what is %d + %d?" % (i + 1, i, i), "<b>%d</b>" % (2 * i)] for i in range(count)]
    package(os.path.join(out, "big.apkg"), [("collection.anki2", collection_bytes(notes)), ("media", "{}")])
    write_csv(os.path.join(out, "big.csv"), [("Question", "Answer")] + [tuple(n) for n in notes], "utf-8")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    spreadsheets(out)
    decks(out)
    if len(sys.argv) > 2:
        big(out, int(sys.argv[2]))


if __name__ == "__main__":
    main()
