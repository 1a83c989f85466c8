# Our mends of Debian's JUCE 7.0.5: the plug-in's VST3 and LV2 wrappers, and the embedding of a
# plug-in's editor in lowgrinder-host. Each patch in cmake/juce-mends/ says what it mends and why. At
# configure time the framework's files they touch are copied from Debian's package into the build
# folder and patched there; the mended targets compile that copy instead of the system one. No
# framework source is kept in the repository, and a patch that no longer applies (a newer JUCE) stops
# the configure with a message.

set(LOWGRINDER_JUCE_MENDS_DIR ${CMAKE_CURRENT_LIST_DIR}/juce-mends)

# Copies the modules and files the patches touch into the build folder and patches them, once per
# configure. Returns the mended modules folder in OUT_MODULES.
function(lowgrinder_stage_juce_mends out_modules)
    set(root ${CMAKE_BINARY_DIR}/juce-mended)
    set(modules ${root}/modules)
    set(${out_modules} ${modules} PARENT_SCOPE)
    get_property(staged_already GLOBAL PROPERTY LOWGRINDER_JUCE_MENDS_STAGED)
    if(staged_already)
        return()
    endif()
    set_property(GLOBAL PROPERTY LOWGRINDER_JUCE_MENDS_STAGED TRUE)

    find_program(LOWGRINDER_PATCH_PROGRAM patch REQUIRED)

    # Modules whole (their sources include each other by relative path): the wrappers' and the
    # embedding component's. From the processors module, the VST3 helpers the wrapper includes.
    set(copied_modules juce_audio_plugin_client juce_gui_extra)
    set(copied_files juce_audio_processors/format_types/juce_VST3Common.h)

    set(staging ${root}/staging)
    file(GLOB patches ${LOWGRINDER_JUCE_MENDS_DIR}/*.patch)
    list(SORT patches)

    # Patched afresh at every configure, and configured again when a patch or a patched file changes.
    set(sources_read ${patches})
    foreach(file IN LISTS copied_files)
        list(APPEND sources_read ${JUCE_MODULES_DIR}/${file})
    endforeach()
    file(REMOVE_RECURSE ${staging})
    foreach(module IN LISTS copied_modules)
        file(GLOB_RECURSE module_files ${JUCE_MODULES_DIR}/${module}/*)
        list(APPEND sources_read ${module_files})
        file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${staging})
    endforeach()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources_read})

    foreach(file IN LISTS copied_files)
        get_filename_component(folder ${file} DIRECTORY)
        file(COPY ${JUCE_MODULES_DIR}/${file} DESTINATION ${staging}/${folder})
    endforeach()

    foreach(patch IN LISTS patches)
        execute_process(
            COMMAND ${LOWGRINDER_PATCH_PROGRAM} -p1 --forward --batch --silent -d ${staging} -i ${patch}
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch} does not apply to JUCE in ${JUCE_MODULES_DIR} "
                "(is it still 7.0.5?):\n${output}")
        endif()
    endforeach()

    # Into place only where the content changed, so that a configure alone rebuilds nothing.
    file(GLOB_RECURSE staged RELATIVE ${staging} ${staging}/*)
    foreach(file IN LISTS staged)
        get_filename_component(folder ${modules}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(COPY_FILE ${staging}/${file} ${modules}/${file} ONLY_IF_DIFFERENT)
    endforeach()
endfunction()

# TARGET compiles the mended copy of the module translation unit UNIT (relative to the modules
# folder) instead of the system's.
function(lowgrinder_compile_mended_unit target unit)
    lowgrinder_stage_juce_mends(modules)
    set_source_files_properties(${JUCE_MODULES_DIR}/${unit} TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE ${modules}/${unit})
    set_property(GLOBAL APPEND PROPERTY LOWGRINDER_MENDED_JUCE_SOURCES ${modules}/${unit})
endfunction()

# Gives SHARED_CODE_TARGET's VST3 and LV2 wrapper targets the mended wrapper sources.
function(lowgrinder_mend_juce_wrappers shared_code_target)
    lowgrinder_stage_juce_mends(modules)

    # The wrapper's translation unit from the mended copy: its relative includes resolve there, and
    # the mended folder is searched before the system's (a system folder) for the angled ones.
    foreach(format VST3 LV2)
        set(target ${shared_code_target}_${format})
        lowgrinder_compile_mended_unit(${target} juce_audio_plugin_client/juce_audio_plugin_client_${format}.cpp)
        target_include_directories(${target} BEFORE PRIVATE ${modules})
    endforeach()
endfunction()

# Gives TARGET, a library that compiles JUCE's hosting modules, the mended embedding component. Its
# relative includes resolve in the mended copy; nothing else is taken from there.
function(lowgrinder_mend_juce_hosting target)
    lowgrinder_compile_mended_unit(${target} juce_gui_extra/juce_gui_extra.cpp)
endfunction()
