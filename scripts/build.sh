#!/usr/bin/env bash
# Configures and builds a preset (default: "default"), installing what is missing first.
#   scripts/build.sh [preset [target...]]   only the targets named, when any are
# The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once when that is set, else one a core.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
scripts/setup.sh
[ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build --preset "$preset" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
