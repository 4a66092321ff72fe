#!/usr/bin/env bash
# kvtctl.exe end to end under Wine, each case against a kvtsim of its own on port PORT:
#   kvtctl.sh KVTCTL.exe PORT
# Counts, a scan, a silent and a garbling unit, a port without a device, a usage error, the port
# list, --help, a test recorded to an SQLite file and read back, Ctrl-C.
set -uo pipefail
kvtctl=$1
port=$2
run=$(dirname "$0")/../../scripts/lib/wine-run.sh
failures=0
out=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -f "$out"; rm -rf "$scratch"' EXIT

# expect STATUS PATTERN "SIM OPTIONS" ARGS...: kvtctl's status and a line of its output.
expect() {
    local want=$1 pattern=$2 sim=$3
    shift 3
    local status=0
    KVT_SIM="$port $sim" KVT_SIM_MODEM=1 "$run" "$kvtctl" "$@" >"$out" 2>&1 || status=$?
    if [ "$status" -ne "$want" ] || ! grep -qE "$pattern" "$out"; then
        echo "FAIL: kvtctl $* (kvtsim $sim): status $status, wanted $want and /$pattern/:"
        sed 's/^/    /' "$out"
        failures=$((failures + 1))
    else
        echo "PASS: kvtctl $* (kvtsim $sim): status $status"
    fi
}

expect 0 '^alarm +- +- +ALARM +- +- +- +- +-' "--alarm 1:3" count --port "$port"
expect 0 '"alarms":\[false,false,true' "--alarm 1:3" count --port "$port" --json
expect 0 '^ +2 +1 +1 +0 +0 +0 ' "--units 1-3" scan --port "$port" --units 1-3 --rounds 1 --interval 0
expect 0 'CALIBRATION DONE' "" calibrate --port "$port" --unit 1 --rs485
expect 3 'no answer' "--silent 1" count --port "$port"
expect 4 '.' "--garble 1" count --port "$port"
expect 1 "Port $((port + 40)) \(COM$((port + 40))\): no such port\." "" count --port $((port + 40))
expect 2 'kvtctl --help' "" count --port x
# The port list names kvtsim's port, a link in Wine's dosdevices that neither the registry nor
# the device namespace lists, but that opens.
expect 0 "^$port +COM$port +system name +free" "" ports

# --help tells of what the Windows build has: its folders, its console's keys and SVG-less
# reports, and no word of Linux's.
expect 0 'Ctrl-Break 143, the console' "" --help
if grep -nE 'XDG_|~/|SIG[A-Z]|FIFO|\.svg' "$out"; then
    echo "FAIL: kvtctl --help names what the Windows build has not (above)"
    failures=$((failures + 1))
fi
expect 0 '^%LOCALAPPDATA%\\kvt\\records\.sqlite; ' "" --help

# The end-of-line test records to an SQLite file (Qt's SQLite driver shipped beside the
# programs), and records reads it back.
db="sqlite:Z:${scratch//\//\\}\\records.sqlite"
expect 0 '^record [-0-9a-f]+ in sqlite:' "" test --port "$port" --unit 1 --serial SN-WINE-1 --station wine --db "$db"
expect 0 '"serial": "SN-WINE-1"' "" records --json --serial SN-WINE-1 --db "$db"

# Ctrl-C (Wine turns SIGINT into the console's Ctrl-C event) during a scan's pause between
# polls: the pause ends at once, the summary says so, status 130.
ctrl_c() {
    local status=0 pid=
    KVT_SIM="$port --units 1-2" KVT_SIM_MODEM=1 "$run" "$kvtctl" scan --port "$port" \
        --units 1-2 --for 60 >"$out" 2>&1 &
    local runner=$!
    for _ in $(seq 100); do
        grep -q '^.* unit 1 answered' "$out" 2>/dev/null && break
        sleep 0.1
    done
    pid=$(pgrep -f "kvtctl.exe scan --port $port " | tail -n 1)
    [ -z "$pid" ] || kill -INT "$pid"
    wait "$runner" || status=$?
    if [ "$status" -ne 130 ] || ! grep -q 'ended by Ctrl-C' "$out"; then
        echo "FAIL: Ctrl-C during kvtctl scan: status $status, wanted 130 and 'ended by Ctrl-C':"
        sed 's/^/    /' "$out"
        failures=$((failures + 1))
    else
        echo "PASS: Ctrl-C during kvtctl scan: status $status"
    fi
}
ctrl_c

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
