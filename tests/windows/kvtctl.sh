#!/usr/bin/env bash
# kvtctl.exe end to end under Wine, each case against a kvtsim of its own on port PORT:
#   kvtctl.sh KVTCTL.exe PORT
# Counts, a scan, a silent and a garbling unit, a port without a device, a usage error.
set -uo pipefail
kvtctl=$1
port=$2
run=$(dirname "$0")/../../scripts/lib/wine-run.sh
failures=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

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

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
