#!/usr/bin/env bash
# Checks quickly what an installation gives, from a built folder (build/ by default): the
# --version output, the manual page and the completion against --help (check_cli_docs.sh), the
# desktop entry and the AppStream data, then an install into a temporary prefix whose
# quorvane-cli runs a search over fixtures and whose window starts (offscreen).
#   scripts/check_install.sh [BUILD-FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_install: $*" >&2
  exit 1
}

# --version: the project's version, then MuPDF, libzip and expat with theirs.
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
"$build/quorvane-cli" --version >"$work/version" || fail "quorvane-cli --version exited with $?"
grep -qE '^MuPDF [0-9]+\.[0-9]+(\.[0-9]+)?
libzip [0-9]+\.[0-9]+(\.[0-9]+)?
expat [0-9]+\.[0-9]+\.[0-9]+$' <(tail -n +2 "$work/version") && [ "$(wc -l <"$work/version")" -eq 4 ] &&
  [ "$(head -1 "$work/version")" = "quorvane-cli $version" ] ||
  fail "unexpected quorvane-cli --version: $(cat "$work/version")"

"$root/scripts/check_cli_docs.sh" "$build/quorvane-cli" || fail "the manual page or the completion misses something"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
expected=(bin/quorvane-cli share/man/man1/quorvane-cli.1.gz share/bash-completion/completions/quorvane-cli
  share/doc/quorvane/copyright share/doc/quorvane/LICENSE)
gui=0
[ -x "$build/quorvane" ] && gui=1
if [ $gui -eq 1 ]; then
  app_id=$(sed -n 's/^QUORVANE_APP_ID:STRING=//p' "$build/CMakeCache.txt")
  expected+=(bin/quorvane share/quorvane/search_text_icon.ico "share/applications/$app_id.desktop"
    "share/metainfo/$app_id.metainfo.xml" "share/icons/hicolor/scalable/apps/$app_id.svg")
  for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$app_id.png"); done
fi
for file in "${expected[@]}"; do [ -s "$prefix/$file" ] || fail "not installed: $file"; done

# The manual page renders without a warning.
warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$prefix/share/man/man1/quorvane-cli.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"

# The installed quorvane-cli searches a PDF and a DOCX file.
mkdir "$work/documents"
cp "$root/tests/fixtures/pdf/japanese_report.pdf" "$root/tests/fixtures/docx/minutes.docx" "$work/documents/"
status=0
"$prefix/bin/quorvane-cli" -k 報告 -q "$work/documents" >"$work/hits.csv" 2>"$work/status" || status=$?
[ $status -eq 0 ] || fail "the installed quorvane-cli exited with $status: $(cat "$work/status")"
grep -q '^"[0-9]*","japanese_report.pdf",' "$work/hits.csv" && grep -q '^"[0-9]*","minutes.docx",' "$work/hits.csv" ||
  fail "the installed quorvane-cli did not find the keyword in both files: $(cat "$work/hits.csv")"

if [ $gui -eq 1 ]; then
  # The desktop's own validators: a hint passes, a warning or an error does not.
  entry=$prefix/share/applications/$app_id.desktop
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  ! grep -qE 'error:|warning:' <<<"$report" || fail "desktop-file-validate: $report"
  report=$(appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $report"
  # The installed window starts and runs until it is stopped (timeout's status 124).
  status=0
  mkdir "$work/appdata"
  APPDATA=$work/appdata QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/quorvane" >"$work/gui.log" 2>&1 || status=$?
  [ $status -eq 124 ] || fail "the installed window ended with $status before it was stopped: $(cat "$work/gui.log")"
fi
echo "check_install: the installation is complete and its programs run"
