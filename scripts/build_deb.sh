#!/usr/bin/env bash
# Builds the Debian package quorvane_VERSION_amd64.deb into the source folder: a build without the
# tests in build-deb/, of the project's usual build type (so that ccache serves the objects of
# ./run's and ./test's builds), installed under /usr by CPack with its programs stripped and its
# dependencies computed by dpkg-shlibdeps. Install it with: sudo apt install ./quorvane_*_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/setup.sh"
ensure_packages
configure_and_build "$root" "$root/build-deb" -DQUORVANE_TESTS=OFF
(cd "$root/build-deb" && cpack -G DEB -B "$root/build-deb/package")
mv "$root"/build-deb/package/quorvane_*.deb "$root/"
ls "$root"/quorvane_*.deb
