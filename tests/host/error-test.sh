#!/usr/bin/env bash
# The console host as a user meets it: each row runs one command line and expects its exit status
# (0 done, 1 failed, 2 wrong command line) and a message (an extended regular expression) in its output.
set -uo pipefail
host=$1 vst3=$2 lv2=$3 work=$4
mkdir -p "$work" "$work/empty.vst3" "$work/empty.lv2" "$work/folder.wav"
cd "$work"
sox -q -n -r 48000 -c 1 -b 32 -e floating-point in.wav synth 0.3 pluck E1 gain -6
sox -q in.wav -c 2 stereo.wav
sox -q in.wav -r 44100 in44.wav
sox -q in.wav short.wav trim 0 0.2
sox -q in.wav louder.wav vol 1.01
sox -q -n -r 48000 -c 1 in.flac synth 0.1 sine 440
sox -q -n -r 48000 -c 1 -e u-law ulaw.wav synth 0.1 sine 300 gain -3
echo "not audio" > text.wav
: > void.wav

# exit | message | arguments (evaluated: "$vst3", "$lv2" and quotes work)
cases=(
    '0|^usage: lowgrinder-host COMMAND|--help'
    '0|^usage: lowgrinder-host render PLUGIN|render --help'
    '2|no command given|'
    "2|unknown command 'frobnicate'.*usage:|frobnicate"
    '2|info takes PLUGIN|info'
    '1|no plug-in at|info missing.vst3'
    '1|not a .vst3 or .lv2 bundle|info in.wav'
    '1|could not load a plug-in|info empty.vst3'
    '1|no LV2 plug-in is declared|info empty.lv2'
    '1|no plug-in at|check missing.lv2'
    '2|check takes PLUGIN|check'
    '2|--repeat 0: N must be a whole number|check "$vst3" --repeat 0'
    '2|--seed -3: S must be a whole number|check "$vst3" --seed -3'
    '2|--only nothing: no section of that name; the sections are: description, processing|check "$vst3" --only nothing'
    '0|\(VST3\) description: [^:]* [0-9]+ passed, 0 failed|check "$vst3" --only DESCRIPTION'
    '1|no such file: .*/nothing.wav|render "$vst3" nothing.wav out.wav'
    '1|text.wav is not an audio file|render "$vst3" text.wav out.wav'
    '1|void.wav is empty|render "$vst3" void.wav out.wav'
    '1|folder.wav is a folder|render "$vst3" folder.wav out.wav'
    '1|in.flac is FLAC audio, a format this host does not read|render "$vst3" in.flac out.wav'
    '1|ulaw.wav is a WAV file in an encoding this host does not read|render "$vst3" ulaw.wav out.wav'
    '1|out.flac: this host writes 32-bit float WAV only|render "$vst3" in.wav out.flac'
    '1|no such folder|render "$vst3" in.wav nowhere/out.wav'
    '2|render takes PLUGIN IN.wav OUT.wav|render "$vst3" in.wav'
    "2|unknown option '--bogus'|render \"\$vst3\" in.wav out.wav --bogus"
    "2|--set 'gain' is not NAME=VALUE|render \"\$vst3\" in.wav out.wav --set gain"
    "2|no parameter 'nosuch'; its parameters are: onBypass, inputVol, gain, low, high, presence, level, dryWet, oversampling|render \"\$vst3\" in.wav out.wav --set nosuch=0.5"
    '2|VALUE must be a normalised number from 0 to 1 or one of "1 x", "2 x", "4 x", "8 x"|render "$vst3" in.wav out.wav --set oversampling=9x'
    '2|VALUE must be a normalised number from 0 to 1$|render "$vst3" in.wav out.wav --set gain=loud'
    '2|VALUE must be a normalised number|render "$vst3" in.wav out.wav --set onBypass=2'
    '2|VALUE must be a normalised number|render "$vst3" in.wav out.wav --set onBypass=nan'
    '2|--at needs 2 value|render "$vst3" in.wav out.wav --at 0.1'
    '2|--at soon: SECONDS must be a number from 0 up|render "$vst3" in.wav out.wav --at soon gain=1'
    '2|--at 9 is past the end of the input \(0.300 s\)|render "$vst3" in.wav out.wav --at 9 gain=1'
    '0|set gain = 0.25000 .*set oversampling = 8 x .*set oversampling = 2 x .*set onBypass = Off|render "$vst3" in.wav out.wav --set Xolv_000100=0.25 --set oversampling=8x --set "oversampling=2 X" --set onBypass=off'
    '0|at 0.100000 s \(sample 4800\): oversampling = 4 x|render "$vst3" in.wav out.wav --at 0.1 Xolv_000610="4 x"'
    '0|set oversampling = 8 x \(1.000000\).*set onBypass = Off|render "$lv2" in.wav out.wav --set oversampling=8x --set Xolv_000000=Off'
    '0|\(VST3, not declared offline\)|render "$vst3" in.wav out.wav --not-offline'
    "2|--not-offline takes 0 values, not one after '='|render \"\$vst3\" in.wav out.wav --not-offline=yes"
    '2|compare takes A.wav B.wav|compare in.wav'
    '2|--tolerance x: T must be a number from 0 up|compare in.wav in.wav --tolerance x'
    '1|channels differ: 1 vs 2|compare in.wav stereo.wav'
    '1|sample rate differs: 48000 vs 44100 Hz|compare in.wav in44.wav'
    '1|length differs: 14400 vs 9600 samples|compare in.wav short.wav'
    '1|the files differ: [0-9]+ sample\(s\) beyond the tolerance 0.001|compare in.wav louder.wav --tolerance 0.001'
    '0|the files match \(tolerance 0.02\)|compare in.wav louder.wav --tolerance 0.02'
    '1|no such file|compare in.wav nothing.wav'
    '2|the window holds no step|steps in.wav --from 5'
    '1|first difference: sample 0 .*the files differ|compare in.wav louder.wav'
    '1|first difference: sample 4800 \(0.100000 s\).*the files differ: 4800 sample|compare in.wav louder.wav --from 0.1 --to 0.2'
    '2|compare: the window holds no sample|compare in.wav in.wav --from 0.3'
    '2|heard takes IN.wav OUT.wav|heard in.wav'
    '1|stereo.wav is not a render of in.wav|heard in.wav stereo.wav'
    '2|the window holds no sample|heard in.wav in.wav --from 5'
    '0|heard from: sample 14400 \(0.300000 s\), 9600 samples after the window.s start; not heard in the window|heard in.wav in.wav --from 0.1'
)

failures=0
for row in "${cases[@]}"; do
    IFS='|' read -r expected pattern arguments <<<"$row"
    eval "args=($arguments)"
    output=$("$host" "${args[@]}" 2>&1)
    status=$?
    output=${output//$'\n'/ }
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL (exit $status, expected $expected): $arguments -> $output"; failures=$((failures + 1))
    elif ! grep -qE -- "$pattern" <<<"$output"; then
        echo "FAIL (no '$pattern'): $arguments -> $output"; failures=$((failures + 1))
    else
        echo "ok: $arguments"
    fi
done

echo "$failures failure(s) in ${#cases[@]} cases"
[ "$failures" -eq 0 ]
