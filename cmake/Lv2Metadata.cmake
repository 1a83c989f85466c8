# The LV2 bundle's metadata, mended after JUCE's LV2 helper has written it (what and why: see
# tools/Lv2MetadataMend.cpp): scale points in their parameter's range, the plug-in's class, the
# maintainer's mailto: address and the preset property's declaration.
function(lowgrinder_mend_lv2_metadata target plugin_class)
    if(NOT TARGET ${target}_LV2)
        return()
    endif()

    add_executable(lowgrinder_lv2_metadata ${PROJECT_SOURCE_DIR}/tools/Lv2MetadataMend.cpp)
    # GCC 12 warns of its own <regex> internals as maybe uninitialised at -O1 (sanitizer builds).
    target_compile_options(lowgrinder_lv2_metadata PRIVATE ${LOWGRINDER_WARNINGS} $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    add_dependencies(${target}_LV2 lowgrinder_lv2_metadata)

    # Runs after the helper's own step, which JUCE registered when the target was made.
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
        COMMAND lowgrinder_lv2_metadata "$<TARGET_FILE_DIR:${target}_LV2>" ${plugin_class}
        VERBATIM)
endfunction()
