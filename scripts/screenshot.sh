#!/usr/bin/env bash
# Makes docs/screenshot.png: the window after a search over a few sample documents, drawn by a
# virtual X server (Xvfb) with the real fonts and theme. Usage: scripts/screenshot.sh [BUILD-DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
. "$root/scripts/setup.sh"
ensure_packages
configure_and_build "$root" "$build" >&2
cmake --build "$build" --target quorvane quorvane_gui_tests >&2
command -v xvfb-run >/dev/null || { echo "screenshot.sh: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
# The icon shown in the window's picture cell is looked up next to the executable.
cp "$root/resources/search_text_icon.ico" "$build/tests/"
QT_QPA_PLATFORM=xcb QUORVANE_SCREENSHOT="$root/docs/screenshot.png" \
  xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24 -dpi 96" \
  "$build/tests/quorvane_gui_tests" --gtest_filter=Screenshot.WindowAfterASearch
echo "wrote $root/docs/screenshot.png"
