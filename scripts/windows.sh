#!/usr/bin/env bash
# The Windows build: cross-builds kvt1.exe, kvtnet.exe, kvtstation.exe and kvtctl.exe here with
# MinGW, runs the
# Windows tests under Wine against kvtsim, and packages a zip and an installer.
#   scripts/windows.sh            all of it: toolchain, build, tests, packages
#   scripts/windows.sh qt         only the Qt toolchain (built once, then skipped)
#   scripts/windows.sh build test package    only the steps named (test includes screenshot)
#   scripts/windows.sh bench      what a wait costs under Wine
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
    qt | build | test | screenshot | package | bench) ;;
    *)
        echo "usage: scripts/windows.sh [qt] [build] [test] [screenshot] [package] [bench]" >&2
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
                    pandoc poppler-utils file
                    wine64 nsis zip dpkg-dev xz-utils perl python3 imagemagick xvfb xauth
                    xdotool librsvg2-bin tcl ninja-build)
    # wine64 only recommends wine, which has the wine and wineboot commands the tests run.
    packages+=(wine)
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

# shellcheck source=scripts/lib/debsrc.sh
source scripts/lib/debsrc.sh
source scripts/lib/xvfb.sh
# A step that fails leaves no virtual screen behind.
trap kvt_stop_xvfb EXIT

# apt-get source needs a deb-src entry beside the deb one; Debian 12's image has none. It is made
# from the machine's own deb entries of its release (the same URIs, suites, components and
# keyring), so the sources come through whatever mirror or proxy the machine is set up with.
ensure_deb_src() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    local codename entries
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    entries=$(deb_src_entries "$codename" /etc/apt)
    if [ -z "$entries" ]; then
        echo "scripts/windows.sh: no deb entry of $codename in /etc/apt to make a deb-src entry from" >&2
        exit 1
    fi
    echo "Adding deb-src entries beside the machine's deb entries of $codename"
    as_root tee /etc/apt/sources.list.d/kvt-deb-src.sources >/dev/null <<<"$entries"
    as_root apt-get update -qq
}

# The toolchain's builds (Qt, SQLite, libpq and the drivers) print thousands of lines, Qt's
# own warnings among them: they go to this file, and only its end is shown when one fails.
toolchain_log=$PWD/build/windows-toolchain.log
toolchain_log_started=

# Called by each build of the toolchain before it starts: the log holds this run's builds.
start_toolchain_log() {
    [ -z "$toolchain_log_started" ] || return 0
    mkdir -p "$(dirname "$toolchain_log")"
    : >"$toolchain_log"
    toolchain_log_started=1
}

