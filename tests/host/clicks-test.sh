#!/usr/bin/env bash
# Clicks of automation in a render: the bass phrase with "1 x" -> "8 x" at 1.0 s and the switch off
# at 2.2 s. Click ratio = the largest sample-to-sample step while a change runs / the largest step
# either setting makes on its own over the same time (each rendered steadily); 1.00 is inaudible, the
# limit is 1.05. (A cross-fade from a rough setting to a smooth one rightly makes the rough one's
# steps, so the smoother setting alone is no measure.) The sound must also be back after each change (as loud as the steady render of
# the new setting, which must not be silent itself), or a silent render would pass.
set -euo pipefail
host=$1 plugin=$2 work=$3 phrase_maker=$4
mkdir -p "$work"
cd "$work"
"$phrase_maker" phrase.wav

render() { "$host" render "$plugin" phrase.wav "$@" > /dev/null; }
render x1.wav
render x8.wav --set oversampling=8x
render x8-off.wav --set oversampling=8x --set onBypass=off
render changes.wav --at 1.0 oversampling=8x --at 2.2 onBypass=off

step() { "$host" steps "$1" --from "$2" --to "$3" | sed -E 's/^largest step: ([^ ]+) .*/\1/'; }

failures=0
# name | render with the change | the two steady settings | change window | window after the change
checks=(
    '"1 x" -> "8 x"|x1.wav x8.wav|1.0 1.6|1.7 2.1|x8.wav'
    'switch off|x8.wav x8-off.wav|2.2 2.25|2.3 3.2|x8-off.wav'
)
for row in "${checks[@]}"; do
    IFS='|' read -r name steady window after settled <<<"$row"
    read -r from to <<<"$window"
    read -r after_from after_to <<<"$after"
    during=$(step changes.wav "$from" "$to")
    steady_step=0
    for file in $steady; do
        s=$(step "$file" "$from" "$to")
        steady_step=$(awk -v a="$s" -v b="$steady_step" 'BEGIN { print (a > b ? a : b) }')
    done
    ratio=$(awk -v d="$during" -v s="$steady_step" 'BEGIN { printf "%.3f", (s > 0 ? d / s : 1e9) }')
    back=$(step changes.wav "$after_from" "$after_to")
    expected=$(step "$settled" "$after_from" "$after_to")
    echo "$name: largest step $during during the change, $steady_step steady: click ratio $ratio (limit 1.05);" \
         "after it $back against $expected steady"
    if awk -v r="$ratio" 'BEGIN { exit !(r > 1.05) }'; then
        echo "FAIL: $name clicks"; failures=$((failures + 1))
    fi
    if awk -v b="$back" -v e="$expected" 'BEGIN { exit !(b < 0.5 * e || e < 0.01) }'; then
        echo "FAIL: the sound did not come back after $name"; failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
