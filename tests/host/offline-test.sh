#!/usr/bin/env bash
# Offline renders are repeatable: at every factor, the phrase rendered twice with the same settings
# and timed changes (gain, a factor change and back, the switch off and on) gives the same file bit
# for bit, and the sound is back at the end (two silent renders would be equal too).
set -euo pipefail
host=$1 plugin=$2 work=$3 phrase_maker=$4
mkdir -p "$work"
cd "$work"
"$phrase_maker" phrase.wav

factors=("1 x" "2 x" "4 x" "8 x")
failures=0
for i in "${!factors[@]}"; do
    factor=${factors[$i]}
    other=${factors[$(((i + 2) % 4))]}
    for run in 1 2; do
        "$host" render "$plugin" phrase.wav "run$run.wav" --set "oversampling=$factor" \
            --at 0.5 gain=0.95 --at 0.8 "oversampling=$other" --at 1.6 onBypass=off --at 1.8 onBypass=on \
            --at 2.0 "oversampling=$factor" > /dev/null
    done
    if ! "$host" compare run1.wav run2.wav --tolerance 0; then
        echo "FAIL: two offline renders at \"$factor\" differ"; failures=$((failures + 1))
    fi
    end=$("$host" steps run1.wav --from 2.8)
    echo "\"$factor\": end of the render: $end"
    if awk -v s="$(sed -E 's/^largest step: ([^ ]+) .*/\1/' <<<"$end")" 'BEGIN { exit !(s < 0.01) }'; then
        echo "FAIL: the sound is not back at the end of the render at \"$factor\""; failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
