#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo render need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ pkg-config make clang libclang-rt-14-dev
    # our mends of the framework, applied to a copy at configure time
    patch
    # framework (Debian ships JUCE as module sources plus juceaide)
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxrender-dev libxtst-dev libpng-dev libjpeg-dev zlib1g-dev
    # the standalone's JACK device type
    libjack-jackd2-dev
    # the user manual, built at build time; poppler-utils checks it
    pandoc weasyprint poppler-utils
    # opening the preset folder, the manual and web links; listing installed LV2 plug-ins
    xdg-utils lilv-utils
    # tests and benchmarks
    googletest libgtest-dev libbenchmark-dev xvfb xauth x11-utils
    liblilv-dev   # host/lilv: our LV2 host on lilv
    jalv jackd2 xdotool   # the editor's size menu in jalv.gtk3, on a JACK server of the test's own
    # fonts embedded at build time
    fonts-open-sans
    # demo phrase synthesis
    sox
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
