#!/usr/bin/env python3
"""Builds the app's built-in region table (src/core/regions/data/regions.json).

Input: the official list of Algerian communes (58-wilaya division), one record per commune
with its daira and wilaya, in the official order. Output: one JSON document with the arrays
"wilayas", "dairas" and "baladiyas". The output is committed; the build only reads it.

Cleaning applied to the source:
  * every label is trimmed and runs of spaces are collapsed to one ("Beni  Bouattab");
  * wilaya French labels come from WILAYA_FR below, not from the source spellings;
  * daira and commune French labels are the source's Latin names as given (some are
    truncated in the source, e.g. "Zmalet El Emir Abdelkade"; they are kept, since farms
    already store these labels and the server uses the same list).

Daira order within a wilaya: French collation, as a French collator (ICU root rules) orders
these labels. Letters compare first without regard to accents or case; spaces and
punctuation are significant and sort before every letter and digit (space < hyphen <
apostrophe), so "Tizi Ouzou" < "Tizi Rached" < "Tizi-Ghenif" and "M'sila" < "Magra".
Remaining ties are broken by accents, then by case (lower case first), then by code point.

The script checks the result against the known content of the division (counts per wilaya,
sample rows, invariants) and exits with status 1, listing every mismatch, when the data does
not match; nothing is written in that case.

Usage: scripts/gen-regions.py [--source FILE] [--output FILE] [--check]
  --check  compare the freshly built table with the output file instead of writing it.
"""

import argparse
import collections
import json
import pathlib
import sys
import unicodedata

REPO = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_SOURCE = REPO.parent / "shared" / "data" / "algeria_cities.json"
DEFAULT_OUTPUT = REPO / "src" / "core" / "regions" / "data" / "regions.json"

WILAYA_FR = {
    "01": "Adrar", "02": "Chlef", "03": "Laghouat", "04": "Oum El Bouaghi", "05": "Batna",
    "06": "Béjaïa", "07": "Biskra", "08": "Béchar", "09": "Blida", "10": "Bouira",
    "11": "Tamanrasset", "12": "Tébessa", "13": "Tlemcen", "14": "Tiaret", "15": "Tizi Ouzou",
    "16": "Alger", "17": "Djelfa", "18": "Jijel", "19": "Sétif", "20": "Saïda",
    "21": "Skikda", "22": "Sidi Bel Abbès", "23": "Annaba", "24": "Guelma",
    "25": "Constantine", "26": "Médéa", "27": "Mostaganem", "28": "M'Sila", "29": "Mascara",
    "30": "Ouargla", "31": "Oran", "32": "El Bayadh", "33": "Illizi",
    "34": "Bordj Bou Arreridj", "35": "Boumerdès", "36": "El Tarf", "37": "Tindouf",
    "38": "Tissemsilt", "39": "El Oued", "40": "Khenchela", "41": "Souk Ahras", "42": "Tipaza",
    "43": "Mila", "44": "Aïn Defla", "45": "Naâma", "46": "Aïn Témouchent", "47": "Ghardaïa",
    "48": "Relizane", "49": "Timimoun", "50": "Bordj Badji Mokhtar", "51": "Ouled Djellal",
    "52": "Béni Abbès", "53": "In Salah", "54": "In Guezzam", "55": "Touggourt",
    "56": "Djanet", "57": "El Meghaier", "58": "El Menia",
}

# The only wilayas whose English name differs from the French one.
WILAYA_EN = {
    "06": "Bejaia", "08": "Bechar", "12": "Tebessa", "16": "Algiers", "19": "Setif",
    "20": "Saida", "22": "Sidi Bel Abbes", "26": "Medea", "28": "Msila", "35": "Boumerdes",
    "44": "Ain Defla", "45": "Naama", "46": "Ain Temouchent", "47": "Ghardaia",
    "52": "Beni Abbes",
}

# Daira and commune counts per wilaya of the official division.
COUNTS = {
    "01": (6, 16), "02": (13, 35), "03": (10, 24), "04": (12, 29), "05": (21, 61),
    "06": (19, 52), "07": (10, 27), "08": (7, 12), "09": (10, 25), "10": (12, 45),
    "11": (3, 5), "12": (12, 28), "13": (20, 53), "14": (14, 42), "15": (21, 67),
    "16": (13, 57), "17": (12, 36), "18": (11, 28), "19": (20, 60), "20": (6, 16),
    "21": (13, 38), "22": (15, 52), "23": (6, 12), "24": (10, 34), "25": (6, 12),
    "26": (19, 64), "27": (10, 32), "28": (15, 47), "29": (16, 47), "30": (5, 8),
    "31": (9, 26), "32": (8, 22), "33": (2, 4), "34": (10, 34), "35": (9, 32),
    "36": (7, 24), "37": (1, 2), "38": (8, 22), "39": (10, 22), "40": (8, 21),
    "41": (10, 26), "42": (10, 28), "43": (13, 32), "44": (14, 36), "45": (7, 12),
    "46": (8, 28), "47": (8, 10), "48": (13, 38), "49": (4, 10), "50": (1, 2),
    "51": (2, 6), "52": (5, 9), "53": (2, 3), "54": (2, 2), "55": (5, 13), "56": (1, 2),
    "57": (2, 8), "58": (2, 3),
}

