#!/usr/bin/env bash
# Runs the engine's tests under AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/)
# and the search run's threaded tests under ThreadSanitizer (build-tsan/), where this machine
# supports them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/setup.sh"
ensure_packages

if sanitizer_works address,undefined; then
  configure_and_build "$root" "$root/build-asan" -DQUORVANE_GUI=OFF -DQUORVANE_SANITIZE=address,undefined
  (cd "$root/build-asan" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j"$(nproc)")
else
  echo "AddressSanitizer is not supported on this machine: skipped" >&2
fi

if sanitizer_works thread; then
  configure_and_build "$root" "$root/build-tsan" -DQUORVANE_GUI=OFF -DQUORVANE_SANITIZE=thread
  (cd "$root/build-tsan" &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --output-on-failure -j"$(nproc)" -R 'SearchWorker|ParallelSearch|MessageQueue|Cli\.')
else
  echo "ThreadSanitizer is not supported on this machine: skipped" >&2
fi
