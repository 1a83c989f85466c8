#!/usr/bin/env bash
# Renders a short stereo file through the built plug-in and checks the output's length and format.
set -euo pipefail
host=$1 plugin=$2 work=$3
mkdir -p "$work"
sox -q -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 0.5 sine 110 sine 220 gain -6
"$host" render "$plugin" "$work/in.wav" "$work/out.wav"
[ "$(sox --i -s "$work/out.wav")" = "$(sox --i -s "$work/in.wav")" ] || { echo "length differs"; exit 1; }
[ "$(sox --i -c "$work/out.wav")" = 2 ] || { echo "channel count differs"; exit 1; }
[ "$(sox --i -r "$work/out.wav")" = 48000 ] || { echo "sample rate differs"; exit 1; }
echo "render ok"
