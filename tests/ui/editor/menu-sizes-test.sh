#!/usr/bin/env bash
# The editor's size menu through one wrapper in lowgrinder-host: each size item, chosen from Medium
# with the real pointer, and a drag of the editor's corner give the window holding the editor its size
# (the wrapper may round by a pixel), the plug-in's window inside it fills it, the scale the editor
# stored is the window's, and the picture written is the window.
#   menu-sizes-test.sh HOST PLUGIN SCRATCH-FOLDER
set -uo pipefail
host=$1 plugin=$2 out=$3
rm -rf "$out" && mkdir -p "$out/home"
export HOME="$out/home"   # the editor writes its settings file under the documents folder
. "$(dirname "$0")/checks.sh"

# name, expected width and height, what the pointer does
while read -r item width height action; do
    name=${item// /-}
    if [ "$action" = menu ]; then set -- --menu "Resize to $item"; else set -- $action; fi
    count
    if ! "$host" editor "$plugin" "$out/$name.png" "$@" > "$out/$name.log" 2>&1; then
        fail "$* exited non-zero: $(cat "$out/$name.log")"
        continue
    fi
    # "window W x H, plug-in window W x H, editor scale S"
    read -r w h pw ph scale < <(sed -n 's/^window \([0-9]*\) x \([0-9]*\), plug-in window \([0-9]*\) x \([0-9]*\), editor scale \(.*\)$/\1 \2 \3 \4 \5/p' "$out/$name.log")
    count
    if [ -z "${scale:-}" ]; then
        fail "$item: no window report in: $(cat "$out/$name.log")"
        continue
    fi
    count
    [ "$w" -eq "$width" ] && [ $((h - height)) -ge -1 ] && [ $((h - height)) -le 1 ] \
        || fail "$item: the window is $w x $h, expected $width x $height"
    count
    [ "$pw x $ph" = "$w x $h" ] || fail "$item: the plug-in's window is $pw x $ph in a window of $w x $h"
    count
    awk -v s="$scale" -v w="$w" 'BEGIN { exit !(int(650 * s + 0.5) == w) }' \
        || fail "$item: the editor stored scale $scale (650 x it: $(awk -v s="$scale" 'BEGIN { print 650 * s }')) in a window $w wide"
    count
    [ "$(size_of "$out/$name.png")" = "$w x $h" ] || fail "$item: the picture is $(size_of "$out/$name.png"), the window $w x $h"
    scale=
done << 'TABLE'
Small 460 375 menu
Medium 650 530 menu
Large 919 750 menu
X-Large 1300 1060 menu
corner-out 850 693 --drag 200 160
corner-in 460 375 --drag -300 -250
TABLE

# The small picture is the window as asked, not a pixel taller.
count
[ "$(size_of "$out/Small.png")" = "460 x 375" ] || fail "Small.png is $(size_of "$out/Small.png"), expected 460 x 375"

# An item the menu doesn't have is refused, naming the items it has.
count
"$host" editor "$plugin" "$out/x.png" --menu "Resize to Huge" > "$out/misuse.log" 2>&1
code=$?
[ $code -eq 2 ] && grep -q 'bad --menu.*"Resize to Small"' "$out/misuse.log" \
    || fail "--menu \"Resize to Huge\" exited $code: $(cat "$out/misuse.log")"

finish
