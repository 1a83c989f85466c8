# The `uninstall` target: removes what `cmake --install` put into the system, or into the stage
# named by DESTDIR, as recorded by cmake/InstallRecord.cmake, and says what it removed.
#   cmake -DRECORDS_DIR=<build>/install-records -P Uninstall.cmake
#
# - Without DESTDIR it removes the system install, and only what an install without DESTDIR
#   recorded: a staged install never makes it remove system files.
# - With DESTDIR it removes the stage's files, each as DESTDIR followed by the recorded path, and
#   refuses (removing nothing) if any of them would lie outside the stage through a link.
# - Folders are removed only when the install created them or they are the product's own, and only
#   once empty (rmdir), deepest first: nothing that anyone else put there goes.
# - The user's presets and settings (~/Documents/Morvex) are never in a record, so never touched.
# The record is deleted once everything in it is gone; when something could not be removed (no
# permission), it stays, so that the target can be run again.

include("${CMAKE_CURRENT_LIST_DIR}/InstallRecord.cmake")

if(NOT DEFINED RECORDS_DIR)
    message(FATAL_ERROR "Uninstall.cmake needs -DRECORDS_DIR=<folder of the install records>")
endif()
lowgrinder_records_dir("${RECORDS_DIR}" records)

set(destdir "$ENV{DESTDIR}")
if(destdir STREQUAL "")
    set(where "the system")
else()
    if(NOT IS_ABSOLUTE "${destdir}")
        message(FATAL_ERROR
            "DESTDIR=\"${destdir}\" is a relative path, and the uninstall runs inside the build folder. "
            "Give the stage's full path, e.g. DESTDIR=\"$PWD/${destdir}\". Nothing was removed.")
    endif()
    if(NOT IS_DIRECTORY "${destdir}")
        message(STATUS "There is no stage at ${destdir}: nothing to remove.")
        return()
    endif()
    set(where "the stage ${destdir}")
endif()
lowgrinder_record_key("${destdir}" key stage)
set(record "${records}/${key}.txt")

if(NOT EXISTS "${record}")
    message(STATUS "Nothing is recorded as installed into ${where} from this build folder, so nothing was removed.")
    if(destdir STREQUAL "")
        message(STATUS "If this build folder installed before it kept records, run `cmake --install` "
                       "(same prefix) once more, then this target.")
    endif()
    return()
endif()

# Read and check the whole record before removing anything.
file(STRINGS "${record}" lines ENCODING UTF-8)
set(files "")
set(folders "")
set(recorded_stage "<none>")
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    elseif(line MATCHES "^destdir=(.*)$")
        set(recorded_stage "${CMAKE_MATCH_1}")
        continue()
    elseif(line MATCHES "^(file|folder)=(.*)$")
        set(kind ${CMAKE_MATCH_1})
        set(path "${CMAKE_MATCH_2}")
        if(NOT path MATCHES "^/." OR path MATCHES "(^|/)\\.\\.?(/|$)" OR path MATCHES "//" OR path MATCHES "/$")
            message(FATAL_ERROR "The record ${record} holds \"${path}\", which is no plain full path. Nothing was removed.")
        endif()
        if(kind STREQUAL "file")
            list(APPEND files "${path}")
        else()
            list(APPEND folders "${path}")
        endif()
    else()
        message(FATAL_ERROR "The record ${record} holds a line it should not: \"${line}\". Nothing was removed.")
    endif()
endforeach()
if(NOT recorded_stage STREQUAL stage)
    message(FATAL_ERROR "The record ${record} was written for \"${recorded_stage}\", not ${where}. Nothing was removed.")
endif()

# In a stage, every path's existing part must stay inside the stage once links are followed.
if(NOT stage STREQUAL "")
    set(escapes "")
    foreach(path IN LISTS files folders)
        set(probe "${stage}${path}")
        while(NOT EXISTS "${probe}" AND NOT IS_SYMLINK "${probe}")
            get_filename_component(probe "${probe}" DIRECTORY)
        endwhile()
        if(IS_SYMLINK "${probe}" AND probe STREQUAL "${stage}${path}")
            # The entry itself may be a link (removing a link removes only the link); its folder may not.
            get_filename_component(probe "${probe}" DIRECTORY)
        endif()
        file(REAL_PATH "${probe}" real)
        lowgrinder_path_within("${real}" "${stage}" within)
        if(NOT within)
            list(APPEND escapes "${stage}${path} (${real})")
        endif()
    endforeach()
    if(escapes)
        list(JOIN escapes "\n  " listed)
        message(FATAL_ERROR "These lie outside the stage through links, so nothing was removed:\n  ${listed}")
    endif()
endif()

message(STATUS "Removing what cmake --install put into ${where} (recorded in ${record}):")
set(removed_files 0)
set(removed_folders 0)
set(failures "")
foreach(path IN LISTS files)
    set(target "${stage}${path}")
    if(IS_SYMLINK "${target}" OR (EXISTS "${target}" AND NOT IS_DIRECTORY "${target}"))
        file(REMOVE "${target}")
        if(IS_SYMLINK "${target}" OR EXISTS "${target}")
            list(APPEND failures "${target}")
        else()
            message(STATUS "Removed ${target}")
            math(EXPR removed_files "${removed_files} + 1")
        endif()
    elseif(EXISTS "${target}")
        message(STATUS "Kept ${target}: a folder stands there now")
    else()
        message(STATUS "Already gone: ${target}")
    endif()
endforeach()

# Deepest first: in reverse order a folder comes after everything below it.
list(SORT folders)
list(REVERSE folders)
foreach(path IN LISTS folders)
    set(target "${stage}${path}")
    if(NOT IS_DIRECTORY "${target}" OR IS_SYMLINK "${target}")
        continue()
    endif()
    # rmdir removes a folder only when it is empty, whatever it holds (hidden files included).
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C rmdir -- "${target}"
        RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    if(result EQUAL 0)
        message(STATUS "Removed folder ${target}")
        math(EXPR removed_folders "${removed_folders} + 1")
    elseif(error MATCHES "not empty")
        message(STATUS "Kept folder ${target}: it holds what the install did not put there")
    else()
        string(STRIP "${error}" error)
        list(APPEND failures "${target} (${error})")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " listed)
    message(FATAL_ERROR "Could not remove (as root?); the record stays, so the target can run again:\n  ${listed}")
endif()
file(REMOVE "${record}")
message(STATUS "Removed ${removed_files} files and ${removed_folders} folders from ${where}. "
               "Presets and settings in ~/Documents/Morvex are the user's and were not touched.")