# Punctuation ranks below every letter and digit, in this order.
PUNCT_RANK = {" ": 1, "-": 2, "'": 3, "\u2019": 3}


def clean(text):
    return " ".join(str(text).split())


def collation_key(label):
    """Sort key giving French collation order for the labels of this table."""
    decomposed = unicodedata.normalize("NFD", label)
    primary, accents, cases = [], [], []
    for ch in decomposed:
        if unicodedata.combining(ch):
            # The mark belongs to the previous base character.
            if accents:
                accents[-1] += ch
            continue
        if ch.isalpha():
            primary.append((2, ch.casefold()))
        elif ch.isdigit():
            primary.append((1, ch))
        else:
            primary.append((0, PUNCT_RANK.get(ch, 4), ch))
        accents.append("")
        cases.append(0 if ch == ch.lower() else 1)
    return (primary, accents, cases, label)


def region_of(wilaya_id):
    return (int(wilaya_id) - 1) // 12 + 1


def build(source_rows):
    """Returns (table, notes): the three arrays and what was changed while cleaning."""
    notes = collections.Counter()
    wilaya_ar = {}
    source_fr = {}
    dairas = collections.OrderedDict()  # (wilayaId, labelFr) -> labelAr, first-seen order
    communes_by_wilaya = collections.OrderedDict()

    for index, row in enumerate(source_rows):
        wid = clean(row["wilaya_code"]).zfill(2)
        if wid not in WILAYA_FR:
            raise SystemExit(f"gen-regions: source row {index + 1}: unknown wilaya code {wid!r}")
        war = clean(row["wilaya_name"])
        if wilaya_ar.setdefault(wid, war) != war:
            raise SystemExit(f"gen-regions: wilaya {wid} has two Arabic names: {wilaya_ar[wid]!r}, {war!r}")
        source_fr.setdefault(wid, clean(row["wilaya_name_ascii"]))
        for field in ("wilaya_name", "daira_name", "daira_name_ascii", "commune_name", "commune_name_ascii"):
            if row[field] != clean(row[field]):
                notes[f"{field} {row[field]!r} cleaned to {clean(row[field])!r}"] += 1
        dfr = clean(row["daira_name_ascii"])
        dar = clean(row["daira_name"])
        key = (wid, dfr)
        if dairas.setdefault(key, dar) != dar:
            raise SystemExit(f"gen-regions: daira {wid}-{dfr} has two Arabic names: {dairas[key]!r}, {dar!r}")
        communes_by_wilaya.setdefault(wid, []).append(
            (dfr, clean(row["commune_name_ascii"]), clean(row["commune_name"])))

    for wid, label in sorted(source_fr.items()):
        if label != WILAYA_FR[wid]:
            notes[f"wilaya {wid}: source label {label!r} replaced by {WILAYA_FR[wid]!r}"] += 1

    wilayas = []
    for wid in sorted(WILAYA_FR):
        fr = WILAYA_FR[wid]
        wilayas.append({
            "id": wid,
            "labelAr": wilaya_ar.get(wid, ""),
            "labelFr": fr,
            "labelEn": WILAYA_EN.get(wid, fr),
            "regionId": region_of(wid),
        })

    daira_rows = []
    for wid in sorted(WILAYA_FR):
        labels = sorted((fr for (w, fr) in dairas if w == wid), key=collation_key)
        for fr in labels:
            daira_rows.append({
                "id": f"{wid}-{fr}",
                "wilayaId": wid,
                "labelEn": fr,
                "labelFr": fr,
                "labelAr": dairas[(wid, fr)],
            })

    commune_rows = []
    for wid in sorted(WILAYA_FR):
        for dfr, fr, ar in communes_by_wilaya.get(wid, []):
            position = len(commune_rows) + 1
            commune_rows.append({
                "id": f"{position:03d}",
                "wilayaId": wid,
                "dairaId": f"{wid}-{dfr}",
                "labelEn": fr,
                "labelFr": fr,
                "labelAr": ar,
            })

    texts = [text if n == 1 else f"{text} ({n} rows)" for text, n in notes.items()]
    return {"wilayas": wilayas, "dairas": daira_rows, "baladiyas": commune_rows}, texts


