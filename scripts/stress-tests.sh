#!/usr/bin/env bash
# Runs tests of the release build (build/) and of the AddressSanitizer build (build-asan/, configured
# as scripts/test-sanitizers.sh configures it) ROUNDS times while a CPU load of its own keeps every
# core busy, and prints each failure with its round. The tests must hold on a machine that is busy
# with other work.
#   scripts/stress-tests.sh [--whole] [ROUNDS]        (default 10 rounds)
# Without --whole, the GUI tests (CTest label "gui") at twice as many tests at once as there are
# cores. With --whole, the whole suite of each build, every label (unit, GUI, the host batteries and
# scripts, the lilv tests, the install tests), as CI runs it: the release build's under an X server
# of its own and the AddressSanitizer build's without the tests scripts/test-sanitizers.sh leaves out,
# each at as many tests at once as there are cores; every failure is printed with its output.
# STRESS_LOAD sets the number of busy processes (default: one per core). It builds what the tests
# need first. Each run's CTest output is kept in out/stress/; the exit status is 1 when any test
# failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/configure.sh
. scripts/sanitizer-settings.sh

usage() {
    echo "usage: $0 [--whole] [ROUNDS]" >&2
    exit 2
}
whole=false
if [ "${1:-}" = --whole ]; then
    whole=true
    shift
fi
rounds=${1:-10}
[ $# -le 1 ] && [[ "$rounds" =~ ^[1-9][0-9]*$ ]] || usage

cores=$(nproc)
load_processes=${STRESS_LOAD:-$cores}
[[ "$load_processes" =~ ^[0-9]+$ ]] || { echo "$0: STRESS_LOAD must be a number" >&2; exit 2; }
logs=out/stress
mkdir -p "$logs"

configure_build build -DCMAKE_BUILD_TYPE=Release > /dev/null
configure_build build-asan -DCMAKE_BUILD_TYPE=Release -DLOWGRINDER_SANITIZE=address,undefined -DLOWGRINDER_BUILD_BENCH=OFF > /dev/null
if $whole; then
    echo "== building everything of the release build and the AddressSanitizer build's tests"
    cmake --build build -j "$cores"
    cmake --build build-asan -j "$cores" --target "${sanitizer_common_targets[@]}" "${asan_targets[@]}"
    jobs=$cores
else
    gui_targets=(lowgrinder_gui_tests lowgrinder_lv2_library_tests lowgrinder_host TonvaleLowgrinder_VST3 TonvaleLowgrinder_LV2)
    echo "== building the GUI tests (release and AddressSanitizer)"
    cmake --build build -j "$cores" --target "${gui_targets[@]}" lowgrinder_hosting_gui_tests
    cmake --build build-asan -j "$cores" --target "${gui_targets[@]}"
    jobs=$((2 * cores))
fi

# The CTest command of one build.
run_suite() {
    local build=$1
    if ! $whole; then
        ctest -L gui -j "$jobs" --timeout 1200 --output-on-failure
    elif [ "$build" = build ]; then
        # As scripts/test.sh runs it: an X server holds the whole run for the tests that want one
        # and start none of their own.
        ../tests/ui/support/run-under-xvfb.sh ctest -j "$jobs" --timeout 1200 --output-on-failure
    else
        ctest -j "$jobs" --timeout 1200 --output-on-failure -E "$asan_skip"
    fi
}

# What CTest printed of the test NAME in LOG: its result line and the output that follows it, up to
# CTest's next line about a test.
failure_output() {
    awk -v name="$1" '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { printing = (index($0, " " name " ") > 0); if (printing) print; next }
        /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { printing = 0 }
        printing' "$2" | sed 's/^/      /'
}

# One busy process per core (or STRESS_LOAD of them), started here and stopped however the script ends.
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
for ((n = 0; n < load_processes; ++n)); do
    (exec yes > /dev/null) &
    load+=($!)
done
what="the GUI tests"
$whole && what="the whole suite"
echo "== a CPU load of $load_processes processes runs; $rounds rounds of $what at -j $jobs"

failures=0
started=$SECONDS
for ((round = 1; round <= rounds; ++round)); do
    for build in build build-asan; do
        log="$logs/round-$round-$build.log"
        round_started=$SECONDS
        status=0
        rm -f "$build/Testing/Temporary/LastTestsFailed.log"
        (cd "$build" && run_suite "$build") > "$log" 2>&1 || status=$?
        summary=$(grep -E "tests passed|No tests were found" "$log" | tail -1)
        echo "round $round, $build: $((SECONDS - round_started)) s, ${summary:-no summary (CTest exit status $status)}"

        if [ $status -ne 0 ]; then
            failed=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$build/Testing/Temporary/LastTestsFailed.log" 2> /dev/null || true)
            if [ -z "$failed" ]; then
                failures=$((failures + 1))
                echo "  FAILED (round $round, $build): exit status $status; the end of $log:"
                tail -n 30 "$log" | sed 's/^/      /'
            fi
            while read -r name; do
                [ -n "$name" ] || continue
                failures=$((failures + 1))
                echo "  FAILED (round $round, $build): $name"
                $whole && failure_output "$name" "$log"
            done <<< "$failed"
        fi
    done
done

echo "== $rounds rounds in $((SECONDS - started)) s: $failures failures (logs in $logs/)"
[ $failures -eq 0 ]
