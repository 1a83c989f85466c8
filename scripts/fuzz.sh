#!/usr/bin/env bash
# Builds the patch-reader fuzz targets with clang (libFuzzer, address and undefined-behaviour
# sanitizers) in their own folder and runs them, seeded with the patch fixtures and tests/fuzz/seeds:
#   1. lowgrinder_fuzz_patch_readers (an unprepared processor, fast) for at least FUZZ_READER_RUNS
#      inputs (default 300000), spread over FUZZ_JOBS processes and stopped after
#      FUZZ_READER_SECONDS (default 1200) at the latest, which fails the run: the limit only ends a
#      run that would otherwise take much of CI's time, so that a machine busy with other work still
#      gets through the inputs;
#   2. lowgrinder_fuzz_patch_prepared (every load settles the circuit, slow) for SECONDS seconds.
# Fails on any crash, sanitizer report or broken invariant, and prints each target's executions and
# coverage.
#   scripts/fuzz.sh [SECONDS]     (default 20; FUZZ_BUILD_DIR overrides the folder, FUZZ_JOBS the
#                                  number of fuzzing processes; the build uses every core)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

seconds="${1:-20}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${FUZZ_JOBS:-4}"
reader_runs="${FUZZ_READER_RUNS:-300000}"
reader_seconds="${FUZZ_READER_SECONDS:-1200}"

. scripts/configure.sh
CC=clang CXX=clang++ configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOWGRINDER_FUZZ=ON -DLOWGRINDER_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target lowgrinder_fuzz_patch_readers lowgrinder_fuzz_patch_prepared

find_fuzzer() { find "$build" -type f -name "$1" -perm -u+x | head -n 1; }

# Prints a target's executions and its coverage (the largest any of its processes reached); fails
# with the logs' tails on a finding.
report() {
    local name="$1" status="$2" executions="$3"
    shift 3
    local coverage
    coverage="$(grep -h -o -E 'DONE +cov: [0-9]+ ft: [0-9]+' "$@" | awk '$3 > c { c = $3 } $5 > f { f = $5 } END { print "coverage " c + 0 " edges, " f + 0 " features" }')"
    echo "fuzz: $name: $executions inputs, $coverage"
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$@" >&2
        echo "fuzz: $name FAILED (exit $status); reproducer in $build/" >&2
        exit "$status"
    fi
}

executions() { grep -h "^stat::number_of_executed_units" "$@" | awk '{ sum += $2 } END { print sum + 0 }'; }

# Each target works on a copy of the seeds, so what the fuzzer adds stays out of the repository.
seed_corpus() {
    rm -rf "$1"
    mkdir -p "$1"
    cp tests/processor/fixtures/* tests/fuzz/seeds/* "$1/"
}

# 1. The readers, unprepared: a share of the inputs per process, all processes on one corpus.
readers="$(find_fuzzer lowgrinder_fuzz_patch_readers)"
corpus="$build/fuzz-corpus-readers"
logs="$build/fuzz-logs-readers"
seed_corpus "$corpus"
rm -rf "$logs"
mkdir -p "$logs"
set +e
(cd "$logs" && "$root/$readers" "$root/$corpus" -jobs="$jobs" -workers="$jobs" \
    -runs=$(( (reader_runs + jobs - 1) / jobs )) -max_total_time="$reader_seconds" -max_len=4096 \
    -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$root/$build/" > jobs.log 2>&1)
status=$?
set -e
ran="$(executions "$logs"/fuzz-*.log)"
report "unprepared readers" "$status" "$ran" "$logs"/fuzz-*.log
if [ "$ran" -lt "$reader_runs" ]; then
    echo "fuzz: the unprepared readers ran $ran inputs, fewer than $reader_runs, in ${reader_seconds} s" >&2
    exit 1
fi

# 2. The readers on a prepared processor.
prepared="$(find_fuzzer lowgrinder_fuzz_patch_prepared)"
corpus="$build/fuzz-corpus-prepared"
log="$build/fuzz-prepared.log"
seed_corpus "$corpus"
set +e
"$prepared" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/" > "$log" 2>&1
status=$?
set -e
report "prepared readers" "$status" "$(executions "$log")" "$log"

echo "fuzz: no finding"
