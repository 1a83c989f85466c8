#!/usr/bin/env bash
# The LV2 metadata step on a bundle shaped as JUCE 7.0.5's helper writes it: scale points move into
# their parameter's range (a switch 0..1, a choice 0..3, a -12..12 dB trim), the plug-in gets its
# class and doap:Project, the e-mail its mailto:, the preset property a declaration; a second run
# changes nothing; and a file of another shape is refused rather than guessed at.
set -uo pipefail
tool=$1 fixtures=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
failures=0

cp -r "$fixtures/juce.lv2" "$work/mended.lv2"
for run in 1 2; do
    if ! "$tool" "$work/mended.lv2" lv2:DistortionPlugin || ! diff -u "$fixtures/expected.lv2/dsp.ttl" "$work/mended.lv2/dsp.ttl"; then
        echo "FAIL: run $run did not give the expected dsp.ttl"; failures=$((failures + 1))
    fi
done

# name | sed edit of the JUCE-shaped dsp.ttl | message
refusals=(
    'a scale point off both scales|s/rdf:value 0.666667 ;/rdf:value 7 ;/|plug:factor: scale point 2 has the value 7'
    'scale points without a range|/lv2:maximum 12/d|plug:trim: scale points without a usable lv2:minimum .. lv2:maximum'
    'no e-mail address|s/<someone@example.invalid>/<>/|the maintainer has no e-mail address'
    'no plug-in subject|s/a lv2:Plugin ;/a lv2:Thing ;/|declares no subject as "a lv2:Plugin ;"'
)
for row in "${refusals[@]}"; do
    IFS='|' read -r name edit message <<<"$row"
    rm -rf "$work/refused.lv2" && cp -r "$fixtures/juce.lv2" "$work/refused.lv2"
    sed -i "$edit" "$work/refused.lv2/dsp.ttl"
    before=$(md5sum < "$work/refused.lv2/dsp.ttl")
    output=$("$tool" "$work/refused.lv2" lv2:DistortionPlugin 2>&1)
    status=$?
    if [ "$status" -ne 1 ] || ! grep -qF -- "$message" <<<"$output" || [ "$(md5sum < "$work/refused.lv2/dsp.ttl")" != "$before" ]; then
        echo "FAIL: $name: exit $status, '$output' (expected exit 1, '$message', the file untouched)"; failures=$((failures + 1))
    else
        echo "ok: $name refused: $output"
    fi
done
[ "$failures" -eq 0 ]
