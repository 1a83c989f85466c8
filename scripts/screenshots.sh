#!/usr/bin/env bash
# Writes review pictures into out/screenshots (never committed):
#   widgets.png  every widget of the library in each of its states, at 1x and 2x, with the pedal's artwork.
# Builds what it needs in build/ (or $BUILD_DIR), configuring it first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=out/screenshots

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOWGRINDER_BUILD_BENCH=OFF
fi
cmake --build "$build" -j 4 --target lowgrinder_widget_sheet
mkdir -p "$out"

# The sheet includes an alert box, which is a desktop window: without a display, Xvfb lends one.
run=()
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a)
fi
"${run[@]}" "$build/tests/ui/screenshots/lowgrinder_widget_sheet" "$out/widgets.png"
