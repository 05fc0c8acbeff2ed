#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, AddressSanitizer + UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each for SECONDS (default 600) on a corpus seeded from the test fixtures.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      targets: text_reader text_rules docx xlsx pptx pdf store odt ods
#                                          ods_plain odp xls doc ppt ole2
#
# Environment: FUZZ_BUILD_DIR (default <repo>/build-fuzz), FUZZ_JOBS (targets run at once,
# default 1). Findings land in $FUZZ_BUILD_DIR/artifacts/<target>/, logs in .../logs/. Exits
# non-zero when a target found something. The fuzzing tools are installed here (not by the
# project's setup), only when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}

# clang-14 and its runtime libraries (libFuzzer, sanitizers).
if ! command -v clang++-14 >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-14 libclang-rt-14-dev >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-14 >/dev/null
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_FUZZ=ON -DQUORVANE_GUI=OFF -DQUORVANE_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_all -j2

if [ $# -eq 0 ]; then
  set -- text_reader text_rules docx xlsx pdf store odt ods ods_plain odp xls doc ppt ole2
  [ -x "$build/fuzz/fuzz_pptx" ] && set -- "$@" pptx
fi

scratch=$(mktemp -d /dev/shm/quorvane-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QUORVANE_FUZZ_SCRATCH=$scratch
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
  local name=$1 binary="$build/fuzz/fuzz_$1"
  local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/" log="$build/logs/$name.log"
  local dict=()
  case $name in
    docx | xlsx | pptx) dict=(-dict="$root/fuzz/ooxml.dict") ;;
    odt | ods | ods_plain | odp) dict=(-dict="$root/fuzz/odf.dict") ;;
    pdf) dict=(-dict="$root/fuzz/pdf.dict") ;;
  esac
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  QUORVANE_FUZZ_SEEDS="$build/seeds/$name" "$binary" >/dev/null
  echo "fuzz_$name: ${seconds}s, log $log"
  # -close_fd_mask=2: the readers' diagnostics would flood the log; findings are still reported.
  "$binary" "$corpus" "$build/seeds/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -malloc_limit_mb=2048 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts" "${dict[@]}" >"$log" 2>&1 || true
  tail -n 12 "$log" | grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR|Done' || true
}

active=0
for name in "$@"; do
  if [ ! -x "$build/fuzz/fuzz_$name" ]; then
    echo "no fuzz target $name" >&2
    exit 2
  fi
  run_target "$name" &
  active=$((active + 1))
  if [ "$active" -ge "$jobs" ]; then
    wait -n || true
    active=$((active - 1))
  fi
done
wait

found=0
for name in "$@"; do
  for artifact in "$build/artifacts/$name"/*; do
    [ -e "$artifact" ] || continue
    echo "finding: $artifact"
    found=1
  done
done
exit "$found"
