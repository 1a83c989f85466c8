#!/usr/bin/env bash
# Builds the unit and stress tests with AddressSanitizer + UndefinedBehaviorSanitizer, and again
# with ThreadSanitizer, each in its own folder, and runs them. Any sanitizer report fails the run.
# The GUI tests run in the AddressSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

# Arguments: build folder, sanitizers, then any test targets built by this flavour only.
run_flavour() {
    local dir=$1 sanitize=$2
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DLOWGRINDER_SANITIZE="$sanitize" -DLOWGRINDER_BUILD_BENCH=OFF > /dev/null
    cmake --build "$dir" -j "$(nproc)" --target lowgrinder_dsp_tests lowgrinder_processor_tests lowgrinder_presets_tests "$@"
    # The plug-in bundles are not built here, so the tests that load them through the host or install
    # them are left out.
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 900 -E '^(host|install)\.')
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
# The artwork generator draws on one thread, and the GUI tests run on the message thread alone: only
# the address and undefined-behaviour checks have anything to find in them. CTest starts an Xvfb
# server for each GUI test program.
run_flavour build-asan address,undefined lowgrinder_artwork_tests lowgrinder_gui_tests
echo "== ThreadSanitizer =="
run_flavour build-tsan thread
