# shellcheck shell=bash
# kvtsim for the scripts that run a program against it; sourced, not run.
#   kvt_start_simulator BINARY LOG [OPTIONS...]
#       starts kvtsim with standard input from /dev/null (it then runs until it is told to
#       stop) and its output in LOG, and waits until its start line has arrived whole; prints
#       that line. Sets kvt_simulator_pid. Fails with what the simulator said when it ended or
#       did not report its port within ten seconds.
#   kvt_stop_simulator
#       stops it, if one was started, and waits for it (its port alias goes with it).
kvt_simulator_pid=

kvt_start_simulator() {
    local binary=$1 log=$2
    shift 2
    "$binary" "$@" </dev/null >"$log" 2>&1 &
    kvt_simulator_pid=$!
    local _
    for _ in $(seq 100); do
        # A line counts once its line end is there: the start line may arrive in pieces.
        if [ "$(wc -l <"$log")" -ge 1 ]; then
            if head -n 1 "$log" | grep -q '^kvtsim: port '; then
                head -n 1 "$log"
                return 0
            fi
            break
        fi
        kill -0 "$kvt_simulator_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "kvtsim did not report its port:" >&2
    cat "$log" >&2
    kvt_stop_simulator
    return 1
}

kvt_stop_simulator() {
    if [ -n "$kvt_simulator_pid" ]; then
        kill -TERM "$kvt_simulator_pid" 2>/dev/null || true
        wait "$kvt_simulator_pid" 2>/dev/null || true
        kvt_simulator_pid=
    fi
}