def verify(table):
    """Every mismatch between the table and the known division, as a list of texts."""
    problems = []

    def expect(condition, text):
        if not condition:
            problems.append(text)

    wilayas, dairas, communes = table["wilayas"], table["dairas"], table["baladiyas"]
    expect(len(wilayas) == 58, f"{len(wilayas)} wilayas, expected 58")
    expect(len(dairas) == 548, f"{len(dairas)} dairas, expected 548")
    expect(len(communes) == 1541, f"{len(communes)} communes, expected 1541")

    wilaya_by_id = {w["id"]: w for w in wilayas}
    daira_by_id = {d["id"]: d for d in dairas}
    expect(len(daira_by_id) == len(dairas), "daira ids are not unique")
    expect([w["id"] for w in wilayas] == sorted(WILAYA_FR), "wilayas are not 01..58 in order")

    for w in wilayas:
        expect(w["regionId"] == region_of(w["id"]), f"wilaya {w['id']}: regionId {w['regionId']}")
        expect(bool(w["labelAr"]), f"wilaya {w['id']}: empty Arabic label")
    expect(sorted(w["id"] for w in wilayas if w["labelEn"] != w["labelFr"]) == sorted(WILAYA_EN),
           "labelEn differs from labelFr for other wilayas than the 15 known ones")

    daira_count = collections.Counter(d["wilayaId"] for d in dairas)
    commune_count = collections.Counter(c["wilayaId"] for c in communes)
    for wid, (nd, nc) in COUNTS.items():
        got = (daira_count.get(wid, 0), commune_count.get(wid, 0))
        expect(got == (nd, nc), f"wilaya {wid}: {got[0]} dairas / {got[1]} communes, expected {nd}/{nc}")

    # Grouping and order.
    order = {wid: i for i, wid in enumerate(sorted(WILAYA_FR))}
    expect([order[d["wilayaId"]] for d in dairas] == sorted(order[d["wilayaId"]] for d in dairas),
           "dairas are not grouped in wilaya order")
    expect([order[c["wilayaId"]] for c in communes] == sorted(order[c["wilayaId"]] for c in communes),
           "communes are not grouped in wilaya order")
    for wid in WILAYA_FR:
        labels = [d["labelFr"] for d in dairas if d["wilayaId"] == wid]
        expect(labels == sorted(labels, key=collation_key), f"dairas of wilaya {wid} are not in French order")

    # References, non-empty parents, labels.
    communes_per_daira = collections.Counter(c["dairaId"] for c in communes)
    for d in dairas:
        expect(d["wilayaId"] in wilaya_by_id, f"daira {d['id']}: unknown wilaya")
        expect(d["id"] == f"{d['wilayaId']}-{d['labelEn']}", f"daira {d['id']}: id not built from its English label")
        expect(d["labelEn"] == d["labelFr"], f"daira {d['id']}: labelEn differs from labelFr")
        expect(communes_per_daira[d["id"]] > 0, f"daira {d['id']}: no commune")
        expect(bool(d["labelAr"]), f"daira {d['id']}: empty Arabic label")
    for w in wilayas:
        expect(daira_count[w["id"]] > 0, f"wilaya {w['id']}: no daira")
    for position, c in enumerate(communes, start=1):
        expect(c["id"] == f"{position:03d}", f"commune {c['id']}: expected id {position:03d}")
        parent = daira_by_id.get(c["dairaId"])
        expect(parent is not None, f"commune {c['id']}: unknown daira {c['dairaId']!r}")
        if parent is not None:
            expect(c["wilayaId"] == parent["wilayaId"], f"commune {c['id']}: wilaya differs from its daira's")
        expect(bool(c["labelFr"]) and bool(c["labelAr"]), f"commune {c['id']}: empty label")

    # Case-insensitive uniqueness within each scope.
    def unique(rows, scope, what):
        seen = collections.Counter((scope(r), r["labelFr"].casefold()) for r in rows)
        for (parent, label), n in seen.items():
            expect(n == 1, f"{what} label {label!r} occurs {n} times in {parent!r}")
    unique(wilayas, lambda r: "the country", "wilaya")
    unique(dairas, lambda r: r["wilayaId"], "daira")
    unique(communes, lambda r: r["dairaId"], "commune")

    mansourah = sorted(d["wilayaId"] for d in dairas if d["labelFr"] == "Mansourah")
    expect(mansourah == ["13", "34", "47", "58"], f"daira Mansourah found in {mansourah}")
    places = collections.defaultdict(set)
    for c in communes:
        places[c["labelFr"].casefold()].add(c["dairaId"])
    shared = sum(1 for s in places.values() if len(s) > 1)
    expect(shared == 38, f"{shared} commune names occur in more than one place, expected 38")
    longest = max(len(r["labelFr"]) for r in wilayas + dairas + communes)
    expect(longest == 25, f"longest French label has {longest} characters, expected 25")

    # Sample rows.
    alger = wilaya_by_id.get("16", {})
    expect(alger == {"id": "16", "labelAr": "الجزائر", "labelFr": "Alger", "labelEn": "Algiers", "regionId": 2},
           f"wilaya 16 is {alger}")
    expect([d["id"] for d in dairas if d["wilayaId"] == "01"]
           == ["01-Adrar", "01-Aoulef", "01-Fenoughil", "01-Reggane", "01-Tsabit", "01-Zaouiat Kounta"],
           "dairas of wilaya 01 differ")
    algiers = [d["id"] for d in dairas if d["wilayaId"] == "16"]
    expect(algiers[:1] == ["16-Bab El Oued"] and algiers[-1:] == ["16-Zeralda"],
           f"dairas of wilaya 16 run from {algiers[:1]} to {algiers[-1:]}")
    for wid, only in (("37", "37-Tindouf"), ("50", "50-Bordj Badji Mokhtar"), ("56", "56-Djanet")):
        expect([d["id"] for d in dairas if d["wilayaId"] == wid] == [only], f"wilaya {wid} is not only {only}")
    expect([(c["id"], c["labelFr"]) for c in communes if c["dairaId"] == "16-Bab El Oued"]
           == [("559", "Bologhine Ibnou Ziri"), ("560", "Casbah"), ("561", "Oued Koriche"),
               ("562", "Rais Hamidou"), ("578", "Bab El Oued")],
           "communes of daira 16-Bab El Oued differ")
    expect([(c["id"], c["labelFr"]) for c in communes if c["dairaId"] == "37-Tindouf"]
           == [("1207", "Tindouf"), ("1208", "Oum El Assel")], "communes of daira 37-Tindouf differ")
    if communes:
        first, last = communes[0], communes[-1]
        expect((first["id"], first["labelFr"], first["wilayaId"], first["dairaId"])
               == ("001", "Timekten", "01", "01-Aoulef"), f"first commune is {first}")
        expect((last["id"], last["labelFr"], last["wilayaId"], last["dairaId"])
               == ("1541", "Hassi Fehal", "58", "58-Mansourah"), f"last commune is {last}")
    return problems


