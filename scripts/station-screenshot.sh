#!/usr/bin/env bash
# kvtstation as an operator meets it, on a virtual 1080p screen (Xvfb) with a window manager
# (openbox), against kvtsim on port 2: a serial typed with real X key events and Enter, once
# with a healthy unit and once with a unit in alarm. Each time the record must be kept with
# that serial and outcome (read back with kvtctl records --json) and the verdict panel must read
# PASS on green, FAIL on red (a pixel of the screen). The screens go to
# build/screenshots/station-pass.png and station-fail.png.
#   KVT_BUILD_DIR=dir scripts/station-screenshot.sh   use the programs built in dir
#   KVT_SCREENSHOTS=dir                                 save the pictures there instead
# Port aliases, records and settings go to private folders, so nothing of the user's is met.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/xvfb.sh
source scripts/lib/simulator.sh

if [ -z "${KVT_BUILD_DIR:-}" ]; then
    scripts/setup.sh
    scripts/build.sh default kvtstation kvtctl kvtsim
fi
build=${KVT_BUILD_DIR:-build/default}
out=${KVT_SCREENSHOTS:-build/screenshots}
mkdir -p "$out"

private=$(mktemp -d)
chmod 700 "$private"
pids=()
finish() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    kvt_stop_simulator
    rm -rf "$private"
    kvt_stop_xvfb
}
trap finish EXIT
export XDG_RUNTIME_DIR=$private/runtime XDG_DATA_HOME=$private/data XDG_CONFIG_HOME=$private/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
kvt_start_xvfb -screen 0 1920x1080x24 -dpi 96
kvt_start_window_manager
pids+=("$kvt_window_manager_pid")

db=$private/records.sqlite

# The record of `serial` as kvtctl lists it, once it is there: its outcome and its length in
# milliseconds; nothing within a minute.
record_of() {
    local serial=$1 _ line
    for _ in $(seq 600); do
        line=$("$build/kvtctl/kvtctl" records --db "sqlite:$db" --serial "$serial" --json 2>/dev/null |
            sed -n 's/^ *"outcome": "\([a-z]*\)".*/\1/p' | tail -n 1) || true
        if [ -n "$line" ]; then
            echo "$line"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The colour of the screen at x, y as #RRGGBB.
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

# One unit: the simulator with its options, the station started on it, a serial typed.
run_unit() {
    local name=$1 serial=$2 want_outcome=$3 want_headline=$4 want_colour=$5
    shift 5
    kvt_start_simulator "$build/sim/kvtsim" "$private/kvtsim-$name.log" --port 2 --units 1 "$@" \
        >/dev/null
    "$build/linescreen/kvtstation" --port 2 --unit 1 --db "sqlite:$db" --station line-1 \
        --operator ada >"$private/station-$name.log" 2>&1 &
    local station=$!
    pids+=("$station")
    local window
    if ! window=$(kvt_wait_for_window 60 '^kvtstation'); then
        echo "no kvtstation window within 60 s; it said:" >&2
        cat "$private/station-$name.log" >&2
        echo "windows on the screen:" >&2
        xwininfo -root -tree 2>&1 | grep -iE "kvt|openbox" >&2 || echo "(none of kvtstation or openbox)" >&2
        echo "processes:" >&2
        ps -o pid,stat,etime,time,args -p "$station" >&2 || echo "(kvtstation has ended)" >&2
        return 1
    fi
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 1 # the window manager maximises, the window repaints
    xdotool type --delay 20 "$serial"
    local entered
    entered=$(date +%s%N)
    xdotool key Return
    local outcome
    if ! outcome=$(record_of "$serial"); then
        echo "$name: no record of $serial within a minute" >&2
        return 1
    fi
    local seen
    seen=$(( ($(date +%s%N) - entered) / 1000000 ))
    if [ "$outcome" != "$want_outcome" ]; then
        echo "$name: the record of $serial says $outcome, not $want_outcome" >&2
        return 1
    fi
    # The panel shows the verdict once the record is kept; its top left is the panel's colour,
    # clear of its text.
    local colour=
    for _ in $(seq 50); do
        colour=$(pixel 40 150)
        [ "$colour" = "$want_colour" ] && break
        sleep 0.1
    done
    import -window root "$out/station-$name.png"
    if [ "$colour" != "$want_colour" ]; then
        echo "$name: the verdict panel is $colour, not $want_colour ($want_headline)" >&2
        return 1
    fi
    echo "$name: $serial recorded as $outcome within $seen ms of Enter, the panel" \
        "$want_headline on $colour"
    kill -TERM "$station"
    wait "$station" 2>/dev/null || true
    kvt_stop_simulator
}

run_unit pass KVT-000101 pass PASS '#1B7F2E'
run_unit fail KVT-000102 fail FAIL '#C01C1C' --alarm 1:6
echo "Saved $out/station-pass.png and $out/station-fail.png"
