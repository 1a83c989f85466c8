# Sourced by the build scripts: configure_build FOLDER [CMAKE ARGUMENTS...] configures a build folder,
# with Ninja when the folder is new (it builds JUCE's large translation units side by side better
# than make does); an existing folder keeps the generator it was made with.
configure_build() {
    local dir=$1
    shift
    local generator=()
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja > /dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$dir" "${generator[@]}" "$@"
}
