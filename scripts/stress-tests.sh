#!/usr/bin/env bash
# Runs the GUI tests (CTest label "gui") of the release build (build/) and of the AddressSanitizer
# build (build-asan/, configured as scripts/test-sanitizers.sh configures it) ROUNDS times, at twice
# as many tests at once as there are cores, while a CPU load of its own keeps every core busy, and
# prints each failure with its round. The tests must hold on a machine that is busy with other work.
#   scripts/stress-tests.sh [ROUNDS]        (default 10)
# It builds what the GUI tests need first. Each run's CTest output is kept in out/stress/; the exit
# status is 1 when any test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/configure.sh

rounds=${1:-10}
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [ROUNDS]" >&2
    exit 2
fi

cores=$(nproc)
logs=out/stress
mkdir -p "$logs"

gui_targets=(lowgrinder_gui_tests lowgrinder_lv2_library_tests lowgrinder_host TonvaleLowgrinder_VST3 TonvaleLowgrinder_LV2)

echo "== building the GUI tests (release and AddressSanitizer)"
configure_build build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$cores" --target "${gui_targets[@]}"
configure_build build-asan -DCMAKE_BUILD_TYPE=Release -DLOWGRINDER_SANITIZE=address,undefined -DLOWGRINDER_BUILD_BENCH=OFF > /dev/null
cmake --build build-asan -j "$cores" --target "${gui_targets[@]}"

# The sanitizers' settings, as scripts/test-sanitizers.sh has them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/host/lsan.supp"

# One busy process per core, started here and stopped however the script ends.
load=()
stop_load() {
    if [ ${#load[@]} -gt 0 ]; then
        kill "${load[@]}" 2> /dev/null || true
        wait "${load[@]}" 2> /dev/null || true
        load=()
    fi
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for ((core = 0; core < cores; ++core)); do
    (exec yes > /dev/null) &
    load+=($!)
done
echo "== a CPU load of $cores processes runs; $rounds rounds at -j $((2 * cores))"

failures=0
started=$SECONDS
for ((round = 1; round <= rounds; ++round)); do
    for build in build build-asan; do
        log="$logs/round-$round-$build.log"
        round_started=$SECONDS
        status=0
        (cd "$build" && ctest -L gui -j "$((2 * cores))" --timeout 1200 --output-on-failure) > "$log" 2>&1 || status=$?
        summary=$(grep -E "tests passed|No tests were found" "$log" | tail -1)
        echo "round $round, $build: $((SECONDS - round_started)) s, ${summary:-no summary (CTest exit status $status)}"

        if [ $status -ne 0 ]; then
            failed=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$build/Testing/Temporary/LastTestsFailed.log" 2> /dev/null || true)
            if [ -z "$failed" ]; then
                failures=$((failures + 1))
                echo "  FAILED (round $round, $build): CTest exit status $status; see $log"
            fi
            while read -r name; do
                [ -n "$name" ] || continue
                failures=$((failures + 1))
                echo "  FAILED (round $round, $build): $name"
            done <<< "$failed"
        fi
    done
done

echo "== $rounds rounds in $((SECONDS - started)) s: $failures failures (logs in $logs/)"
[ $failures -eq 0 ]
