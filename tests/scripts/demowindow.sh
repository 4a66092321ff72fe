#!/usr/bin/env bash
# scripts/demo.sh on a virtual screen, as the README has a newcomer without a display run it
# (xvfb-run -a scripts/demo.sh): the kvt1 window comes up maximised, as on a desktop, and not at
# its smallest size with the grid cut off.
#   demowindow.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -euo pipefail
    KVT_BUILD_DIR=$1 "$2/scripts/demo.sh" >"$3/demo.log" 2>&1 &
    demo=$!
    # A loaded two-core machine may take a while to start Xvfb, openbox and kvt1; what the demo
    # said, the windows there are and the processes go with a failure.
    if ! window=$(timeout 80 xdotool search --sync --onlyvisible \
        --name "Serial KVT Unit RS-232 Test Program" | head -n 1) || [ -z "$window" ]; then
        echo "no kvt1 window within 80 s; the demo said:"
        cat "$3/demo.log"
        echo "windows on the screen:"
        xwininfo -root -tree 2>&1 | grep -iE "kvt|serial|openbox" || echo "(none of kvt1 or openbox)"
        echo "processes:"
        ps -eo pid,ppid,stat,etime,time,args | grep -E "[k]vt1|[o]penbox|[k]vtsim" || true
        exit 1
    fi
    WIDTH=0 HEIGHT=0
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "$WIDTH" -ge 1000 ] && break
        sleep 0.1
    done
    kill -TERM "$(xdotool getwindowpid "$window")"
    wait "$demo" || true
    echo "kvt1 window: ${WIDTH} x ${HEIGHT} on a 1280 x 800 screen"
    [ "$WIDTH" -ge 1000 ] && [ "$HEIGHT" -ge 600 ]
' _ "$build_dir" "$source_dir" "$runtime"
