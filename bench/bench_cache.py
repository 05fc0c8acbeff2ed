#!/usr/bin/env python3
# Times quorvane-cli with the extraction cache: the first search filling it and the second using it.
"""Cache comparison (run through bench/run.sh, or alone).

    bench_cache.py --cli PATH --corpus DIR [--runs N] [--threads N] [--results DIR]

For the PDF, DOCX, XLSX and PPTX folders of the corpus and for the whole corpus, each round
times three searches for the common Japanese keyword, one after the other: without the cache
(--no-cache), the first search with an empty cache (which fills it), and the second search
(which finds every document in it). The medians of --runs rounds give two ratios: first ÷
without (target at most 1.15) and second ÷ first (target at most 0.1). Every round checks that
the outputs of the three searches are byte-identical (the time in row 1 aside); a difference
fails the benchmark. Writes <results>/<date>-<size>MB-cache.md."""

import argparse
import datetime
import json
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_TARGET = 1.15
SECOND_TARGET = 0.1


def cpu_seconds() -> float:
    """User and system time of the finished child processes so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(argv: list, env: dict) -> tuple:
    """Wall seconds, the output bytes (row 1, which holds the time, left out) and CPU seconds of
    one search."""
    cpu_start = cpu_seconds()
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, check=False)
    seconds = time.perf_counter() - start
    cpu = cpu_seconds() - cpu_start
    if done.returncode not in (0, 1):
        raise SystemExit(f"{' '.join(argv)} exited with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return seconds, done.stdout.split(b"\r\n", 1)[-1], done.stderr, cpu


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--threads", type=int, default=max(2, os.cpu_count() or 2))
    parser.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    args = parser.parse_args()

    corpus = os.path.abspath(args.corpus)
    with open(os.path.join(corpus, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    keyword = manifest["keywords"]["common_ja"]
    sets = [(name.upper(), os.path.join(corpus, manifest["formats"][name]["folder"])) for name in
            ("pdf", "docx", "xlsx", "pptx")]
    sets.append(("whole corpus", corpus))
    env = dict(os.environ, QUORVANE_THREADS=str(args.threads))
    load_start = "%.2f %.2f %.2f" % os.getloadavg()

    rows = []
    identical = True
    for label, folder in sets:
        times = {"without": [], "first": [], "second": []}
        cpu = {"without": [], "first": [], "second": []}
        for _ in range(args.runs):
            cache = tempfile.mkdtemp(prefix="quorvane-bench-cache-")
            try:
                base = [os.path.abspath(args.cli), "-q", "-k", keyword]
                without = timed(base + ["--no-cache", folder], env)
                first = timed(base + ["--cache-dir", cache, folder], env)
                second = timed(base + ["--cache-dir", cache, folder], env)
            finally:
                shutil.rmtree(cache, ignore_errors=True)
            for name, result in (("without", without), ("first", first), ("second", second)):
                times[name].append(result[0])
                cpu[name].append(result[3])
            same = without[1] == first[1] == second[1] and without[2] == first[2] == second[2]
            identical = identical and same
            if not same:
                print(f"{label}: the cached output differs from the output without the cache", file=sys.stderr)
        medians = {name: statistics.median(values) for name, values in times.items()}
        cpu_medians = {name: statistics.median(values) for name, values in cpu.items()}
        rows.append((label, medians, medians["first"] / medians["without"], medians["second"] / medians["first"],
                     cpu_medians["first"] / max(cpu_medians["without"], 1e-9),
                     cpu_medians["second"] / max(cpu_medians["first"], 1e-9)))
        print(f"{label}: without {medians['without']:.3f} s, first {medians['first']:.3f} s, "
              f"second {medians['second']:.3f} s", file=sys.stderr, flush=True)

    lines = [
        f"# Extraction cache, {manifest['size_mb']:g} MB corpus",
        "",
        f"- date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}",
        f"- machine: {platform.machine()}, {os.cpu_count()} cores; load {load_start} at the start, "
        f"{'%.2f %.2f %.2f' % os.getloadavg()} at the end",
        f"- keyword: {keyword}; {args.threads} threads; median of {args.runs} rounds, each round: without the "
        "cache, then first and second search on an empty cache folder",
        "- CPU: user and system time of the search process (steadier than the wall time on a shared machine)",
        f"- outputs byte-identical with and without the cache (standard output and standard error), every "
        f"round: {'yes' if identical else 'NO'}",
        "",
        "| files | --no-cache (s) | first (s) | second (s) | first ÷ --no-cache (≤ 1.15) | second ÷ first (≤ 0.1) "
        "| CPU: first ÷ --no-cache | CPU: second ÷ first |",
        "|---|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for label, medians, first_ratio, second_ratio, first_cpu, second_cpu in rows:
        first_mark = "" if first_ratio <= FIRST_TARGET else " over"
        second_mark = "" if second_ratio <= SECOND_TARGET else " over"
        lines.append(f"| {label} | {medians['without']:.3f} | {medians['first']:.3f} | {medians['second']:.3f} | "
                     f"{first_ratio:.2f}{first_mark} | {second_ratio:.3f}{second_mark} | {first_cpu:.2f} | "
                     f"{second_cpu:.3f} |")
    report = "\n".join(lines) + "\n"
    print(report)
    os.makedirs(args.results, exist_ok=True)
    path = os.path.join(args.results, f"{datetime.date.today().isoformat()}-{manifest['size_mb']:g}MB-cache.md")
    with open(path, "w", encoding="utf-8") as f:
        f.write(report)
    print(f"written to {path}", file=sys.stderr)
    return 0 if identical else 1


if __name__ == "__main__":
    sys.exit(main())
