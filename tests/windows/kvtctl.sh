#!/usr/bin/env bash
# kvtctl.exe end to end under Wine, each case against a kvtsim of its own on port PORT:
#   kvtctl.sh KVTCTL.exe PORT          counts, a scan, a silent and a garbling unit, a port
#                                      without a device, usage errors, the port list, --help, a
#                                      test recorded to an SQLite file and read back, Ctrl-C
#   kvtctl.sh KVTCTL.exe PORT server   under pg_virtualenv: the records on its PostgreSQL
#                                      server, reached over 127.0.0.1 with the password from
#                                      the files libpq reads on Windows, and the station's
#                                      file while the server is stopped
set -uo pipefail
kvtctl=$1
port=$2
cases=${3:-line}
run=$(dirname "$0")/../../scripts/lib/wine-run.sh
failures=0
out=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -f "$out"; rm -rf "$scratch"' EXIT

# expect STATUS PATTERN "SIM OPTIONS" ARGS...: kvtctl's status and a line of its output.
expect() {
    local want=$1 pattern=$2 sim=$3
    shift 3
    local status=0 shown=$*
    # The server's password, given in a URL, is not shown here either.
    [ -z "${password:-}" ] || shown=${shown//"$password"/PASSWORD}
    KVT_SIM="$port $sim" KVT_SIM_MODEM=1 "$run" "$kvtctl" "$@" >"$out" 2>&1 || status=$?
    if [ "$status" -ne "$want" ] || ! grep -qE "$pattern" "$out"; then
        echo "FAIL: kvtctl $shown (kvtsim $sim): status $status, wanted $want and /$pattern/:"
        sed 's/^/    /' "$out"
        failures=$((failures + 1))
    else
        echo "PASS: kvtctl $shown (kvtsim $sim): status $status"
    fi
}

# check WHAT COMMAND...: a condition of the server's, as a case.
check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

# kvtctl's output in the last case holds no password.
password_hidden() {
    ! grep -qF "$password" "$out"
}

# What the server holds: the test records of a serial.
on_server() {
    PGPASSWORD=$password psql -X -tA -d "$server_db" -c "SELECT count(*) FROM test_records WHERE serial = '$1'"
}

if [ "$cases" = server ]; then
    if [ -z "${PGPORT:-}" ] || [ -z "${PGPASSWORD:-}" ]; then
        echo "kvtctl.sh: the server cases run under pg_virtualenv" >&2
        exit 1
    fi
    server_db=kvt_wine_$$
    password=$PGPASSWORD
    # kvtctl is given no password but what libpq finds in its files.
    unset PGPASSWORD
    PGPASSWORD=$password createdb "$server_db" || exit 1
    trap 'PGPASSWORD=$password dropdb --if-exists "$server_db"; rm -f "$out"; rm -rf "$scratch"' EXIT
    url="postgresql://$PGUSER@127.0.0.1:$PGPORT/$server_db"
    appdata=$(winepath -u "$("$run" cmd.exe /c 'echo %APPDATA%' | tr -d '\r')")
    localappdata=$(winepath -u "$("$run" cmd.exe /c 'echo %LOCALAPPDATA%' | tr -d '\r')")
    # The station's own file starts empty: what waits there is this run's.
    rm -f "$localappdata/kvt/records.sqlite"
    mkdir -p "$appdata/postgresql"
    echo "127.0.0.1:$PGPORT:*:$PGUSER:$password" >"$appdata/postgresql/pgpass.conf"

    # The password from %APPDATA%\postgresql\pgpass.conf, where libpq looks on Windows.
    expect 0 "^record [-0-9a-f]+ in ${url//./\\.}" "" test --port "$port" --unit 1 \
        --serial SN-WINE-PG1 --station wine --db "$url"
    check "the test passed" grep -q '^PASS' "$out"
    check "the server holds SN-WINE-PG1" test "$(on_server SN-WINE-PG1)" = 1
    rm -f "$appdata/postgresql/pgpass.conf"

    # The password from the file PGPASSFILE names.
    echo "127.0.0.1:$PGPORT:*:$PGUSER:$password" >"$scratch/pgpass"
    chmod 600 "$scratch/pgpass"
    passfile="Z:${scratch//\//\\}\\pgpass"
    PGPASSFILE=$passfile expect 0 '"serial": "SN-WINE-PG1"' "" records \
        --json --serial SN-WINE-PG1 --db "$url"

    # The server stopped: the verdict, and the record waits in the station's file; the
    # password given in the URL is never shown.
    pg_ctlcluster "$PGVERSION" regress stop || exit 1
    secret_url="postgresql://$PGUSER:$password@127.0.0.1:$PGPORT/$server_db"
    expect 0 "the record [-0-9a-f]+ waits in sqlite:.*records\.sqlite" "" test --port "$port" \
        --unit 1 --serial SN-WINE-PG2 --station wine --db "$secret_url"
    check "the password is not shown" password_hidden
    pg_ctlcluster "$PGVERSION" regress start || exit 1
    check "the server has not SN-WINE-PG2 yet" test "$(on_server SN-WINE-PG2)" = 0

    # records sync sends it once.
    PGPASSFILE=$passfile expect 0 '^sent 1 record\(s\) to ' "" records sync --db "$url"
    PGPASSFILE=$passfile expect 0 '^sent 0 record\(s\) to ' "" records sync --db "$url"
    check "the server holds SN-WINE-PG2 once" test "$(on_server SN-WINE-PG2)" = 1

    [ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
    echo "all passed"
    exit 0
fi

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

# The Windows programs' libpq has no TLS: an sslmode that insists on it is refused before the
# test starts, with no server there to ask.
expect 2 '^kvtctl: --db: sslmode=verify-full needs TLS, which the PostgreSQL client of the Windows programs has not; give sslmode=prefer' \
    "" test --port "$port" --unit 1 --serial SN-WINE-TLS \
    --db 'postgresql://kvt@127.0.0.1:1/kvt?sslmode=verify-full'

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
