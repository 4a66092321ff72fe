#!/usr/bin/env bash
# Builds the benchmarks of the default preset and runs them, installing what is missing first.
#   scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default --target kvt_bench_waits
build/default/bench/kvt_bench_waits "$@"
