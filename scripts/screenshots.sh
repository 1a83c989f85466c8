#!/usr/bin/env bash
# Writes review pictures into out/screenshots (never committed):
#   widgets.png  every widget of the library in each of its states, at 1x and 2x, with the pedal's artwork.
#   editor-*.png the editor as a host shows it through the VST3 wrapper: at 460x375, 650x530 and
#                1300x1060, with the settings panel open, on page B, and the About page; and with the
#                pointer resting on a knob, so its value bubble shows (editor-bubble-*.png): the
#                settings panel's dry/wet knob at the right edge, smallest, and a pedal knob at the
#                three sizes.
#   alert-*.png  each message box the editor shows (could not open the manual, a folder or the web
#                page, manual not found, newer preset, overwrite question, ...), at 1x and @2x.
# It also renews docs/editor-650x530.png, the picture in the README.
# Builds what it needs in build/ (or $BUILD_DIR), configuring it first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=out/screenshots

if [ ! -f "$build/CMakeCache.txt" ]; then
    . scripts/configure.sh
    configure_build "$build" -DCMAKE_BUILD_TYPE=Release -DLOWGRINDER_BUILD_BENCH=OFF
fi
cmake --build "$build" -j 4 --target lowgrinder_widget_sheet lowgrinder_alert_pictures lowgrinder_host TonvaleLowgrinder_VST3
mkdir -p "$out"

# The sheet includes an alert box, which is a desktop window: without a display, Xvfb lends one.
run=()
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a)
fi
"${run[@]}" "$build/tests/ui/screenshots/lowgrinder_widget_sheet" "$out/widgets.png"
"${run[@]}" "$build/tests/ui/screenshots/lowgrinder_alert_pictures" "$out"

# The editor through the VST3 wrapper, each picture on an X server of its own (the command moves the
# pointer and reads the screen), with its settings file in a scratch home.
host="$build/host/lowgrinder_host_artefacts/Release/lowgrinder-host"
vst3="$build/src/TonvaleLowgrinder_artefacts/Release/VST3/Tonvale Lowgrinder.vst3"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The user's preset folder as an installed plug-in leaves it: the factory bank copied in.
mkdir -p "$scratch/Documents/Morvex/Presets/TonvaleLowgrinder"
cp resources/presets/*.zorta "$scratch/Documents/Morvex/Presets/TonvaleLowgrinder/"
editor() {
    local name=$1; shift
    HOME="$scratch" xvfb-run -a -s "-screen 0 1600x1200x24" "$host" editor "$vst3" "$out/editor-$name.png" "$@"
}
editor 460x375 --scale 0.7077
editor 650x530
editor 1300x1060 --scale 2
editor settings --settings
editor page-b --page B --set gain=0.85 --set level=0.6
editor about --about
editor bubble-settings --hover dryWet --set dryWet=0.375
editor bubble-460x375 --scale 0.7077 --hover dryWet --set dryWet=0.375
editor bubble-650x530 --hover level
editor bubble-1300x1060 --scale 2 --hover gain
cp "$out/editor-650x530.png" docs/editor-650x530.png
cp "$out/editor-settings.png" docs/editor-settings.png   # the manual's picture of the settings panel
