#!/usr/bin/env python3
# Adds OpenDocument and Office 97-2003 copies of a corpus's Office files, made by LibreOffice.
"""Converts the DOCX, XLSX and PPTX files of a benchmark corpus into ODT, ODS and ODP and into
DOC, XLS and PPT with LibreOffice (soffice --headless --convert-to), into the corpus folders
odt/, ods/, odp/, doc/, xls/ and ppt/, and records them in the manifest under "converted"
(folder, files, bytes, largest). LibreOffice
takes seconds a file, so at most --max-files of each format are converted (the first by path;
default 150, about ten minutes for the three formats of a kind). Occurrence counts are not recorded: the conversion decides
what text the copies hold. A corpus that has them already is left alone."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

CONVERSIONS = (("docx", "odt"), ("xlsx", "ods"), ("pptx", "odp"), ("docx", "doc"), ("xlsx", "xls"), ("pptx", "ppt"))
BATCH = 40  # files per soffice start: one start costs seconds


def convert(corpus: str, source: str, target: str, formats: dict, max_files: int) -> dict:
    source_dir = os.path.join(corpus, formats[source]["folder"])
    target_dir = os.path.join(corpus, target)
    files = sorted(
        os.path.join(folder, name)
        for folder, _, names in os.walk(source_dir)
        for name in names
        if name.endswith("." + source)
    )[:max_files]
    shutil.rmtree(target_dir, ignore_errors=True)
    with tempfile.TemporaryDirectory() as profile:
        for start in range(0, len(files), BATCH):
            batch = files[start : start + BATCH]
            # The copies keep the source's subfolders; soffice writes one folder at a time.
            by_folder = {}
            for path in batch:
                by_folder.setdefault(os.path.dirname(os.path.relpath(path, source_dir)), []).append(path)
            for relative, paths in by_folder.items():
                out = os.path.join(target_dir, relative)
                os.makedirs(out, exist_ok=True)
                subprocess.run(
                    ["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", target,
                     "--outdir", out, *paths],
                    check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                )
    sizes = [
        os.path.getsize(os.path.join(folder, name))
        for folder, _, names in os.walk(target_dir)
        for name in names
        if name.endswith("." + target)
    ]
    if len(sizes) != len(files):
        raise RuntimeError(f"{len(files)} {source} files gave {len(sizes)} {target} files")
    return {"folder": target, "files": len(sizes), "bytes": sum(sizes), "largest": max(sizes, default=0)}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus", required=True, help="a corpus folder written by make_corpus.py")
    parser.add_argument("--max-files", type=int, default=150, help="files converted per format (default 150)")
    args = parser.parse_args()
    manifest_path = os.path.join(args.corpus, "manifest.json")
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    converted = manifest.get("converted", {})
    for source, target in CONVERSIONS:
        if target in converted:
            continue
        started = time.monotonic()
        converted[target] = convert(args.corpus, source, target, manifest["formats"], args.max_files)
        info = converted[target]
        print(
            f"  {target:<10} {info['files']:6d} files {info['bytes'] / 1048576:9.1f} MB"
            f"  (largest {info['largest'] / 1048576:.1f} MB, {time.monotonic() - started:.1f} s)",
            file=sys.stderr,
        )
    manifest["converted"] = converted
    with open(manifest_path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    os.replace(manifest_path + ".tmp", manifest_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
