# The user manual and `cmake --install`.
#
# Installed tree (DESTDIR is honoured, so a staging folder receives the same tree):
#   <prefix>/lib/vst3/Tonvale Lowgrinder.vst3     <prefix>/lib/lv2/Tonvale Lowgrinder.lv2
#   <prefix>/bin/tonvale-lowgrinder (standalone)  <prefix>/bin/lowgrinder-host
#   /opt/Morvex/Default Presets/TonvaleLowgrinder/Ver.1.0.0/*.zorta   (where the plug-in looks)
#   /opt/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf
# The prefix defaults to /usr/local, where Linux hosts look for VST3 and LV2 plug-ins.
#
# Each install records what it put where (cmake/InstallRecord.cmake), one record per DESTDIR, and
# `cmake --build build --target uninstall` removes exactly that (cmake/Uninstall.cmake).

# The manual: docs/manual/manual.md through pandoc and weasyprint.
find_program(LOWGRINDER_PANDOC pandoc REQUIRED)
find_program(LOWGRINDER_WEASYPRINT weasyprint REQUIRED)
set(LOWGRINDER_MANUAL_PDF "${CMAKE_BINARY_DIR}/manual/TonvaleLowgrinder Manual.pdf")
file(GLOB LOWGRINDER_MANUAL_INPUTS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/docs/manual/*.md ${PROJECT_SOURCE_DIR}/docs/manual/*.css
    ${PROJECT_SOURCE_DIR}/docs/manual/images/*.png ${PROJECT_SOURCE_DIR}/docs/*.png)
add_custom_command(
    OUTPUT "${LOWGRINDER_MANUAL_PDF}"
    COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DWORK_DIR=${CMAKE_BINARY_DIR}/manual/work
        "-DOUTPUT=${LOWGRINDER_MANUAL_PDF}"
        -DPANDOC=${LOWGRINDER_PANDOC}
        -DWEASYPRINT=${LOWGRINDER_WEASYPRINT}
        -P ${PROJECT_SOURCE_DIR}/cmake/BuildManual.cmake
    DEPENDS ${LOWGRINDER_MANUAL_INPUTS} ${PROJECT_SOURCE_DIR}/cmake/BuildManual.cmake
    COMMENT "Building the user manual"
    VERBATIM)
add_custom_target(lowgrinder_manual ALL DEPENDS "${LOWGRINDER_MANUAL_PDF}")

# Plug-in bundles are folders whose names hold a blank; install(DIRECTORY) copies them whole.
set(LOWGRINDER_BUNDLE_DESTINATIONS "")
foreach(format VST3 LV2)
    string(TOLOWER ${format} folder)
    get_target_property(bundle TonvaleLowgrinder_${format} JUCE_PLUGIN_ARTEFACT_FILE)
    get_filename_component(bundle_name "${bundle}" NAME)
    set(LOWGRINDER_${format}_BUNDLE "${bundle}")
    list(APPEND LOWGRINDER_BUNDLE_DESTINATIONS "lib/${folder}/${bundle_name}")
endforeach()

# Before the first install rule (for every component): note which folders on the way to each
# destination the install is about to create. The bundles and the product's preset folder are its own.
set(LOWGRINDER_INSTALL_RECORDS_DIR "${CMAKE_BINARY_DIR}/install-records")
get_filename_component(LOWGRINDER_PRODUCT_PRESETS_INSTALL_DIR "${LOWGRINDER_FACTORY_PRESETS_INSTALL_DIR}" DIRECTORY)
set(record_destinations ${LOWGRINDER_BUNDLE_DESTINATIONS} bin "${LOWGRINDER_FACTORY_PRESETS_INSTALL_DIR}"
    "${LOWGRINDER_MANUAL_INSTALL_DIR}")
set(record_own_folders ${LOWGRINDER_BUNDLE_DESTINATIONS} "${LOWGRINDER_PRODUCT_PRESETS_INSTALL_DIR}")
# Bracket arguments in the install script: the paths hold blanks.
list(JOIN record_destinations "]] [[" record_destinations)
list(JOIN record_own_folders "]] [[" record_own_folders)
install(CODE "include([[${PROJECT_SOURCE_DIR}/cmake/InstallRecord.cmake]])
lowgrinder_install_record_begin(DESTINATIONS [[${record_destinations}]] OWN_FOLDERS [[${record_own_folders}]])" ALL_COMPONENTS)

foreach(format VST3 LV2)
    string(TOLOWER ${format} folder)
    install(DIRECTORY "${LOWGRINDER_${format}_BUNDLE}" DESTINATION lib/${folder} USE_SOURCE_PERMISSIONS COMPONENT plugins)
endforeach()

install(PROGRAMS $<TARGET_FILE:TonvaleLowgrinder_Standalone> DESTINATION bin RENAME tonvale-lowgrinder COMPONENT plugins)
install(PROGRAMS $<TARGET_FILE:lowgrinder_host> DESTINATION bin COMPONENT plugins)

file(GLOB LOWGRINDER_FACTORY_PRESETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/presets/*.zorta)
install(FILES ${LOWGRINDER_FACTORY_PRESETS} DESTINATION "${LOWGRINDER_FACTORY_PRESETS_INSTALL_DIR}" COMPONENT data)
install(FILES "${LOWGRINDER_MANUAL_PDF}" DESTINATION "${LOWGRINDER_MANUAL_INSTALL_DIR}" COMPONENT data)

# After the last install rule (every component): record the installed files and the folders to
# remove once empty, for the uninstall target.
install(CODE "lowgrinder_install_record_end([[${LOWGRINDER_INSTALL_RECORDS_DIR}]])" ALL_COMPONENTS)

# `cmake --build build --target uninstall` (DESTDIR as for the install; a stage by its full path).
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} "-DRECORDS_DIR=${LOWGRINDER_INSTALL_RECORDS_DIR}"
        -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
    COMMENT "Removing what cmake --install installed"
    USES_TERMINAL
    VERBATIM)
