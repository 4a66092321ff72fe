#!/usr/bin/env bash
# The test command: installs what is missing, checks that the C++ sources are as .clang-format
# lays them out and that shellcheck passes the scripts, then builds and runs every test
# headless, first in the default build, then the same suite under AddressSanitizer + UBSan,
# then each fuzz target for a short while.
#   scripts/test.sh                  all three, as CI runs them
#   scripts/test.sh asan             only the stages named: default, asan, fuzz
#   KVT_FUZZ_SECONDS=60 scripts/test.sh   a longer fuzz stage (default 20 s a target)
# What is built already is not built again, so a second run only runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(default asan fuzz)
for stage in "${stages[@]}"; do
    case $stage in
    default | asan | fuzz) ;;
    *)
        echo "usage: scripts/test.sh [default] [asan] [fuzz]" >&2
        exit 2
        ;;
    esac
done

scripts/setup.sh

# Every tracked .cpp and .h as clang-format would write it; fix with clang-format -i.
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! report=$(clang-format --dry-run -Werror "${sources[@]}" 2>&1); then
    echo "scripts/test.sh: clang-format would change these files (run clang-format -i on them):" >&2
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/    \1/p' <<<"$report" | sort -u >&2
    exit 1
fi

# Every tracked shell script, and the bash completion, as shellcheck reads them.
mapfile -t scripts < <(git ls-files '*.sh' 'packaging/*.bash-completion')
if ! shellcheck -x "${scripts[@]}" >&2; then
    echo "scripts/test.sh: shellcheck finds the problems above" >&2
    exit 1
fi

export QT_QPA_PLATFORM=offscreen
timings=()
passed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for stage in "${stages[@]}"; do
    started=$SECONDS
    echo "== $stage"
    if [ "$stage" = fuzz ]; then
        scripts/fuzz.sh "${KVT_FUZZ_SECONDS:-20}"
    else
        scripts/build.sh "$stage"
        ctest --preset "$stage" | tee "$log"
        passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")))
    fi
    timings+=("$stage $((SECONDS - started)) s")
done
echo "== ${timings[*]}"
# One closing line for whoever reads the log; a failure has stopped the script before this.
echo "tests: $passed passed, 0 failed"
