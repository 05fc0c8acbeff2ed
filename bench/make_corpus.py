#!/usr/bin/env python3
# Writes the benchmark corpus: a deterministic tree of text, PDF and Office files with a manifest.
"""Deterministic benchmark corpus for quorvane-cli and the tools it is compared with.

    make_corpus.py [--size MB] [--out DIR] [--seed N]

Writes about MB megabytes (default 1000) under DIR: text_utf8/, text_cp932/, pdf/, docx/,
xlsx/ and pptx/, and manifest.json with the keywords, each format's files, bytes, largest
file and the number of keyword occurrences written (and how many of them lie in comments or
PDF annotations, which the other tools do not read). The same seed and size give the same
files. Uses the Python standard library only."""

import argparse
import json
import os
import random
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vocab  # noqa: E402
from gen_docx import write_docx  # noqa: E402
from gen_pdf import write_pdf  # noqa: E402
from gen_pptx import write_pptx  # noqa: E402
from gen_text import write_text  # noqa: E402
from gen_xlsx import write_xlsx  # noqa: E402

# Share of the total size per format.
SHARES = {
    "text_utf8": 0.30,
    "text_cp932": 0.15,
    "pdf": 0.25,
    "docx": 0.10,
    "xlsx": 0.12,
    "pptx": 0.08,
}
MANIFEST = "manifest.json"
MARKER = ".quorvane-bench-corpus"
FORMAT_VERSION = 1


def generate(out: str, size_mb: float, seed: int) -> dict:
    total = int(size_mb * 1024 * 1024)
    formats = {}
    for name, share in SHARES.items():
        started = time.monotonic()
        rng = random.Random(f"{seed}-{name}")
        budget = int(total * share)
        if name == "text_utf8":
            stats = write_text(rng, out, name, budget, "utf-8")
        elif name == "text_cp932":
            stats = write_text(rng, out, name, budget, "cp932")
        elif name == "pdf":
            stats = write_pdf(rng, out, name, budget)
        elif name == "docx":
            stats = write_docx(rng, out, name, budget)
        elif name == "xlsx":
            stats = write_xlsx(rng, out, name, budget)
        else:
            stats = write_pptx(rng, out, name, budget)
        formats[name] = stats.as_dict()
        print(
            f"  {name:<10} {stats.files:6d} files {stats.bytes / 1048576:9.1f} MB"
            f"  (largest {stats.largest / 1048576:.1f} MB, {time.monotonic() - started:.1f} s)",
            file=sys.stderr,
        )
    return {
        "version": FORMAT_VERSION,
        "seed": seed,
        "size_mb": size_mb,
        "keywords": vocab.KEYWORDS,
        "multi_keywords": vocab.MULTI_KEYWORDS,
        "formats": formats,
        "bytes": sum(f["bytes"] for f in formats.values()),
        "largest": max(f["largest"] for f in formats.values()),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size", type=float, default=1000, help="total size in MB (default 1000)")
    parser.add_argument("--out", default=None, help="output folder (default bench/corpus/<size>MB)")
    parser.add_argument("--seed", type=int, default=20240401, help="random seed (default 20240401)")
    args = parser.parse_args()
    if args.size <= 0:
        parser.error("--size must be positive")
    out = args.out or os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", f"{args.size:g}MB")

    # A corpus is complete once its manifest exists. A folder that this script made (it holds
    # the marker) is rebuilt; any other folder that is not empty is left alone.
    if os.path.isdir(out) and os.listdir(out):
        if not os.path.exists(os.path.join(out, MARKER)):
            print(f"make_corpus.py: {out} is not empty and is not a corpus; not touching it", file=sys.stderr)
            return 2
        shutil.rmtree(out)
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, MARKER), "w").close()
    print(f"writing a {args.size:g} MB corpus to {out}", file=sys.stderr)
    manifest = generate(out, args.size, args.seed)
    with open(os.path.join(out, MANIFEST + ".tmp"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    os.replace(os.path.join(out, MANIFEST + ".tmp"), os.path.join(out, MANIFEST))
    print(f"done: {manifest['bytes'] / 1048576:.1f} MB", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
