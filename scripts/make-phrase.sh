#!/usr/bin/env bash
# Writes a short phrase of plucked bass-register notes (48 kHz, mono, 32-bit float) to $1.
set -euo pipefail
out=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
notes=(E1 E1 G1 A1 E1 D2 B1 A1)
i=0
for note in "${notes[@]}"; do
    sox -q -n -r 48000 -c 1 -b 32 -e floating-point "$tmp/$(printf %02d $i).wav" \
        synth 0.4 pluck "$note" fade q 0.002 0.4 0.05 gain -3
    i=$((i + 1))
done
sox -q "$tmp"/*.wav "$out"
