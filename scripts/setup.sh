# Shared by ./run and ./test: installs the Debian packages the build needs, then builds.

# Every Debian package that building, running and testing need.
QUORVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache clang-format
  libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev fonts-noto-cjk qt6-translations-l10n
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev zlib1g-dev
  libfreetype-dev libharfbuzz-dev libbrotli-dev libpng-dev mupdf-tools
  libzip-dev libdeflate-dev libisal-dev libpugixml-dev libexpat1-dev nlohmann-json3-dev
  unicode-data python3 libicu-dev libsqlite3-dev libzstd-dev
  desktop-file-utils appstream man-db dpkg-dev file gzip
)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${QUORVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update >&2
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2
}

# configure_and_build SOURCE BUILD [CMAKE-OPTIONS...]
configure_and_build() {
  local source=$1 dir=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$source" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j"$(nproc)"
}

# sanitizer_works LIST: true when a program built with -fsanitize=LIST builds and runs here.
sanitizer_works() {
  local dir
  dir=$(mktemp -d)
  printf '#include <thread>\nint main() { int x = 0; std::thread t([&] { x = 1; }); t.join(); return x - 1; }\n' \
    > "$dir/probe.cpp"
  local ok=1
  if g++ -std=c++20 -fsanitize="$1" -pthread "$dir/probe.cpp" -o "$dir/probe" 2>/dev/null && "$dir/probe" >/dev/null 2>&1; then
    ok=0
  fi
  rm -rf "$dir"
  return $ok
}
