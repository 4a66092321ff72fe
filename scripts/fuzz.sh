#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan + UBSan) and runs each, as
# many at once as there are cores, installing what is missing first; prints what each did.
#   scripts/fuzz.sh              five minutes per target
#   scripts/fuzz.sh SECONDS      that long per target (CI runs them briefly)
# Each target starts from its checked-in corpus, tests/fuzz/corpus/<name>, and keeps what it
# learns in build/fuzz/corpus/<name> for the next run. An input that breaks a target (a crash,
# a sanitizer report, a broken property, a hang of more than 10 s) ends that target's run and is
# saved as build/fuzz/findings/<name>-crash-<hash> (or -timeout-, -oom-); the script then goes on
# with the others and ends with status 1. Once the cause is fixed, copy the input into the
# checked-in corpus under a name that says what it is: every build replays it as a test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
case $seconds in
'' | *[!0-9]*)
    echo "usage: scripts/fuzz.sh [seconds per target]" >&2
    exit 2
    ;;
esac

scripts/setup.sh
[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# ASan's default quarantine of 256 MB per target is what makes a long run's memory grow; a
# smaller one still catches a use after free within the same input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# A target for every corpus folder: fuzz_<name> is built from tests/fuzz/fuzz_<name>.cpp.
targets=()
for corpus in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
done
mkdir -p build/fuzz/findings

# One target's run; its verdict goes to build/fuzz/<name>.result for the table.
run_target() {
    local name=$1 corpus=build/fuzz/corpus/$1 log=build/fuzz/$1.log result=ok
    mkdir -p "$corpus"
    build/fuzz/tests/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix=build/fuzz/findings/"$name"- \
        "$corpus" tests/fuzz/corpus/"$name" >"$log" 2>&1 || result=finding
    echo "$result" >build/fuzz/"$name".result
}

# Each target fuzzes on a core of its own, as many at once as there are cores, so that a
# run takes its seconds per target on every core rather than one target after another.
jobs=$(nproc)
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_target "$name" &
done
wait

status=0
rows=()
for name in "${targets[@]}"; do
    log=build/fuzz/$name.log
    result=$(cat build/fuzz/"$name".result)
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    entries=$(find build/fuzz/corpus/"$name" -type f | wc -l)
    if [ "$result" = finding ]; then
        status=1
        result="FINDING, see $log"
    fi
    rows+=("$(printf '%-12s %8s %14s %10s %8s  %s' "$name" "$seconds" "${executions:-?}" \
        "${rate:-?}" "$entries" "$result")")
done

printf '\n%-12s %8s %14s %10s %8s  %s\n' target seconds executions exec/s corpus result
printf '%s\n' "${rows[@]}"
exit $status
