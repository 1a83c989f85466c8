#!/usr/bin/env bash
# Builds the unit and stress tests with AddressSanitizer + UndefinedBehaviorSanitizer, and again
# with ThreadSanitizer, each in its own folder, and runs them. Any sanitizer report fails the run.
# The GUI tests run in the AddressSanitizer build, which also makes the VST3 and LV2 bundles, the
# standalone and the console hosts, and runs the host battery on both, repeated in a random order
# (creating, processing and destroying instances off the message thread among its checks), and the
# lilv host's factor changes sent as LV2 hosts send them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/configure.sh

# Arguments: build folder, sanitizers, the tests to leave out, then any targets built by this
# flavour only.
run_flavour() {
    local dir=$1 sanitize=$2 skip=$3
    shift 3
    configure_build "$dir" -DCMAKE_BUILD_TYPE=Release -DLOWGRINDER_SANITIZE="$sanitize" -DLOWGRINDER_BUILD_BENCH=OFF > /dev/null
    cmake --build "$dir" -j "$(nproc)" --target lowgrinder_dsp_tests lowgrinder_processor_tests lowgrinder_presets_tests "$@"
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 900 -E "$skip")
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# JUCE's LV2 hosting leaks a little inside its bundled lilv; the host battery meets it.
export LSAN_OPTIONS="suppressions=$PWD/tests/host/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
# The artwork generator draws on one thread, and the GUI tests run on the message thread alone: only
# the address and undefined-behaviour checks have anything to find in them. CTest starts an Xvfb
# server for each GUI test program. Of the host tests, the battery runs here: the renders, the editor
# pictures and size menus (hostile home folders included; their readers run under the sanitizers in
# the unit tests) and the command-line table add nothing under a sanitizer, jalv can't load a library
# built with one, and installing is the release build's.
run_flavour build-asan address,undefined \
    '^(host\.((VST3|LV2)\.(info|render|clicks|offline|wallclock|programs|editor_command|hostile_files|editor_menu_sizes|jalv_menu_sizes)|errors|lv2-metadata-step)|install\..*)$' \
    lowgrinder_artwork_tests lowgrinder_gui_tests TonvaleLowgrinder_VST3 TonvaleLowgrinder_LV2 lowgrinder_host \
    lowgrinder_lilv_host lowgrinder_lilv_values_tests lowgrinder_lv2_library_tests
echo "== ThreadSanitizer =="
# The plug-in bundles are not built here, so the tests that load or install them are left out.
run_flavour build-tsan thread '^(host|install|lilv)\.'
