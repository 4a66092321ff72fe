#!/usr/bin/env bash
# A picture of the kvt1 window for a person to look at: kvt1 runs on a virtual screen (Xvfb)
# with a window manager (openbox), so that it opens maximised as on a desktop, against kvtsim
# with unit 01 on port 2 (alarms on channels 2 and 7). After one click on Return Count the
# screen is saved to build/screenshots/kvt1.png; the window as it opens goes to
# build/screenshots/kvt1-start.png.
#   KVT_BUILD_DIR=dir scripts/screenshot.sh   use the programs built in dir instead of building
#   QT_SCALE_FACTOR=2 scripts/screenshot.sh    the same desktop at twice the pixels, as on a
#                                              high-DPI screen; saved as kvt1@2x.png and
#                                              kvt1@2x-start.png
# Port aliases go to a private directory, so a demo running beside it is not disturbed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/xvfb.sh

scripts/setup.sh
if [ -z "${KVT_BUILD_DIR:-}" ]; then
    scripts/build.sh default kvt1 kvtsim
fi
screen=$(awk -v s="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%dx%dx24", 1024 * s, 768 * s }')

build=${KVT_BUILD_DIR:-build/default}
out=build/screenshots
name=kvt1${QT_SCALE_FACTOR:+@${QT_SCALE_FACTOR}x}
mkdir -p "$out"

runtime=$(mktemp -d)
pids=()
finish() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$runtime"
    kvt_stop_xvfb
}
trap finish EXIT
export XDG_RUNTIME_DIR=$runtime
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
kvt_start_xvfb -screen 0 "$screen" -dpi 96

kvt_start_window_manager
pids+=("$kvt_window_manager_pid")

source scripts/lib/simulator.sh
kvt_start_simulator "$build/sim/kvtsim" "$runtime/kvtsim.log" --units 1 --port 2 \
    --alarm 1:2,1:7 >/dev/null
pids+=("$kvt_simulator_pid")

"$build/single/kvt1" &
pids+=($!)
window=$(kvt_wait_for_window 20 'Serial KVT Unit RS-232 Test Program')
sleep 1 # the window manager maximises, the window repaints
import -window root "$out/$name-start.png"

# Return Count sits at 480, 360 twips, 1215 x 375: its middle is about pixel 72, 36, times the
# scale factor.
read -r x y < <(awk -v s="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%d %d\n", 72 * s, 36 * s }')
xdotool mousemove --window "$window" "$x" "$y" click 1
sleep 1
import -window root "$out/$name.png"
echo "Saved $out/$name-start.png and $out/$name.png"
