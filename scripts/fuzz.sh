#!/usr/bin/env bash
# Builds the patch-reader fuzz target with clang (libFuzzer, address and undefined-behaviour
# sanitizers) in its own folder and runs it for a bounded time, seeded with the patch fixtures.
# Fails on any crash, sanitizer report or broken invariant.
#   scripts/fuzz.sh [seconds]     (default 60; FUZZ_BUILD_DIR and FUZZ_JOBS override the folder and -j)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${FUZZ_JOBS:-4}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOWGRINDER_FUZZ=ON -DLOWGRINDER_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target lowgrinder_fuzz_patch

# Work on a copy of the seeds, so what the fuzzer adds stays out of the repository.
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
cp tests/processor/fixtures/* tests/fuzz/seeds/* "$corpus/"

fuzzer="$(find "$build" -type f -name lowgrinder_fuzz_patch -perm -u+x | head -n 1)"
log="$build/fuzz.log"

set +e
"$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/" > "$log" 2>&1
status=$?
set -e

grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|cov: " "$log" | tail -n 3 || true
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz: FAILED (exit $status); reproducer in $build/" >&2
    exit "$status"
fi
echo "fuzz: no crash in ${seconds} s"
