#!/usr/bin/env bash
# The main job: installs the packages, builds what the demo runs (the plug-in formats, the host and the
# manual), installs them (cmake --install: /usr/local and /opt/Morvex, see the README), shows what a
# host sees of the installed plug-in and renders a short bass phrase through it at the default
# settings and at two contrasting ones. Files land in out/. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

. scripts/configure.sh
configure_build build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)" --target \
    TonvaleLowgrinder_VST3 TonvaleLowgrinder_LV2 TonvaleLowgrinder_Standalone lowgrinder_host lowgrinder_manual
cmake --install build

host=/usr/local/bin/lowgrinder-host
vst3="/usr/local/lib/vst3/Tonvale Lowgrinder.vst3"
lv2="/usr/local/lib/lv2/Tonvale Lowgrinder.lv2"

echo "== installed LV2 plug-ins (lv2ls) =="
lv2ls | grep -F tonvale-lowgrinder || { echo "lv2ls does not list the installed plug-in" >&2; exit 1; }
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
