#!/usr/bin/env bash
# lowgrinder-host editor through one wrapper, with home folders whose preset folder and settings file
# are hostile: links to /dev/zero and /dev/urandom, FIFOs, 1,900 nested folders and a link to "/"
# in the preset folder, a settings file linked to one elsewhere. They stand where the editor looks
# when it opens: the settings file, the live preset ("Fat and Bright.zorta", which every program
# starts from) and the Init preset the list falls back to. Each run must open the editor, write its
# picture and exit 0 before a deadline: a device read whole crashes the host, a FIFO opened without
# care blocks it for ever, an unbounded walk of the folder holds up the editor.
#   hostile-files-test.sh HOST PLUGIN SCRATCH-FOLDER
set -uo pipefail
host=$1 plugin=$2 out=$3
deadline=120
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/checks.sh"

# A home folder of its own for one run; prints its path.
prepare() {
    local home="$out/$1/home"
    mkdir -p "$home/Documents/Morvex/Presets/TonvaleLowgrinder" "$home/Documents/Morvex/Settings"
    echo "$home"
}

presets() { echo "$1/Documents/Morvex/Presets/TonvaleLowgrinder"; }
settings() { echo "$1/Documents/Morvex/Settings/TonvaleLowgrinder.setting"; }

# Opens the editor with HOME set to the run's home folder; the host is stopped at the deadline.
open_editor() {
    local name=$1 home=$2
    count
    HOME="$home" timeout -k 10 "$deadline" "$host" editor "$plugin" "$out/$name/editor.png" > "$out/$name/log" 2>&1
    local code=$?
    case $code in
        0) [ -s "$out/$name/editor.png" ] || fail "$name: the host exited 0 but wrote no picture" ;;
        124 | 137) fail "$name: the editor never opened and closed within $deadline s; the host was stopped. $(tail -n 3 "$out/$name/log")" ;;
        *) fail "$name: the host exited $code (139 is a crash). $(tail -n 3 "$out/$name/log")" ;;
    esac
}

expect() {
    local what=$1; shift
    count
    "$@" || fail "$what"
}

# Links to devices.
home=$(prepare devices)
ln -s /dev/zero "$(settings "$home")"
ln -s /dev/urandom "$(presets "$home")/Fat and Bright.zorta"
ln -s /dev/zero "$(presets "$home")/Init.zorta"
open_editor devices "$home"
# Checked by kind before anything reads them: reading a link to /dev/zero never ends.
regular_settings() { [ -f "$1" ] && [ ! -L "$1" ] && grep -q morvexPluginProperty "$1"; }
expect "devices: the settings link should have been replaced by a settings file" regular_settings "$(settings "$home")"
expect "devices: the live preset's link should be left alone" test -L "$(presets "$home")/Fat and Bright.zorta"

# FIFOs.
home=$(prepare fifos)
mkfifo "$(settings "$home")" "$(presets "$home")/Fat and Bright.zorta" "$(presets "$home")/Init.zorta"
open_editor fifos "$home"
expect "fifos: the settings FIFO should be left alone" test -p "$(settings "$home")"
expect "fifos: the live preset's FIFO should be left alone" test -p "$(presets "$home")/Fat and Bright.zorta"

# A settings file the user keeps elsewhere, linked in: written where the link leads.
home=$(prepare linked)
kept="$out/linked/elsewhere/Lowgrinder.setting"
mkdir -p "$(dirname "$kept")"
echo '<morvexPluginProperty/>' > "$kept"
ln -s "$kept" "$(settings "$home")"
open_editor linked "$home"
expect "linked: the settings link should still be a link" test -L "$(settings "$home")"
expect "linked: the settings should have been written where the link leads" grep -q PluginProperties "$kept"

# Deep folders and a link to the root of the file system.
home=$(prepare deep)
chain="$(presets "$home")"
for _ in $(seq 1900); do chain="$chain/d"; done
mkdir -p "$chain"
echo '<morvexPatch/>' > "$chain/Bottom.zorta"
ln -s / "$(presets "$home")/Root"
open_editor deep "$home"
rm -rf "$out/deep/home/Documents"

finish
