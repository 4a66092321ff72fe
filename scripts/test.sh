#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test headless.
#   scripts/test.sh            the default build
#   scripts/test.sh asan       the same suite under AddressSanitizer + UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/build.sh "$preset"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset"