# logged COMMAND [ARGS...]: runs it with its output appended to the toolchain's log.
logged() {
    echo "== $*" >>"$toolchain_log"
    if ! "$@" >>"$toolchain_log" 2>&1; then
        echo "scripts/windows.sh: this failed: $*" >&2
        echo "The end of its log ($toolchain_log):" >&2
        tail -n 60 "$toolchain_log" >&2
        exit 1
    fi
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

# Qt's SQLite driver for MinGW (plugins/sqldrivers/qsqlite.dll in the Qt prefix), built against
# SQLite from Debian's own sqlite3 source, linked in statically: Debian's qt6-base tarball has no
# SQLite of its own. Its stamp is its own, so an existing toolchain only gains the plugin.
build_sqlite_driver() {
    local driver_stamp=$qt_prefix/.kvt-sqlite-built
    if [ -f "$driver_stamp" ] && [ -f "$qt_prefix/plugins/sqldrivers/qsqlite.dll" ]; then
        echo "Qt SQLite driver for MinGW: $qt_prefix/plugins/sqldrivers (built before)"
        return 0
    fi
    ensure_deb_src
    start_toolchain_log
    local work=$qt_prefix.sqlite-work started=$SECONDS
    rm -rf "$work"
    mkdir -p "$work/src" "$work/sqlite-build" "$work/sqlite/include" "$work/sqlite/lib"
    (cd "$work/src" && logged apt-get source --download-only -qq qt6-base sqlite3)
    # Only the driver folder of Qt's source is needed.
    tar -xJf "$work"/src/qt6-base_*.orig.tar.xz -C "$work/src" --wildcards '*/src/plugins/sqldrivers/*'
    tar -xJf "$work"/src/sqlite3_*.orig.tar.xz -C "$work/src"
    local sqlite_src drivers_src
    sqlite_src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
    drivers_src=$(find "$work/src" -mindepth 4 -maxdepth 4 -type d -path '*/src/plugins/sqldrivers' | head -n 1)
    if [ -z "$sqlite_src" ] || [ -z "$drivers_src" ]; then
        echo "scripts/windows.sh: apt-get source gave no SQLite or Qt driver source" >&2
        exit 1
    fi
    # The one-file SQLite is generated on this machine (it needs tclsh), then cross-compiled.
    (
        cd "$work/sqlite-build"
        logged "$sqlite_src/configure" --disable-tcl
        logged make -j"${KVT_QT_JOBS:-8}" sqlite3.c
        logged nice -n 10 x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 \
            -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
        logged x86_64-w64-mingw32-ar rcs "$work/sqlite/lib/libsqlite3.a" sqlite3.o
        cp sqlite3.h "$work/sqlite/include/"
    )
    local off=() driver
    for driver in psql odbc mysql ibase oci db2; do off+=("-DFEATURE_sql_$driver=OFF"); done
    logged cmake -S "$drivers_src" -B "$work/drivers-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON "${off[@]}" \
        -DSQLite3_INCLUDE_DIR="$work/sqlite/include" \
        -DSQLite3_LIBRARY="$work/sqlite/lib/libsqlite3.a"
    logged nice -n 10 cmake --build "$work/drivers-build" --parallel "${KVT_QT_JOBS:-8}"
    logged cmake --install "$work/drivers-build"
    [ -f "$qt_prefix/plugins/sqldrivers/qsqlite.dll" ] ||
        { echo "scripts/windows.sh: the SQLite driver was not installed" >&2; exit 1; }
    printf 'sqlite %s\nbuilt %s in %s s\n' "${sqlite_src##*/sqlite3-}" "$(date -u +%FT%TZ)" \
        "$((SECONDS - started))" >"$driver_stamp"
    rm -rf "$work"
    echo "Qt SQLite driver for MinGW: SQLite ${sqlite_src##*/sqlite3-} (built in $((SECONDS - started)) s)"
}

# libpq, PostgreSQL's client library, for MinGW from Debian's own postgresql-15 source (into
# the Qt prefix's bin, beside Qt's DLLs), and Qt's PostgreSQL driver against it
# (plugins/sqldrivers/qsqlpsql.dll). libpq is built without OpenSSL, so that it needs only what
# Windows has (ws2_32, secur32, shell32, advapi32): kvtctl on Windows refuses an sslmode that
# insists on TLS (records/clienttls.h). A stamp of its own, as the SQLite driver has.
build_postgresql_driver() {
    local driver_stamp=$qt_prefix/.kvt-postgresql-built
    if [ -f "$driver_stamp" ] && [ -f "$qt_prefix/plugins/sqldrivers/qsqlpsql.dll" ] &&
        [ -f "$qt_prefix/bin/libpq.dll" ]; then
        echo "Qt PostgreSQL driver and libpq for MinGW: $qt_prefix (built before)"
        return 0
    fi
    ensure_deb_src
    start_toolchain_log
    local work=$qt_prefix.postgresql-work started=$SECONDS
    rm -rf "$work"
    mkdir -p "$work/src" "$work/libpq"
    (cd "$work/src" && logged apt-get source --download-only -qq qt6-base postgresql-15)
    tar -xJf "$work"/src/qt6-base_*.orig.tar.xz -C "$work/src" --wildcards '*/src/plugins/sqldrivers/*'
    tar -xjf "$work"/src/postgresql-15_*.orig.tar.bz2 -C "$work/src"
    local pg_src drivers_src
    pg_src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'postgresql-*' | head -n 1)
    drivers_src=$(find "$work/src" -mindepth 4 -maxdepth 4 -type d -path '*/src/plugins/sqldrivers' | head -n 1)
    if [ -z "$pg_src" ] || [ -z "$drivers_src" ]; then
        echo "scripts/windows.sh: apt-get source gave no PostgreSQL or Qt driver source" >&2
        exit 1
    fi
    # Only the client library and what it is made of; the same compiler as Qt's (posix threads).
    (
        cd "$pg_src"
        logged ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
            --prefix="$work/libpq" --without-readline --without-zlib --without-icu --without-openssl
        local dir
        for dir in src/include src/common src/port src/interfaces/libpq; do
            logged nice -n 10 make -C "$dir" -j"${KVT_QT_JOBS:-8}"
        done
        logged make -C src/interfaces/libpq install
        # The driver also reads the version header.
        cp src/include/postgres_ext.h src/include/pg_config_ext.h src/include/pg_config.h \
            "$work/libpq/include/"
    )
    local off=() driver
    for driver in sqlite odbc mysql ibase oci db2; do off+=("-DFEATURE_sql_$driver=OFF"); done
    logged cmake -S "$drivers_src" -B "$work/drivers-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DFEATURE_sql_psql=ON "${off[@]}" \
        -DPostgreSQL_INCLUDE_DIR="$work/libpq/include" -DPostgreSQL_LIBRARY="$work/libpq/lib/libpq.a"
    logged nice -n 10 cmake --build "$work/drivers-build" --parallel "${KVT_QT_JOBS:-8}"
    logged cmake --install "$work/drivers-build"
    cp "$work/libpq/bin/libpq.dll" "$qt_prefix/bin/"
    # PostgreSQL's licence asks for its notice beside every copy.
    mkdir -p "$qt_prefix/licenses"
    cp "$pg_src/COPYRIGHT" "$qt_prefix/licenses/postgresql.txt"
    [ -f "$qt_prefix/plugins/sqldrivers/qsqlpsql.dll" ] ||
        { echo "scripts/windows.sh: the PostgreSQL driver was not installed" >&2; exit 1; }
    printf 'libpq %s\nbuilt %s in %s s\n' "${pg_src##*/postgresql-}" "$(date -u +%FT%TZ)" \
        "$((SECONDS - started))" >"$driver_stamp"
    rm -rf "$work"
    echo "Qt PostgreSQL driver and libpq ${pg_src##*/postgresql-} for MinGW (built in $((SECONDS - started)) s)"
}

