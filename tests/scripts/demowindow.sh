#!/usr/bin/env bash
# scripts/demo.sh on a virtual screen, as the README has a newcomer without a display run it
# (scripts/demo.sh --virtual-screen): the kvt1 window comes up maximised, as on a desktop, and
# not at its smallest size with the grid cut off.
#   demowindow.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
# shellcheck source=scripts/lib/xvfb.sh
source "$source_dir/scripts/lib/xvfb.sh"
runtime=$(mktemp -d)
chmod 700 "$runtime"
demo=
finish() {
    if [ -n "$demo" ]; then
        # Its program first: the demo's own end (its simulator, its Xvfb) waits for it.
        pkill -TERM -P "$demo" 2>/dev/null || true
        kill -TERM "$demo" 2>/dev/null || true
        wait "$demo" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap finish EXIT
export XDG_RUNTIME_DIR=$runtime
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

KVT_BUILD_DIR=$build_dir "$source_dir/scripts/demo.sh" --virtual-screen >"$runtime/demo.log" 2>&1 &
demo=$!
# The demo names the display its Xvfb chose; a loaded two-core machine may take a while to start
# Xvfb, openbox and kvt1. What the demo said, the windows there are and the processes go with a
# failure.
for _ in $(seq 300); do
    DISPLAY=$(sed -n 's/^.* on the virtual screen \(:[0-9]*\),.*/\1/p' "$runtime/demo.log")
    [ -z "$DISPLAY" ] || break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
done
export DISPLAY
if [ -z "$DISPLAY" ]; then
    echo "the demo named no virtual screen; it said:"
    cat "$runtime/demo.log"
    exit 1
fi
if ! window=$(kvt_wait_for_window 80 "Serial KVT Unit RS-232 Test Program"); then
    echo "no kvt1 window within 80 s; the demo said:"
    cat "$runtime/demo.log"
    echo "windows on the screen:"
    xwininfo -root -tree 2>&1 | grep -iE "kvt|serial|openbox" || echo "(none of kvt1 or openbox)"
    echo "processes:"
    # shellcheck disable=SC2009 # the state and times of each, which pgrep does not show
    ps -eo pid,ppid,stat,etime,time,args | grep -E "[k]vt1|[o]penbox|[k]vtsim" || true
    exit 1
fi
WIDTH=0 HEIGHT=0
for _ in $(seq 300); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -ge 1000 ] && break
    sleep 0.1
done
echo "kvt1 window: ${WIDTH} x ${HEIGHT} on a 1280 x 800 screen"
if [ "$WIDTH" -lt 1000 ] || [ "$HEIGHT" -lt 600 ]; then
    echo "not maximised within 30 s; the demo said:"
    cat "$runtime/demo.log"
    echo "the window manager on the screen:"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>&1 || true
    xwininfo -root -tree 2>&1 | grep -iE "kvt|serial|openbox" || echo "(none of kvt1 or openbox)"
    # shellcheck disable=SC2009 # the state and times of each, which pgrep does not show
    ps -eo pid,ppid,stat,etime,time,args | grep -E "[k]vt1|[o]penbox|[k]vtsim" || true
fi
kill -TERM "$(xdotool getwindowpid "$window")"
wait "$demo" || true
demo=
[ "$WIDTH" -ge 1000 ] && [ "$HEIGHT" -ge 600 ]
