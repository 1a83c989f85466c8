# Sourced by scripts/test-sanitizers.sh and scripts/stress-tests.sh: the sanitizers' run-time settings,
# the targets each sanitizer build makes, and the tests each leaves out. Expects to run in the
# source folder.

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# JUCE's LV2 hosting leaks a little inside its bundled lilv; the host battery meets it.
export LSAN_OPTIONS="suppressions=$PWD/tests/host/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

# Built by both flavours.
sanitizer_common_targets=(lowgrinder_dsp_tests lowgrinder_processor_tests lowgrinder_presets_tests)

# The artwork generator draws on one thread, and the GUI tests run on the message thread alone: only
# the address and undefined-behaviour checks have anything to find in them. CTest starts an Xvfb
# server for each GUI test case. Of the host tests, the battery runs here: the renders, the editor
# pictures and size menus (hostile home folders included; their readers run under the sanitizers in
# the unit tests) and the command-line table add nothing under a sanitizer, jalv can't load a library
# built with one, and installing is the release build's. The lilv host's audio-clock bounds are
# the release build's too: on a machine busy with other work a sanitizer's render seldom outruns the
# clock, so little is judged, and its tails wait on a timer the load and the sanitizer starve alike;
# the factor changes' paths still run here.
asan_targets=(lowgrinder_artwork_tests lowgrinder_gui_tests TonvaleLowgrinder_VST3 TonvaleLowgrinder_LV2 lowgrinder_host
    lowgrinder_lilv_host lowgrinder_lilv_values_tests lowgrinder_lv2_library_tests)
asan_skip='^(host\.((VST3|LV2)\.(info|render|clicks|offline|wallclock|programs|editor_command|hostile_files|editor_menu_sizes|jalv_menu_sizes)|errors|lv2-metadata-step)|lilv\.audio-bounds|install\..*)$'

# The plug-in bundles are not built in the ThreadSanitizer build, so the tests that load or install
# them are left out.
tsan_targets=()
tsan_skip='^(host|install|lilv)\.'
