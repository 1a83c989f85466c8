#!/usr/bin/env bash
# The main job: installs what is needed, builds, shows what a host sees of the built plug-in, and
# renders a short bass phrase through it at the default settings and at two contrasting ones.
# Files land in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh

host=build/host/lowgrinder_host_artefacts/Release/lowgrinder-host
artefacts=build/src/TonvaleLowgrinder_artefacts/Release
vst3="$artefacts/VST3/Tonvale Lowgrinder.vst3"
lv2="$artefacts/LV2/Tonvale Lowgrinder.lv2"

echo "== VST3 =="; "$host" info "$vst3"
echo "== LV2 ==";  "$host" info "$lv2"

mkdir -p out
./scripts/make-phrase.sh out/phrase.wav

echo "== default settings =="
"$host" render "$vst3" out/phrase.wav out/phrase-default.wav

echo "== clean: little gain, open tone =="
"$host" render "$vst3" out/phrase.wav out/phrase-clean.wav \
    --set gain=0.15 --set low=0.5 --set high=0.6 --set presence=0.3 --set level=0.7

echo "== grind: full gain, more lows and presence, 8 x oversampling =="
"$host" render "$vst3" out/phrase.wav out/phrase-grind.wav \
    --set gain=1 --set low=0.75 --set high=0.8 --set presence=0.6 --set level=0.4 --set oversampling=1
