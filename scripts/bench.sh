#!/usr/bin/env bash
# Builds the benchmarks of the default preset and runs them, installing what is missing first;
# prints one table, with the machine it ran on. About a minute and a half.
#   scripts/bench.sh                   every benchmark
#   scripts/bench.sh exchange flood    some of them: exchange, waits, scan, startup, flood
#   scripts/bench.sh --quick           few samples: only shows that every part works
# Run it on an otherwise idle machine: the figures are medians, but a busy machine still moves
# them. docs/performance.md says what each row measures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default --target kvt_bench
build/default/bench/kvt_bench "$@"
