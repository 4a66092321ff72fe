#!/usr/bin/env bash
# The scan report picture of the README and docs/kvtctl.md, made from a real watch: kvtsim with
# units 1 to 4 on a garbled line (one bit in 500 flipped), unit 3 silent and channel 7 of unit
# 2 in alarm, watched by kvtctl scan for a minute, then drawn by kvtctl report into
# docs/images/scan-report.png with its summary beside it (docs/images/scan-report.txt).
#   KVT_BUILD_DIR=dir scripts/report-picture.sh   use the programs built in dir
#   KVT_WATCH=5m scripts/report-picture.sh        watch longer
# Port aliases go to a private directory, so a demo running beside it is not disturbed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KVT_BUILD_DIR:-}" ]; then
    scripts/build.sh default kvtsim kvtctl kvtreport
fi
build=${KVT_BUILD_DIR:-build/default}
source scripts/lib/simulator.sh
out=docs/images
mkdir -p "$out"

runtime=$(mktemp -d)
finish() {
    kvt_stop_simulator
    rm -rf "$runtime"
}
trap finish EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

port=5
kvt_start_simulator "$build/sim/kvtsim" "$runtime/kvtsim.log" --port "$port" --units 1-4 \
    --silent 3 --garble 0.002 --alarm 2:7
echo "Watching units 1-4 for ${KVT_WATCH:-1m} ..."
status=0
"$build/kvtctl/kvtctl" scan --port "$port" --rs485 --units 1-4 --interval 0 \
    --for "${KVT_WATCH:-1m}" --csv "$runtime/watch.csv" >/dev/null || status=$?
# A silent unit and bad answers are what this watch is for: 3 and 4 are its usual ends.
if [ "$status" -ne 0 ] && [ "$status" -ne 3 ] && [ "$status" -ne 4 ]; then
    echo "kvtctl scan ended with status $status" >&2
    exit 1
fi
"$build/kvtctl/kvtctl" report "$runtime/watch.csv" \
    --title "kvtsim, units 1-4, unit 3 silent, line garbled" -o "$out/scan-report.png"
echo "Wrote $out/scan-report.png and $out/scan-report.txt"
