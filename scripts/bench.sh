#!/usr/bin/env bash
# Builds the benchmarks of the default preset and runs them, installing what is missing first;
# prints one table, with the machine it ran on. About two and a half minutes.
#   scripts/bench.sh                   every benchmark
#   scripts/bench.sh exchange flood    some of them: exchange, waits, scan, startup, flood, records
#   scripts/bench.sh --quick           few samples: only shows that every part works
# Run it on an otherwise idle machine: the figures are medians, but a busy machine still moves
# them. docs/performance.md says what each row measures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default --target kvt_bench
# Qt writes a lock file for every serial port it opens, in /var/lock, and syncs it to disk.
# An installed Debian keeps /run, and so /run/lock, on a tmpfs, where that costs nothing; on a
# machine where it is a disk (a container, say) every open and close of a port pays for the
# disk, which no user's machine does. There the benchmark runs with a tmpfs of its own on the
# lock directory, in a mount namespace of its own, which ends with it. KVT_BENCH_LOCKS=disk
# keeps the machine's. The table's title says which it was.
# The records' figures on a PostgreSQL server come from a throw-away cluster of pg_virtualenv
# (package postgresql-common) around the run, which the tests' runs of it take turns with
# (tests/records/CMakeLists.txt); without it those rows say NOT RUN.
bench=(build/default/bench/kvt_bench)
if command -v pg_virtualenv >/dev/null && command -v flock >/dev/null; then
    bench=(flock -o /tmp/kvt-pg_virtualenv.lock pg_virtualenv -t "${bench[@]}")
fi
locks=$(readlink -f /var/lock)
if [ "${KVT_BENCH_LOCKS:-tmpfs}" = tmpfs ] && [ "$(stat -f -c %T "$locks")" != tmpfs ] &&
    [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
    # shellcheck disable=SC2016 # $1 and $@ are the inner shell's own arguments
    exec unshare --mount --propagation private sh -c \
        'mount -t tmpfs -o mode=1777 kvt-bench-locks "$1" && shift && exec "$@"' \
        sh "$locks" "${bench[@]}" "$@"
fi
exec "${bench[@]}" "$@"