# Core, Gui, Widgets, Sql and Test for MinGW, with the windows, offscreen and minimal platform
# plugins; the host tools (moc, rcc, uic) are Debian's own, of the same version. The stamp
# holds the options: a toolchain built with others is built again.
qt_options=(-xplatform win32-g++ -release -shared -nomake examples -nomake tests -qt-host-path /usr
            -no-opengl -no-dbus -no-icu -no-openssl
            -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
            -no-feature-network -no-feature-printsupport -no-feature-concurrent
            -no-feature-xml -no-feature-vulkan -no-feature-tabletevent
            -no-sql-psql -no-sql-odbc -no-sql-mysql -no-sql-ibase -no-sql-oci -no-sql-db2
            -no-sql-sqlite)
build_qt() {
    if [ -f "$stamp" ] && grep -qxF "options: ${qt_options[*]}" "$stamp"; then
        echo "Qt $qt_version for MinGW: $qt_prefix (built before)"
        return 0
    fi
    rm -rf "$qt_prefix"
    ensure_deb_src
    start_toolchain_log
    write_toolchain
    local work=$qt_prefix.work
    rm -rf "$work"
    mkdir -p "$work/src"
    local started=$SECONDS
    (cd "$work/src" && logged apt-get source -qq qt6-base)
    local src
    src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -n "$src" ] || { echo "scripts/windows.sh: apt-get source qt6-base gave no source folder" >&2; exit 1; }
    mkdir -p "$work/build"
    (
        cd "$work/build"
        logged "$src/configure" -prefix "$qt_prefix" "${qt_options[@]}" \
            -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DFEATURE_system_doubleconversion=OFF
        logged nice -n 10 cmake --build . --parallel "${KVT_QT_JOBS:-8}"
        logged cmake --install .
    )
    rm -rf "$work"
    printf 'options: %s\nbuilt %s in %s s\n' "${qt_options[*]}" "$(date -u +%FT%TZ)" \
        "$((SECONDS - started))" >"$stamp"
    echo "Qt $qt_version for MinGW: $qt_prefix (built in $((SECONDS - started)) s)"
}

