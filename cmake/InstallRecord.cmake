# Run inside `cmake --install` (cmake/Install.cmake hooks it in before and after the install rules):
# records what the install put where, so that the `uninstall` target (cmake/Uninstall.cmake) can
# remove exactly that and nothing else.
#
# One record per destination: `system.txt` for an install without DESTDIR, `stage-<md5>.txt` for an
# install into a staging folder (keyed by the stage's real path). Paths in a record are written
# without DESTDIR, as cmake --install reports them; the uninstall puts the stage in front of them
# itself. A new install into the same destination adds to its record, so reinstalling never forgets
# what an earlier install created. The records live in the build folder's `install-records/`, or in
# the folder named by the LOWGRINDER_INSTALL_RECORDS environment variable (the tests use their own).
#
# A record holds, one per line:
#   destdir=<the stage's real path, empty for the system>
#   file=<an installed file>
#   folder=<a folder the install created, or one of the product's own folders; removed once empty>

function(lowgrinder_record_key destdir out_key out_stage)
    if(destdir STREQUAL "")
        set(${out_key} system PARENT_SCOPE)
        set(${out_stage} "" PARENT_SCOPE)
        return()
    endif()
    file(REAL_PATH "${destdir}" stage)
    string(MD5 hash "${stage}")
    set(${out_key} stage-${hash} PARENT_SCOPE)
    set(${out_stage} "${stage}" PARENT_SCOPE)
endfunction()

function(lowgrinder_records_dir default out)
    if(DEFINED ENV{LOWGRINDER_INSTALL_RECORDS} AND NOT "$ENV{LOWGRINDER_INSTALL_RECORDS}" STREQUAL "")
        set(${out} "$ENV{LOWGRINDER_INSTALL_RECORDS}" PARENT_SCOPE)
    else()
        set(${out} "${default}" PARENT_SCOPE)
    endif()
endfunction()

# An install destination as cmake --install resolves it: relative to the prefix.
function(lowgrinder_install_path path out)
    if(NOT IS_ABSOLUTE "${path}")
        set(path "${CMAKE_INSTALL_PREFIX}/${path}")
    endif()
    cmake_path(NORMAL_PATH path)
    string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Before the install rules: notes which folders on the way to each destination do not exist yet
# (those the install is about to create), and the product's own folders.
#   DESTINATIONS  the folders the install rules write into (relative ones are under the prefix)
#   OWN_FOLDERS   folders that hold nothing but this product (its plug-in bundles, its preset folder)
macro(lowgrinder_install_record_begin)
    cmake_parse_arguments(_lowgrinder_record "" "" "DESTINATIONS;OWN_FOLDERS" ${ARGN})
    set(_lowgrinder_new_folders "")
    set(_lowgrinder_own_folders "")
    set(_lowgrinder_destdir "$ENV{DESTDIR}")
    if(NOT _lowgrinder_destdir STREQUAL "")
        # A relative stage is relative to where cmake --install runs, as the install rules take it.
        get_filename_component(_lowgrinder_destdir "${_lowgrinder_destdir}" ABSOLUTE)
    endif()
    foreach(_lowgrinder_path IN LISTS _lowgrinder_record_DESTINATIONS)
        lowgrinder_install_path("${_lowgrinder_path}" _lowgrinder_path)
        while(NOT _lowgrinder_path STREQUAL "/" AND NOT _lowgrinder_path STREQUAL "")
            if(NOT IS_DIRECTORY "${_lowgrinder_destdir}${_lowgrinder_path}" AND NOT IS_SYMLINK "${_lowgrinder_destdir}${_lowgrinder_path}")
                list(APPEND _lowgrinder_new_folders "${_lowgrinder_path}")
            endif()
            get_filename_component(_lowgrinder_path "${_lowgrinder_path}" DIRECTORY)
        endwhile()
    endforeach()
    foreach(_lowgrinder_path IN LISTS _lowgrinder_record_OWN_FOLDERS)
        lowgrinder_install_path("${_lowgrinder_path}" _lowgrinder_path)
        list(APPEND _lowgrinder_own_folders "${_lowgrinder_path}")
    endforeach()
    list(REMOVE_DUPLICATES _lowgrinder_new_folders)
endmacro()

# True when `path` is `folder` or lies below it.
function(lowgrinder_path_within path folder out)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}/" 0 ${length} head)
    if(head STREQUAL "${folder}/")
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# After the install rules: adds the installed files, and the folders above them that the install
# created or that are the product's own, to the destination's record in `records_default` (unless
# LOWGRINDER_INSTALL_RECORDS names another folder).
function(lowgrinder_install_record_end records_default)
    set(files ${CMAKE_INSTALL_MANIFEST_FILES})
    if(NOT files)
        return()
    endif()
    set(removable ${_lowgrinder_new_folders} ${_lowgrinder_own_folders})
    set(folders "")
    foreach(file IN LISTS files)
        if(file MATCHES "[\r\n]")
            message(FATAL_ERROR "Cannot record \"${file}\" for removal: its name holds a line break")
        endif()
        get_filename_component(folder "${file}" DIRECTORY)
        while(NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
            foreach(candidate IN LISTS removable)
                lowgrinder_path_within("${folder}" "${candidate}" within)
                if(within)
                    list(APPEND folders "${folder}")
                    break()
                endif()
            endforeach()
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()

    lowgrinder_records_dir("${records_default}" records)
    lowgrinder_record_key("$ENV{DESTDIR}" key stage)
    set(record "${records}/${key}.txt")
    if(EXISTS "${record}")
        file(STRINGS "${record}" lines ENCODING UTF-8)
        foreach(line IN LISTS lines)
            if(line MATCHES "^file=(/.*)$")
                list(APPEND files "${CMAKE_MATCH_1}")
            elseif(line MATCHES "^folder=(/.*)$")
                list(APPEND folders "${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endif()
    list(REMOVE_DUPLICATES files)
    list(REMOVE_DUPLICATES folders)
    list(SORT files)
    list(SORT folders)

    if(stage STREQUAL "")
        set(text "# What cmake --install put into the system; the uninstall target removes it.\ndestdir=\n")
    else()
        set(text "# What cmake --install put into the stage ${stage}; the uninstall target removes it.\ndestdir=${stage}\n")
    endif()
    foreach(file IN LISTS files)
        string(APPEND text "file=${file}\n")
    endforeach()
    foreach(folder IN LISTS folders)
        string(APPEND text "folder=${folder}\n")
    endforeach()
    file(MAKE_DIRECTORY "${records}")
    file(WRITE "${record}.new" "${text}")
    file(RENAME "${record}.new" "${record}")
    message(STATUS "Recorded for the uninstall target: ${record}")
endfunction()
