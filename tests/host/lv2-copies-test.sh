#!/usr/bin/env bash
# The host loads the LV2 bundle it is given, even with another copy of the plug-in where JUCE's LV2
# host looks first (~/.lv2), and says that the other copy is there. The other copy here names itself
# differently, so the description shows which of the two was loaded.
set -euo pipefail
host=$1 lv2=$2 work=$3
rm -rf "$work"
mkdir -p "$work/home/.lv2"
cp -r "$lv2" "$work/home/.lv2/other.lv2"
sed -i 's/doap:name "Tonvale Lowgrinder"/doap:name "Another Copy"/' "$work/home/.lv2/other.lv2/dsp.ttl"
grep -q 'doap:name "Another Copy"' "$work/home/.lv2/other.lv2/dsp.ttl"

HOME="$work/home" "$host" info "$lv2" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
cat "$work/out.txt"
grep -Eq '^name: +Tonvale Lowgrinder$' "$work/out.txt" || { echo "FAIL: the other copy was loaded" >&2; exit 1; }
grep -Fq "is also installed in $work/home/.lv2/other.lv2" "$work/out.txt" ||
    { echo "FAIL: the other copy is not mentioned" >&2; exit 1; }
echo "ok: the bundle given was loaded, and the other copy named"