windows_build() {
    # kvtsim and the modem-line layer of the Linux build serve the Windows tests, and its kvtctl
    # draws the report the Windows one is compared with.
    scripts/build.sh default kvtsim kvt_modemshim kvtctl kvtreport
    [ -f build/windows/CMakeCache.txt ] || cmake --preset windows >/dev/null
    cmake --build --preset windows --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# kvt1.exe under Wine on a virtual screen, against kvtsim with unit 01 (alarms on channels 2
# and 7), after one click on Return Count: build/screenshots/kvt1-windows.png.
windows_screenshot() {
    unset WAYLAND_DISPLAY
    kvt_start_xvfb -screen 0 1024x768x24 -dpi 96
    mkdir -p build/screenshots
    local shot=build/screenshots/kvt1-windows.png
    export WINEPREFIX=$PWD/build/windows/wine KVT_LINUX_BUILD=$PWD/build/default
    # A window manager, as on a desktop: Wine's windows are then placed and drawn whole.
    kvt_start_window_manager
    scripts/lib/wine-run.sh --start
    KVT_SIM="24 --alarm 1:2,1:7" KVT_SIM_MODEM=1 scripts/lib/wine-run.sh build/windows/kvt1.exe \
        --port 24 >/dev/null 2>&1 &
    local runner=$!
    local window
    window=$(kvt_wait_for_window 30 'Serial KVT Unit RS-232 Test Program')
    sleep 2
    # Return Count has the focus as the window opens; a key press is the click's twin and
    # needs no pixel position through Wine's window frame.
    xdotool windowactivate --sync "$window" key --clearmodifiers space
    sleep 2
    import -window root "$shot"
    xdotool key --window "$window" alt+F4 || true
    sleep 0.5
    kill -TERM "$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    scripts/lib/wine-run.sh --stop
    kill -TERM "$kvt_window_manager_pid" 2>/dev/null || true
    kvt_stop_xvfb
    echo "Saved $shot"
}

# The waits' cost under Wine (bench/windows), with the Wine server's CPU time beside it; the
# Linux figures come from scripts/bench.sh waits.
windows_bench() {
    export WINEPREFIX=$PWD/build/windows/wine KVT_LINUX_BUILD=$PWD/build/default
    cmake --build --preset windows --target kvt_winwaitbench
    scripts/lib/wine-run.sh --start
    local server ticks_before ticks_after started_ms ended_ms hz
    server=$(pgrep -n wineserver)
    hz=$(getconf CLK_TCK)
    ticks_before=$(awk '{ print $14 + $15 }' "/proc/$server/stat")
    started_ms=$(date +%s%3N)
    echo "| wait under Wine (kvt_winwaitbench) | CPU of its process | wall |"
    echo "|---|---|---|"
    KVT_SIM="25" KVT_SIM_MODEM=1 KVT_TEST_PORT=25 scripts/lib/wine-run.sh \
        build/windows/kvt_winwaitbench.exe
    ticks_after=$(awk '{ print $14 + $15 }' "/proc/$server/stat")
    ended_ms=$(date +%s%3N)
    awk -v t=$((ticks_after - ticks_before)) -v hz="$hz" -v ms=$((ended_ms - started_ms)) \
        'BEGIN { printf "| the Wine server over the whole run | %.2f %% of a core | %.2f s |\n", 100 * t / hz / (ms / 1000), ms / 1000 }'
    scripts/lib/wine-run.sh --stop
}

windows_test() {
    export WINEPREFIX=$PWD/build/windows/wine
    local log
    log=$(mktemp)
    ctest --preset windows | tee "$log"
    sed -n 's/.*tests passed, \(.*\)/Windows tests under Wine: \1/p' "$log"
    rm -f "$log"
    windows_screenshot
}

version() {
    sed -n 's/.*kVersion\[\] = "\(.*\)";/\1/p' build/windows/generated/core/version.h
}

# The manuals as HTML, for a reader without Markdown: the README and docs/*.md, laid out as in
# the repository with their pictures, so that their links to one another (made .html by
# packaging/windows/mdlinks.lua) lead where they did.
windows_manuals() {
    local manual=$1 file title
    mkdir -p "$manual/docs/images"
    cp docs/images/* "$manual/docs/images/"
    for file in README.md docs/*.md; do
        title=$(sed -n '1s/^# //p' "$file")
        pandoc -f gfm -t html5 --standalone --metadata pagetitle="$title" \
            --lua-filter packaging/windows/mdlinks.lua -o "$manual/${file%.md}.html" "$file"
    done
    check_manual_links "$manual"
}

# Every link of the manuals that stays inside them leads to a file there, and to an anchor of it.
check_manual_links() {
    local manual=$1 page href target anchor broken=0
    while IFS= read -r page; do
        while IFS= read -r href; do
            case $href in *:* | '') continue ;; esac
            target=${href%%#*}
            anchor=
            [ "$target" = "$href" ] || anchor=${href#*#}
            target=$(dirname "$page")/${target:-$(basename "$page")}
            if [ ! -f "$target" ] || { [ -n "$anchor" ] && ! grep -qF "id=\"$anchor\"" "$target"; }; then
                echo "the manual ${page#"$manual"/} links to $href, which is not there" >&2
                broken=1
            fi
        done < <(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="(.*)"$/\2/')
    done < <(find "$manual" -name '*.html')
    [ "$broken" -eq 0 ] || exit 1
}

# A folder that runs where it is unpacked: the programs, Qt's DLLs and platform plugin, the
# MinGW runtime, the manuals; zipped, and wrapped in an installer.
windows_package() {
    local ver stage mingw=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
    ver=$(version)
    local name=kvt-$ver-windows-x64
    stage=build/windows/package/$name
    rm -rf build/windows/package
    mkdir -p "$stage/platforms" "$stage/styles" "$stage/sqldrivers"
    cp build/windows/kvt1.exe build/windows/kvtnet.exe build/windows/kvtstation.exe \
        build/windows/kvtctl.exe build/windows/kvtreport.exe "$stage/"
    cp "$qt_prefix"/bin/Qt6Core.dll "$qt_prefix"/bin/Qt6Gui.dll "$qt_prefix"/bin/Qt6Sql.dll \
        "$qt_prefix"/bin/Qt6Widgets.dll "$stage/"
    cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
    cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    cp "$qt_prefix/plugins/sqldrivers/qsqlite.dll" "$stage/sqldrivers/"
    cp "$qt_prefix/plugins/sqldrivers/qsqlpsql.dll" "$stage/sqldrivers/"
    cp "$qt_prefix/bin/libpq.dll" "$stage/"
    cp "$qt_prefix/licenses/postgresql.txt" "$stage/postgresql-copyright.txt"
    cp "$mingw/libgcc_s_seh-1.dll" "$mingw/libstdc++-6.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
    x86_64-w64-mingw32-strip "$stage"/*.exe
    local program
    local program size pngs
    for program in kvt1 kvtnet kvtstation; do
        pngs=()
        for size in 256 64 48 32 16; do
            rsvg-convert -w $size -h $size "packaging/org.kvttools.$program.svg" \
                -o "$stage/$program-$size.png"
            pngs+=("$stage/$program-$size.png")
        done
        convert "${pngs[@]}" "$stage/$program.ico"
        rm -f "${pngs[@]}"
    done
    cp packaging/copyright "$stage/copyright.txt"
    cp packaging/windows/readme.txt "$stage/readme.txt"
    windows_manuals "$stage/manual"
    (cd build/windows/package && zip -qr "$name.zip" "$name")
    makensis -V2 -DVERSION="$ver" -DSTAGE="$PWD/$stage" \
        -DOUTFILE="$PWD/build/windows/package/kvt-$ver-windows-x64-setup.exe" packaging/windows/kvt.nsi
    check_installer "$ver"
    echo "Packages: build/windows/package/$name.zip, build/windows/package/kvt-$ver-windows-x64-setup.exe"
}

# The installer, silent, into a scratch folder of the Wine prefix: the programs run from there,
# and the uninstaller leaves nothing behind.
check_installer() {
    local ver=$1
    export WINEPREFIX=$PWD/build/windows/wine
    scripts/lib/wine-run.sh --start
    local target=$WINEPREFIX/drive_c/kvt-installed
    rm -rf "$target"
    wine "build/windows/package/kvt-$ver-windows-x64-setup.exe" /S '/D=C:\kvt-installed' 2>/dev/null
    # The program runs with nothing on its path but what the installer put beside it.
    local shown
    shown=$(env -u WINEPATH wine "$target/kvtctl.exe" --version 2>/dev/null | tr -d '\r') || true
    [ "$shown" = "kvtctl $ver" ] || { echo "installed kvtctl says \"$shown\"" >&2; exit 1; }
    if [ ! -f "$target/platforms/qwindows.dll" ] || [ ! -f "$target/sqldrivers/qsqlite.dll" ] ||
        [ ! -f "$target/sqldrivers/qsqlpsql.dll" ] || [ ! -f "$target/libpq.dll" ] ||
        [ ! -f "$target/postgresql-copyright.txt" ] || [ ! -f "$target/uninstall.exe" ] ||
        [ ! -f "$target/kvtstation.exe" ]; then
        echo "the installer left out files" >&2
        exit 1
    fi
    local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KVT"
    if [ ! -f "$target/manual/README.html" ] || [ ! -f "$target/manual/docs/images/scan-report.png" ] ||
        [ ! -f "$menu/KVT manual.lnk" ] || [ ! -f "$menu/KVT test station (kvtstation).lnk" ]; then
        echo "the installer left out the manuals or the Start-menu entries" >&2
        exit 1
    fi
    # The report is drawn by kvtreport.exe with what the installer put beside it.
    local scratch
    scratch=$(mktemp -d)
    printf '%s\n' 'time,unit,status,reply_ms,stray,count1,count2,count3,count4,count5,count6,count7,count8,alarm1,alarm2,alarm3,alarm4,alarm5,alarm6,alarm7,alarm8,problem,answer' \
        '2027-01-04T10:00:00.000Z,1,answered,90,0,1348,1459,1570,1681,1792,1903,2014,2125,0,0,0,0,0,0,0,0,,' \
        '2027-01-04T10:00:02.000Z,1,answered,91,0,1350,1461,1572,1683,1794,1905,2016,2127,0,0,0,0,0,0,0,0,,' \
        >"$scratch/scan.csv"
    env -u WINEPATH wine "$target/kvtctl.exe" report "Z:${scratch//\//\\}\\scan.csv" \
        -o "Z:${scratch//\//\\}\\scan.pdf" >/dev/null 2>&1 || true
    if ! pdftotext "$scratch/scan.pdf" - 2>/dev/null | grep -q '^Unit 1$'; then
        echo "the installed kvtctl report drew no page" >&2
        exit 1
    fi
    rm -rf "$scratch"
    # The PostgreSQL driver loads, with libpq beside it: a server that is not there is then
    # a refused connection, not a missing driver.
    shown=$(env -u WINEPATH wine "$target/kvtctl.exe" records \
        --db postgresql://kvt@127.0.0.1:1/kvt 2>&1 | tr -d '\r') || true
    grep -q 'cannot open the records in postgresql://kvt@127.0.0.1:1/kvt: .*connect' <<<"$shown" ||
        { echo "installed kvtctl cannot reach PostgreSQL: \"$shown\"" >&2; exit 1; }
    wine "$target/uninstall.exe" /S '_?=C:\kvt-installed' 2>/dev/null
    rm -f "$target/uninstall.exe"
    rmdir "$target" 2>/dev/null || { echo "the uninstaller left files in $target" >&2; exit 1; }
    scripts/lib/wine-run.sh --stop
    echo "installer: installs, runs and uninstalls under Wine"
}

install_missing
started=$SECONDS
for step in "${steps[@]}"; do
    case $step in
    qt) build_qt && build_sqlite_driver && build_postgresql_driver ;;
    build) windows_build ;;
    test) windows_test ;;
    screenshot) windows_screenshot ;;
    package) windows_package ;;
    bench) windows_bench ;;
    esac
done
echo "scripts/windows.sh ${steps[*]}: $((SECONDS - started)) s"
