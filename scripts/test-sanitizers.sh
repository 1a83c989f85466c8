#!/usr/bin/env bash
# Builds the unit and stress tests with AddressSanitizer + UndefinedBehaviorSanitizer, and again
# with ThreadSanitizer, each in its own folder, and runs them. Any sanitizer report fails the run.
# The GUI tests run in the AddressSanitizer build, which also makes the VST3 and LV2 bundles, the
# standalone and the console hosts, and runs the host battery on both, repeated in a random order
# (creating, processing and destroying instances off the message thread among its checks), and the
# lilv host's factor changes sent as LV2 hosts send them. What each build makes and leaves out is in
# scripts/sanitizer-settings.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/configure.sh
. scripts/sanitizer-settings.sh

# Arguments: build folder, sanitizers, the tests to leave out, then any targets built by this
# flavour only.
run_flavour() {
    local dir=$1 sanitize=$2 skip=$3
    shift 3
    configure_build "$dir" -DCMAKE_BUILD_TYPE=Release -DLOWGRINDER_SANITIZE="$sanitize" -DLOWGRINDER_BUILD_BENCH=OFF > /dev/null
    cmake --build "$dir" -j "$(nproc)" --target "${sanitizer_common_targets[@]}" "$@"
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 900 -E "$skip")
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
run_flavour build-asan address,undefined "$asan_skip" "${asan_targets[@]}"
echo "== ThreadSanitizer =="
run_flavour build-tsan thread "$tsan_skip" "${tsan_targets[@]}"
