# Settings shared by every target of the project.

# Definitions every JUCE translation unit of ours is compiled with. Debian strips JUCE's bundled
# FLAC/Vorbis and has no VST2 headers; we use neither curl nor a web view.
set(LOWGRINDER_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# The framework's headers (and the plug-in SDKs it bundles) are included as system headers, so their
# warnings stay out of our build; GCC drops a -I for a folder that is also given with -isystem.
include_directories(SYSTEM
    "${JUCE_MODULES_DIR}"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK")


# Open Sans from Debian's fonts-open-sans: the plug-in embeds it and the artwork prints with it.
set(LOWGRINDER_FONT_DIR /usr/share/fonts/truetype/open-sans)

# Warnings for our own sources (JUCE's module sources keep their own).
set(LOWGRINDER_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)

# The circuit's arithmetic order is part of its behaviour: no contraction into FMA, no fast-math.
set(LOWGRINDER_DSP_FLAGS -ffp-contract=off -fno-fast-math)

# A fuzzing build instruments everything for coverage and with address and undefined-behaviour
# checks; the fuzz targets link libFuzzer's main themselves.
if(LOWGRINDER_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LOWGRINDER_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    set(LOWGRINDER_SANITIZE "fuzzer-no-link,address,undefined")
endif()

# Optimisation for our targets: JUCE's recommended flags (-O3), or -O1 in a sanitizer build, where
# -O3 makes the framework's large translation units slow to compile for little gain.
add_library(lowgrinder_config_flags INTERFACE)
if(LOWGRINDER_SANITIZE)
    target_compile_options(lowgrinder_config_flags INTERFACE -O1)
else()
    target_link_libraries(lowgrinder_config_flags INTERFACE juce::juce_recommended_config_flags)
endif()

if(LOWGRINDER_SANITIZE)
    set(LOWGRINDER_SANITIZE_FLAGS -fsanitize=${LOWGRINDER_SANITIZE} -fno-omit-frame-pointer -g)
    if(LOWGRINDER_SANITIZE MATCHES "undefined")
        list(APPEND LOWGRINDER_SANITIZE_FLAGS -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${LOWGRINDER_SANITIZE_FLAGS})
    add_link_options(-fsanitize=${LOWGRINDER_SANITIZE})
endif()

# Options for JUCE's own module sources, which our targets compile:
# - -w: GCC still reports warnings from inlined framework code inside the framework's translation units;
# - in the AddressSanitizer + UBSan build, no sanitizers and no debug information: instrumenting the
#   framework's large translation units triples their compile time, and the checks are there for our
#   code. Leaks are found all the same (the allocator is the sanitizer's in the whole program), and
#   our code that JUCE calls back is instrumented. The thread-sanitizer build instruments everything,
#   so that it sees every synchronisation, and so does the fuzzing build, whose coverage includes
#   JUCE's XML parser.
# Call once, after every directory has been added.
function(lowgrinder_set_framework_source_options)
    set(options -w)
    if(LOWGRINDER_SANITIZE STREQUAL "address,undefined")
        list(APPEND options -fno-sanitize=all -g0)
    endif()

    file(GLOB module_sources ${JUCE_MODULES_DIR}/*/*.cpp ${JUCE_MODULES_DIR}/juce_audio_plugin_client/*/*.cpp)
    get_property(mended_sources GLOBAL PROPERTY LOWGRINDER_MENDED_JUCE_SOURCES)
    list(APPEND module_sources ${mended_sources})
    set(directories ${PROJECT_SOURCE_DIR})
    set(pending ${PROJECT_SOURCE_DIR})
    while(pending)
        list(POP_FRONT pending directory)
        get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${children})
        list(APPEND pending ${children})
    endwhile()

    set_source_files_properties(${module_sources} DIRECTORY ${directories} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# Gives TARGET the include directories and definitions of a static library that links JUCE
# modules privately (the module sources are compiled once, into that library).
function(lowgrinder_use_juce_library target library)
    target_link_libraries(${target} PRIVATE ${library})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

# Gives TARGET the include directories and definitions of a library without linking it: for code
# that uses JUCE's headers while the program it ends up in compiles the modules. The library may be
# one that is never built, kept only to gather the modules' usage requirements.
function(lowgrinder_use_juce_headers target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

# A GoogleTest program registered with CTest, one CTest test per test case.
function(lowgrinder_add_gtest target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${LOWGRINDER_WARNINGS})
    foreach(library IN LISTS ARG_LIBRARIES)
        lowgrinder_use_juce_library(${target} ${library})
    endforeach()
    target_link_libraries(${target} PRIVATE GTest::gtest)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
endfunction()

# Where `cmake --install` puts the factory bank and the manual: where the plug-in looks for them,
# whatever the prefix (the framework's machine-wide data folder is /opt on Linux).
set(LOWGRINDER_SHARED_DATA_DIR /opt/Morvex)
set(LOWGRINDER_FACTORY_PRESETS_INSTALL_DIR "${LOWGRINDER_SHARED_DATA_DIR}/Default Presets/TonvaleLowgrinder/Ver.1.0.0")
set(LOWGRINDER_MANUAL_INSTALL_DIR "${LOWGRINDER_SHARED_DATA_DIR}/User Manuals")
