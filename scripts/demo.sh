#!/usr/bin/env bash
# Quick start: installs what is missing, builds, starts kvtsim and runs a tester against it.
#   scripts/demo.sh             kvt1, the single-unit tester, with unit 01 on port 2
#   scripts/demo.sh kvtnet      kvtnet, the network tester, with units 1 to 4 on port 3
#   KVT_BUILD_DIR=dir scripts/demo.sh   use the programs built in dir instead of building
# The program needs a display; without one, run the demo on a virtual screen of its own:
#   scripts/demo.sh --virtual-screen [kvt1|kvtnet]
# When the program ends, the simulator is stopped and its port alias goes with it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/xvfb.sh

virtual_screen=
if [ "${1:-}" = --virtual-screen ]; then
    virtual_screen=1
    shift
fi
program=${1:-kvt1}
case $program in
kvt1)
    binary=single/kvt1
    # Alarms on two channels, so that the grid shows both colours.
    # shellcheck disable=SC2054 # the comma belongs to --alarm's list
    simulator_options=(--units 1 --port 2 --alarm 1:2,1:7)
    ;;
kvtnet)
    binary=network/kvtnet
    simulator_options=(--units 1-4 --port 3)
    ;;
*)
    echo "usage: scripts/demo.sh [--virtual-screen] [kvt1|kvtnet]" >&2
    exit 2
    ;;
esac

if [ -n "${KVT_BUILD_DIR:-}" ]; then
    build=$KVT_BUILD_DIR
else
    # Only what the demo runs: the tests and benchmarks would take minutes more.
    scripts/build.sh default kvt1 kvtnet kvtsim
    build=build/default
fi
if [ -z "$virtual_screen" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<EOF
scripts/demo.sh: everything is installed and built, but there is no display to show the
$program window on (DISPLAY and WAYLAND_DISPLAY are both empty, as in an ssh session without
X forwarding or a container).

Either run the demo where a desktop is running, or log in with "ssh -X", or run it on a
virtual screen:

    scripts/demo.sh --virtual-screen $program

On a virtual screen nobody sees the window; the demo then only shows that everything builds
and starts (stop it with Ctrl-C). For a picture of the kvt1 window, run scripts/screenshot.sh.
EOF
    exit 1
fi

simulator=$build/sim/kvtsim
if [ ! -x "$simulator" ]; then
    echo "scripts/demo.sh: $simulator is not built." >&2
    exit 1
fi
if [ ! -x "$build/$binary" ]; then
    echo "scripts/demo.sh: $program is not built yet ($build/$binary is missing)." >&2
    exit 1
fi

source scripts/lib/simulator.sh
simulator_log=$(mktemp)
window_manager=
# shellcheck disable=SC2317 # called by the trap below
finish() {
    if [ -n "$kvt_simulator_pid" ]; then
        kvt_stop_simulator
        echo "Simulator stopped."
    fi
    if [ -n "$window_manager" ]; then
        kill -TERM "$window_manager" 2>/dev/null || true
        wait "$window_manager" 2>/dev/null || true
    fi
    rm -f "$simulator_log"
    kvt_stop_xvfb
}
trap finish EXIT
trap 'exit 130' INT TERM

if [ -n "$virtual_screen" ]; then
    unset WAYLAND_DISPLAY
    kvt_start_xvfb -screen 0 1280x800x24 -dpi 96
    echo "scripts/demo.sh: $program runs on the virtual screen $DISPLAY, which nobody sees"
fi

# The window opens maximised as a window manager makes it; a bare X server (Xvfb) has none
# and shows it at its smallest size with the grid cut off. openbox takes the display only where
# no window manager runs: on a desktop it finds one and ends at once.
if [ -n "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v openbox >/dev/null; then
    # A window manager that cannot take the screen leaves the window at its smallest, no more.
    kvt_start_window_manager || true
    window_manager=$kvt_window_manager_pid
fi

kvt_start_simulator "$simulator" "$simulator_log" "${simulator_options[@]}" || {
    echo "scripts/demo.sh: the simulator did not start." >&2
    exit 1
}

if [ "$program" = kvt1 ]; then
    cat <<'EOF'

kvt1 opens maximised. On the left: the buttons Return Count, Calibrate, Reset Counts,
Clear Recv'd Data and Exit, and the Comms Port box with 2, where the simulated unit 01 waits.
In the middle: the channel grid, eight rows with a count box ("0000") and an alarm box (green)
each. On the right: the help texts in red on grey, and the Reset Channel box ("000"). At the
bottom: the Command String and Return String boxes.

What to click:
  Return Count       the frame appears in Command String and the unit's answer in Return
                     String; the grid fills with the eight counts, and the alarm boxes of
                     channels 2 and 7 turn red. Click again: the counts have moved on.
  the box beside     each click picks the next channel: 001 to 008, then 000 (all channels).
  Reset Channel
  Reset Counts       resets the chosen channel (000: all of them); the next Return Count shows
                     those counts starting again from 0000.
  Calibrate          sends the calibrate command; the answer shows in Return String.
  Clear Recv'd Data  empties Return String.
  Exit               ends kvt1, as closing the window does; the simulator stops with it.
A number typed into Comms Port is used from the next Return Count on; a port that cannot be
opened ends the program with a message.

EOF
else
    cat <<'EOF'

kvtnet opens maximised, with 3 in its Comm Port box, where units 1 to 4 wait.

What to click:
  Return Count       polls the unit shown (1) and shows its raw answer in Returned Data.
  Auto Scan          type 4 into "Number of Units on Network", click Auto Scan so the box
                     beside it reads On, then Return Count: units 1 to 4 are polled in turn,
                     about 2.2 seconds apart. Click Auto Scan again to stop after the next
                     poll.
  Calibrate, Reset Count   go to the unit in "Reset and Cal Unit Number"; the box beside
                     Reset Channel picks the channel (000: all) with each click.
  Exit               ends kvtnet; the simulator stops with it.

EOF
fi

status=0
"$build/$binary" || status=$?
exit "$status"
