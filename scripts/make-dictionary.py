#!/usr/bin/env python3
"""Builds the three dictionary tables from src/core/i18n/dictionary.txt.

Writes src/core/i18n/data/{fr,en,ar}.json: one JSON object per language, one member per line,
members in the order of the source lines. The C++ loader reads that order from the file text,
and TranslationTable::toJson() writes this exact layout back, so a table round-trips byte for byte.

    scripts/make-dictionary.py          rewrite the three files
    scripts/make-dictionary.py --check  exit 1 when a file differs from what the source gives
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "src/core/i18n/dictionary.txt"
DATA = ROOT / "src/core/i18n/data"
LANGUAGES = ("fr", "en", "ar")
CATEGORIES = ("zero", "one", "two", "few", "many", "other")


def fail(line_no, message):
    sys.exit(f"{SOURCE.name}:{line_no}: {message}")


def parse_cell(line_no, cell):
    if cell.startswith("["):
        try:
            value = json.loads(cell)
        except json.JSONDecodeError as e:
            fail(line_no, f"bad list: {e}")
        if not value or not all(isinstance(v, str) and v.strip() for v in value):
            fail(line_no, "a list must hold non-empty texts")
        return value
    if cell.startswith("{\""):
        try:
            value = json.loads(cell)
        except json.JSONDecodeError as e:
            fail(line_no, f"bad plural forms: {e}")
        if "other" not in value or not set(value) <= set(CATEGORIES):
            fail(line_no, f"plural forms are named {', '.join(CATEGORIES)} and include other")
        if not all(isinstance(v, str) and v.strip() for v in value.values()):
            fail(line_no, "plural forms must be non-empty texts")
        return value
    if not cell.strip():
        fail(line_no, "empty text")
    return cell


def read_source():
    rows = []
    seen = set()
    for line_no, line in enumerate(SOURCE.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        cells = [c.strip() for c in line.split(" | ")]
        if len(cells) != 1 + len(LANGUAGES):
            fail(line_no, f"expected key and {len(LANGUAGES)} texts, got {len(cells)} cells")
        key = cells[0]
        if not key or not key.replace("_", "").isalnum():
            fail(line_no, f"bad key {key!r}")
        if key in seen:
            fail(line_no, f"duplicate key {key}")
        seen.add(key)
        values = [parse_cell(line_no, c) for c in cells[1:]]
        kinds = {isinstance(v, list) for v in values}
        if len(kinds) != 1:
            fail(line_no, f"{key}: a list in one language must be a list in all")
        if isinstance(values[0], list) and len({len(v) for v in values}) != 1:
            fail(line_no, f"{key}: lists of different lengths")
        rows.append((key, values))
    return rows


def encode(value):
    # Plural forms sorted by name, as the C++ side writes an object back.
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"), sort_keys=True)


def table_text(rows, index):
    members = [f"  {encode(key)}: {encode(values[index])}" for key, values in rows]
    return "{\n" + ",\n".join(members) + "\n}\n"


def main():
    check = "--check" in sys.argv[1:]
    rows = read_source()
    stale = []
    for index, language in enumerate(LANGUAGES):
        path = DATA / f"{language}.json"
        text = table_text(rows, index)
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(path.name)
        else:
            DATA.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
    if stale:
        sys.exit("out of date: " + ", ".join(stale) + " (run scripts/make-dictionary.py)")
    print(f"{len(rows)} keys in {', '.join(LANGUAGES)}" + (" (up to date)" if check else ""))


if __name__ == "__main__":
    main()
