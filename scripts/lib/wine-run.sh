#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: CTest's CMAKE_CROSSCOMPILING_EMULATOR, and
# the Windows steps of scripts/windows.sh.
#   wine-run.sh PROGRAM.exe [ARGS...]   runs it, with Qt's and MinGW's DLLs on its path
#   wine-run.sh --start                 makes the Wine prefix if missing, keeps its server running
#   wine-run.sh --stop                  ends that server
# From the environment:
#   WINEPREFIX       the prefix (default build/windows/wine beside this script's project)
#   KVT_WINDOWS_QT   the Qt for MinGW whose DLLs the program loads
#   KVT_SIM="N OPTIONS..."   first starts kvtsim (of KVT_LINUX_BUILD) offering a unit line as
#                    port N, and links Wine's COMn to its pseudo-terminal; stops it afterwards
#   KVT_SIM_MODEM=1  preloads the tests' modem-line layer into Wine for that pseudo-terminal:
#                    Wine's wait for a byte and its RTS need modem lines, which a
#                    pseudo-terminal lacks. Its record goes to KVT_MODEM_LOG when set.
#   KVT_PULL_FILE    the program may create this file (its Windows path is in KVT_PULL_FILE_WIN)
#                    to have kvtsim end, as a pulled adapter would vanish
# Wine passes no variable whose name starts with QT_: give Qt's options as arguments.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$project/build/windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompt: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

case ${1:-} in
--start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
    fi
    # One server for the whole run: each program then starts in a fraction of a second.
    # (A server that runs already, for another program of the prefix, is as good.)
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # The first program of a prefix starts Wine's services, which outlive it holding its
    # outputs open (a test's pipe, which CTest then waits on): started here, they hold none.
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    exit 0
    ;;
--stop)
    wineserver -k 2>/dev/null || true
    exit 0
    ;;
"")
    echo "usage: wine-run.sh PROGRAM.exe [ARGS...] | --start | --stop" >&2
    exit 2
    ;;
esac

# A Unix path as Wine's drive Z: shows it.
windows_path() {
    local path=$1
    printf 'Z:%s\n' "${path//\//\\}"
}

mingw=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
qt=${KVT_WINDOWS_QT:?KVT_WINDOWS_QT names the Qt for MinGW}
export WINEPATH
WINEPATH="$(windows_path "$qt/bin");$(windows_path "$mingw");$(windows_path /usr/x86_64-w64-mingw32/lib)"

scratch=$(mktemp -d)
sim_pid=
watch_pid=
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    [ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null || true
    if [ -n "$sim_pid" ]; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    [ -z "${sim_link:-}" ] || rm -f "$sim_link"
    rm -rf "$scratch"
}
trap cleanup EXIT

if [ -n "${KVT_SIM:-}" ]; then
    read -r sim_port sim_options <<<"$KVT_SIM"
    kvtsim=${KVT_LINUX_BUILD:?KVT_LINUX_BUILD names the Linux build that has kvtsim}/sim/kvtsim
    # A runtime folder of its own, so that its alias meets no other simulator's.
    mkdir -m 700 "$scratch/run"
    # shellcheck disable=SC2086 # the options are words
    XDG_RUNTIME_DIR=$scratch/run "$kvtsim" --port "$sim_port" $sim_options \
        </dev/null >"$scratch/sim.log" 2>&1 &
    sim_pid=$!
    pty=
    for _ in $(seq 100); do
        pty=$(sed -n 's/^kvtsim: port [0-9]* is \(\/dev\/[^ ]*\) .*/\1/p' "$scratch/sim.log")
        [ -z "$pty" ] || break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$pty" ]; then
        echo "wine-run.sh: kvtsim did not start:" >&2
        cat "$scratch/sim.log" >&2
        exit 1
    fi
    mkdir -p "$WINEPREFIX/dosdevices"
    sim_link=$WINEPREFIX/dosdevices/com$sim_port
    ln -sfn "$pty" "$sim_link"
    if [ "${KVT_SIM_MODEM:-}" = 1 ]; then
        export LD_PRELOAD=$KVT_LINUX_BUILD/tests/support/kvt_modemshim.so
        export KVT_MODEM_DEVICE=$pty
    fi
    if [ -n "${KVT_PULL_FILE:-}" ]; then
        rm -f "$KVT_PULL_FILE"
        export KVT_PULL_FILE_WIN
        KVT_PULL_FILE_WIN=$(windows_path "$KVT_PULL_FILE")
        (
            while [ ! -e "$KVT_PULL_FILE" ]; do sleep 0.05; done
            kill -TERM "$sim_pid"
        ) &
        watch_pid=$!
    fi
fi

status=0
wine "$@" || status=$?
exit "$status"
