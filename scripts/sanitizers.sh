#!/usr/bin/env bash
# Runs the engine's tests under AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/)
# and the search run's threaded tests under ThreadSanitizer (build-tsan/), where this machine
# supports them. Exit status is non-zero when any sanitized test fails or a sanitizer reports.
#
# Each test binary runs as one process (ctest would start one instrumented process per test,
# which costs more than the tests). The tests that measure peak memory are left out: the
# sanitizers' shadow memory and quarantine make those figures meaningless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/setup.sh"
ensure_packages

# build_targets BUILD SANITIZERS TARGET...: configures BUILD once, then builds only the targets.
build_targets() {
  local dir=$1 sanitizers=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DQUORVANE_GUI=OFF -DQUORVANE_SANITIZE="$sanitizers" >&2
  fi
  cmake --build "$dir" -j"$(nproc)" --target "$@"
}

# Left out under the sanitizers: the tests that measure peak memory.
memory_tests='-*Large*'

if sanitizer_works address,undefined; then
  # The engine tests run quorvane-cli as a child: it is built with the same sanitizers.
  build_targets "$root/build-asan" address,undefined quorvane_engine_tests quorvane_nopptx_tests quorvane-cli
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$root/build-asan/tests" &&
    ./quorvane_engine_tests --gtest_brief=1 --gtest_filter="$memory_tests" &&
    ./quorvane_nopptx_tests --gtest_brief=1)
  unset ASAN_OPTIONS UBSAN_OPTIONS
else
  echo "AddressSanitizer is not supported on this machine: skipped" >&2
fi

if sanitizer_works thread; then
  build_targets "$root/build-tsan" thread quorvane_engine_tests quorvane-cli
  (cd "$root/build-tsan/tests" &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ./quorvane_engine_tests --gtest_brief=1 \
      --gtest_filter='*SearchWorker*:*MessageQueue*:*QueueTraffic*:Cli.*')
else
  echo "ThreadSanitizer is not supported on this machine: skipped" >&2
fi
