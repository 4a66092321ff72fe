#!/usr/bin/env bash
# The Windows build: cross-builds kvt1.exe, kvtnet.exe and kvtctl.exe here with MinGW, runs the
# Windows tests under Wine against kvtsim, and packages a zip and an installer.
#   scripts/windows.sh            all of it: toolchain, build, tests, packages
#   scripts/windows.sh qt         only the Qt toolchain (built once, then skipped)
#   scripts/windows.sh build test package    only the steps named
# Qt for MinGW is built once from Debian's own qt6-base source into
# ${KVT_WINDOWS_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/kvt/windows-qt-6.4.2}; a stamp there makes
# the next run skip it. KVT_QT_JOBS (default 8) sets how many jobs that one build runs.
set -euo pipefail
cd "$(dirname "$0")/.."

qt_version=6.4.2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kvt
qt_prefix=${KVT_WINDOWS_QT:-$cache/windows-qt-$qt_version}
stamp=$qt_prefix/.kvt-built
toolchain=$cache/mingw-w64-x86_64.cmake
export KVT_WINDOWS_QT=$qt_prefix

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(qt build test package)
for step in "${steps[@]}"; do
    case $step in
    qt | build | test | package) ;;
    *)
        echo "usage: scripts/windows.sh [qt] [build] [test] [package]" >&2
        exit 2
        ;;
    esac
done

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    scripts/setup.sh
    local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                    wine64 nsis zip dpkg-dev xz-utils perl python3 imagemagick xvfb xauth)
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src entry beside the deb one; Debian 12's image has none.
ensure_deb_src() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    echo "Adding a deb-src entry for Debian's source packages"
    as_root tee /etc/apt/sources.list.d/kvt-debian-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    as_root apt-get update -qq
}

write_toolchain() {
    mkdir -p "$cache"
    cat >"$toolchain" <<'EOF'
# MinGW-w64 (posix threads) from Debian, for Windows x86-64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# Core, Gui, Widgets and Test for MinGW, with the windows, offscreen and minimal platform
# plugins; the host tools (moc, rcc, uic) are Debian's own, of the same version.
build_qt() {
    if [ -f "$stamp" ]; then
        echo "Qt $qt_version for MinGW: $qt_prefix (built before)"
        return 0
    fi
    ensure_deb_src
    write_toolchain
    local work=$qt_prefix.work
    rm -rf "$work"
    mkdir -p "$work/src"
    local started=$SECONDS
    (cd "$work/src" && apt-get source -qq qt6-base)
    local src
    src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -n "$src" ] || { echo "scripts/windows.sh: apt-get source qt6-base gave no source folder" >&2; exit 1; }
    mkdir -p "$work/build"
    (
        cd "$work/build"
        "$src/configure" -prefix "$qt_prefix" -xplatform win32-g++ -release -shared \
            -nomake examples -nomake tests -qt-host-path /usr \
            -no-opengl -no-dbus -no-icu -no-openssl \
            -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
            -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent \
            -no-feature-xml -no-feature-vulkan -no-feature-tabletevent \
            -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DFEATURE_system_doubleconversion=OFF
        nice -n 10 cmake --build . --parallel "${KVT_QT_JOBS:-8}"
        cmake --install .
    )
    rm -rf "$work"
    echo "built $(date -u +%FT%TZ) in $((SECONDS - started)) s" >"$stamp"
    echo "Qt $qt_version for MinGW: $qt_prefix (built in $((SECONDS - started)) s)"
}

install_missing
for step in "${steps[@]}"; do
    case $step in
    qt) build_qt ;;
    esac
done
