#!/usr/bin/env python3
"""Writes the simple case folding of CaseFolding.txt (statuses C and S) as C++ tables.

Usage: generate_case_folding.py CaseFolding.txt OUTPUT.inc

The output is included by search/match/case_folding.cpp. A code point's fold is the code point
plus a delta; the deltas are kept in blocks of 128 code points, and blocks that are alike (most
are all zero) are stored once, reached through an index by the code point's high bits.
"""

import re
import sys

BLOCK_BITS = 7
BLOCK = 1 << BLOCK_BITS


def read_folds(path):
    version = None
    folds = {}
    with open(path, encoding="utf-8") as source:
        for line in source:
            if version is None:
                found = re.match(r"#\s*CaseFolding-(\d+)\.(\d+)\.(\d+)\.txt", line)
                if found:
                    version = tuple(int(part) for part in found.groups())
            data = line.split("#", 1)[0].strip()
            if not data:
                continue
            fields = [field.strip() for field in data.split(";")]
            if len(fields) < 3 or fields[1] not in ("C", "S"):
                continue
            folds[int(fields[0], 16)] = int(fields[2], 16)
    if version is None or not folds:
        sys.exit(f"{path}: not a CaseFolding.txt (no version line or no C/S entries)")
    return version, folds


def rows(values, per_row):
    return ",\n".join(
        "    " + ", ".join(str(value) for value in values[start:start + per_row])
        for start in range(0, len(values), per_row))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    version, folds = read_folds(sys.argv[1])
    last = max(folds)
    blocks = []
    seen = {}
    index = []
    for block in range(last // BLOCK + 1):
        first = block * BLOCK
        deltas = tuple(folds.get(cp, cp) - cp for cp in range(first, first + BLOCK))
        if deltas not in seen:
            seen[deltas] = len(blocks)
            blocks.append(deltas)
        index.append(seen[deltas])
    index_type = "std::uint8_t" if len(blocks) <= 256 else "std::uint16_t"
    deltas = [delta for block in blocks for delta in block]
    major, minor, update = version
    out = f"""// Simple case folding (CaseFolding.txt {major}.{minor}.{update}, statuses C and S), written by
// scripts/generate_case_folding.py at build time: not to be edited.
constexpr int CASE_FOLDING_VERSION[3] = {{{major}, {minor}, {update}}};
constexpr char32_t CASE_FOLDING_LAST = 0x{last:X};
constexpr unsigned CASE_FOLDING_BLOCK_BITS = {BLOCK_BITS};
constexpr {index_type} CASE_FOLDING_BLOCK_INDEX[{len(index)}] = {{
{rows(index, 32)}}};
constexpr std::int32_t CASE_FOLDING_DELTAS[{len(deltas)}] = {{
{rows(deltas, 16)}}};
"""
    with open(sys.argv[2], "w", encoding="utf-8") as target:
        target.write(out)


if __name__ == "__main__":
    main()
