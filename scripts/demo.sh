#!/usr/bin/env bash
# The main job: installs what is needed, builds, shows what a host sees of the built plug-in, and
# renders a short bass phrase through it. Files land in out/.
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
echo "== render =="
"$host" render "$vst3" out/phrase.wav out/phrase-default.wav
