#!/usr/bin/env python3
"""Writes the start screen's words script from the per-locale message catalogs.

Usage: generate_words.py WORDS_DIR OUTPUT_JS

Each WORDS_DIR/<locale>.json holds the "desktopStart" namespace of one locale.
The locales appear in file-name order, which puts "pt-PT" before "pt". Every
locale must hold the same keys as English, in the same order, none empty.
"""

import json
import sys
from pathlib import Path

NAMESPACE = "desktopStart"
REFERENCE_LOCALE = "en"
HEADER = (
    "// Generated at build time from the product site's message catalogs\n"
    f'// (their "{NAMESPACE}" namespace) by generate_words.py. Do not edit.\n'
)


class CatalogError(Exception):
    pass


def read_locale(path: Path) -> dict:
    try:
        catalog = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        raise CatalogError(f"{path}: {error}") from error
    words = catalog.get(NAMESPACE) if isinstance(catalog, dict) else None
    if not isinstance(words, dict):
        raise CatalogError(f'{path}: no "{NAMESPACE}" object')
    for key, text in words.items():
        if not isinstance(text, str) or not text.strip():
            raise CatalogError(f"{path}: {key} is not a non-empty text")
    return words


def read_catalogs(words_dir: Path) -> dict:
    paths = sorted(words_dir.glob("*.json"), key=lambda path: path.name)
    catalogs = {path.stem: read_locale(path) for path in paths}
    if REFERENCE_LOCALE not in catalogs:
        raise CatalogError(f"{words_dir}: no {REFERENCE_LOCALE}.json")
    keys = list(catalogs[REFERENCE_LOCALE])
    for locale, words in catalogs.items():
        if list(words) != keys:
            raise CatalogError(f"{locale}: keys {list(words)} differ from {REFERENCE_LOCALE}'s {keys}")
    return catalogs


def main(argv: list) -> int:
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    words_dir, output = Path(argv[1]), Path(argv[2])
    try:
        catalogs = read_catalogs(words_dir)
    except CatalogError as error:
        print(f"generate_words.py: {error}", file=sys.stderr)
        return 1
    body = json.dumps(catalogs, ensure_ascii=False, indent=2)
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(f"{HEADER}window.__UME_START_WORDS__ = {body};\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
