#!/usr/bin/env bash
# Renders a short stereo phrase through the built plug-in: the output keeps the input's format,
# differs from it and is finite; at 0 % dry/wet (factor x1) it is the input, bit for bit.
set -euo pipefail
host=$1 plugin=$2 work=$3
mkdir -p "$work"
sox -q -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 0.5 pluck E1 pluck E2 gain -3

"$host" render "$plugin" "$work/in.wav" "$work/out.wav"
[ "$(sox --i -s "$work/out.wav")" = "$(sox --i -s "$work/in.wav")" ] || { echo "length differs"; exit 1; }
[ "$(sox --i -c "$work/out.wav")" = 2 ] || { echo "channel count differs"; exit 1; }
[ "$(sox --i -r "$work/out.wav")" = 48000 ] || { echo "sample rate differs"; exit 1; }

if "$host" compare "$work/in.wav" "$work/out.wav" > "$work/wet.txt"; then
    cat "$work/wet.txt"; echo "the effect left the input unchanged"; exit 1
fi
cat "$work/wet.txt"
grep -q "^non-finite samples: 0 in A, 0 in B$" "$work/wet.txt" || { echo "the output is not finite"; exit 1; }

"$host" render "$plugin" "$work/in.wav" "$work/dry.wav" --set dryWet=0 --set oversampling=0
"$host" compare "$work/in.wav" "$work/dry.wav" || { echo "0 % dry/wet did not return the input"; exit 1; }
echo "render ok"
