#!/usr/bin/env bash
# The benchmark in one command: tools, Release build, corpus, timings, checks, results file.
#
#   bench/run.sh [--size MB] [--runs N] [--min-seconds S] [--warmup N] [--threads N] [--no-checks]
#                [--corpus DIR] [--only TEXT] [--cache-only]
#
# Installs the comparison tools (Debian packages) when missing, builds quorvane-cli (and the
# window's row-insertion harness, when the window builds) in Release into build-bench/, writes
# the corpus into bench/corpus/<size>MB/ when it is not there yet (default 1000 MB; 20 to 50
# MB make a quick check) with OpenDocument and Office 97-2003 copies of its Office files
# (LibreOffice, once), then times quorvane-cli against ripgrep, pdfgrep, mutool, docx2txt,
# xlsx2csv, odt2txt, catdoc/xls2csv/catppt and unzip/sed on the same files, prints the table of ratios and peak memory, and
# writes it to bench/results/<date>-<size>MB.md. Exit status 1 when a hit-count check fails.
# --only TEXT times only the comparisons whose corpus name holds TEXT ("text", "PDF", "PPTX"...).
# The extraction cache's comparison (bench_cache.py: first and second search against --no-cache,
# outputs checked byte for byte) follows, into bench/results/<date>-<size>MB-cache.md; --cache-only
# runs it alone, without the other tools.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$bench/.." && pwd)
build="$root/build-bench"

size=1000
runs=5
min_seconds=20
warmup=1
threads=$(($(nproc) > 2 ? $(nproc) : 2))
checks=()
only=()
corpus=""
cache_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --min-seconds) min_seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --no-checks) checks=(--no-checks); shift ;;
    --only) only=(--only "$2"); shift 2 ;;
    --cache-only) cache_only=1; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ "$threads" -lt 2 ]; then
  echo "run.sh: --threads must be at least 2 (one thread is always measured)" >&2
  exit 2
fi

# Build dependencies come from the project's list; the comparison tools are the benchmark's own.
. "$root/scripts/setup.sh"
if [ "$cache_only" -eq 1 ]; then
  QUORVANE_PACKAGES+=(python3)
  ensure_packages
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Wno-restrict \
    -DQUORVANE_TESTS=OFF -DQUORVANE_GUI=ON -DQUORVANE_BENCH=ON >&2
  cmake --build "$build" -j"$(nproc)" --target quorvane-cli >&2
  corpus=${corpus:-"$bench/corpus/${size}MB"}
  [ -f "$corpus/manifest.json" ] || python3 "$bench/make_corpus.py" --size "$size" --out "$corpus"
  exec python3 "$bench/bench_cache.py" --cli "$build/quorvane-cli" --corpus "$corpus" --runs "$runs" \
    --threads "$threads"
fi
QUORVANE_PACKAGES+=(
  python3 ripgrep pdfgrep poppler-utils poppler-data hyperfine docx2txt xlsx2csv time unzip
  odt2txt catdoc libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
)
ensure_packages

# Release build. -Wno-restrict: GCC 12 reports false overlaps in inlined std::string code at -O3.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Wno-restrict \
  -DQUORVANE_TESTS=OFF -DQUORVANE_GUI=ON -DQUORVANE_BENCH=ON >&2
cmake --build "$build" -j"$(nproc)" --target quorvane-cli >&2
poll=()
if cmake --build "$build" -j"$(nproc)" --target quorvane-poll-bench >&2; then
  poll=(--poll-bench "$build/bench/quorvane-poll-bench")
else
  echo "run.sh: the window harness did not build; the window's figures are left out" >&2
fi

corpus=${corpus:-"$bench/corpus/${size}MB"}
if [ ! -f "$corpus/manifest.json" ]; then
  python3 "$bench/make_corpus.py" --size "$size" --out "$corpus"
fi
# OpenDocument and Office 97-2003 copies of the Office files, made once per corpus.
python3 "$bench/make_converted.py" --corpus "$corpus"

status=0
python3 "$bench/bench.py" --cli "$build/quorvane-cli" --corpus "$corpus" --runs "$runs" \
  --min-seconds "$min_seconds" --warmup "$warmup" \
  --threads "$threads" "${poll[@]}" "${checks[@]}" "${only[@]}" || status=$?
python3 "$bench/bench_cache.py" --cli "$build/quorvane-cli" --corpus "$corpus" --runs "$runs" \
  --threads "$threads" || status=$?
exit "$status"
