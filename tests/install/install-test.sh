#!/usr/bin/env bash
# Installs the built project into a staging folder (DESTDIR) and checks the tree: the plug-in bundles
# where Linux hosts look, the programs on the PATH, the factory bank and the manual where the plug-in
# finds them, nothing else; every command line of the manual comes out of the installed PDF whole;
# lilv finds the installed LV2 by its URI, and the installed host loads the installed VST3.
#   install-test.sh BUILD_DIR STAGE_DIR SOURCE_DIR LV2_URI
set -euo pipefail
build=$1 stage=$2 source=$3 uri=$4

fail() { echo "install-test: $*" >&2; exit 1; }

rm -rf "$stage" "$stage.records"
# What the install records for the uninstall target stays beside the stage, not in the build folder.
export LOWGRINDER_INSTALL_RECORDS="$stage.records"
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local > "$stage.log" 2>&1 || { cat "$stage.log"; fail "cmake --install failed"; }

prefix="$stage/usr/local"
vst3="$prefix/lib/vst3/Tonvale Lowgrinder.vst3"
lv2="$prefix/lib/lv2/Tonvale Lowgrinder.lv2"
bank="$stage/opt/Morvex/Default Presets/TonvaleLowgrinder/Ver.1.0.0"
manual="$stage/opt/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf"

[ -f "$vst3/Contents/x86_64-linux/Tonvale Lowgrinder.so" ] || fail "no VST3 module in $vst3"
[ -f "$lv2/libTonvale Lowgrinder.so" ] || fail "no LV2 module in $lv2"
[ -f "$lv2/manifest.ttl" ] || fail "no LV2 manifest"
[ -x "$prefix/bin/tonvale-lowgrinder" ] || fail "no standalone in bin"
[ -x "$prefix/bin/lowgrinder-host" ] || fail "no lowgrinder-host in bin"

# The bank is the committed one, file for file.
expected=$(cd "$source/resources/presets" && ls -1 -- *.zorta)
installed=$(cd "$bank" && ls -1 -- *.zorta)
[ "$expected" = "$installed" ] || fail "the installed bank differs from resources/presets"
while IFS= read -r preset; do
    cmp -s "$source/resources/presets/$preset" "$bank/$preset" || fail "$preset differs"
done <<< "$expected"

[ -f "$manual" ] || fail "no manual"
pages=$(pdfinfo "$manual" | awk '/^Pages:/ { print $2 }')
[ "${pages:-0}" -ge 4 ] || fail "the manual has ${pages:-no} pages"

# Every line of the manual's command blocks comes out of the PDF whole, so that it can be copied:
# a line the layout wraps (at a blank inside a quoted path, say) would come out as two. A line that
# opens a page comes after the page break's form feed.
manual_text=$(pdftotext "$manual" - | tr -d '\f' | sed 's/[[:space:]]*$//')
while IFS= read -r command; do
    grep -Fxq -- "$command" <<< "$manual_text" || fail "the manual's command line does not come out whole: $command"
done < <(awk '/^```/ { inside = !inside; next } inside && NF' "$source/docs/manual/manual.md" | sed 's/[[:space:]]*$//')

# Nothing lands outside the places above.
stray=$(cd "$stage" && find . -type f \
    ! -path "./usr/local/lib/vst3/Tonvale Lowgrinder.vst3/*" \
    ! -path "./usr/local/lib/lv2/Tonvale Lowgrinder.lv2/*" \
    ! -path "./usr/local/bin/tonvale-lowgrinder" \
    ! -path "./usr/local/bin/lowgrinder-host" \
    ! -path "./opt/Morvex/Default Presets/TonvaleLowgrinder/Ver.1.0.0/*" \
    ! -path "./opt/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf")
[ -z "$stray" ] || fail "unexpected files installed: $stray"

# lilv reads the installed bundle and lists the plug-in by its URI.
LV2_PATH="$prefix/lib/lv2" lv2ls | grep -Fxq "$uri" || fail "lv2ls does not list $uri from the installed tree"

# The installed host loads the installed VST3 (the blank in the bundle name is handled).
"$prefix/bin/lowgrinder-host" info "$vst3" | grep -q "Tonvale Lowgrinder" || fail "the installed VST3 does not load"

echo "install tree ok: $(cd "$stage" && find . -type f | wc -l) files"