def render(table):
    """One row per line, so that a change of the data reads as a short diff."""
    parts = ["{"]
    names = ["wilayas", "dairas", "baladiyas"]
    for n, name in enumerate(names):
        parts.append(f'  "{name}": [')
        rows = table[name]
        for i, row in enumerate(rows):
            comma = "," if i + 1 < len(rows) else ""
            parts.append("    " + json.dumps(row, ensure_ascii=False) + comma)
        parts.append("  ]" + ("," if n + 1 < len(names) else ""))
    parts.append("}")
    return "\n".join(parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=pathlib.Path, default=DEFAULT_SOURCE)
    parser.add_argument("--output", type=pathlib.Path, default=DEFAULT_OUTPUT)
    parser.add_argument("--check", action="store_true", help="compare with the output file, write nothing")
    parser.add_argument("--verbose", action="store_true", help="list every cleaning step")
    args = parser.parse_args()

    try:
        source_rows = json.loads(args.source.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        print(f"gen-regions: cannot read {args.source}: {error}", file=sys.stderr)
        return 1
    table, notes = build(source_rows)
    problems = verify(table)
    if problems:
        print(f"gen-regions: the region data does not match ({len(problems)} problems):", file=sys.stderr)
        for text in problems:
            print(f"  - {text}", file=sys.stderr)
        return 1
    if args.verbose:
        for text in notes:
            print(f"gen-regions: {text}")
    else:
        print(f"gen-regions: {len(notes)} cleaning steps applied (--verbose lists them)")

    text = render(table)
    if args.check:
        current = args.output.read_text(encoding="utf-8") if args.output.exists() else ""
        if current != text:
            print(f"gen-regions: {args.output} is out of date; run scripts/gen-regions.py", file=sys.stderr)
            return 1
        print(f"gen-regions: {args.output} is up to date")
        return 0
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_text(text, encoding="utf-8")
    print(f"gen-regions: wrote {len(table['wilayas'])} wilayas, {len(table['dairas'])} dairas, "
          f"{len(table['baladiyas'])} communes to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
