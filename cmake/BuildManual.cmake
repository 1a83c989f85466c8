# Builds the user manual PDF (run with cmake -P by the lowgrinder_manual target).
#   SOURCE_DIR  the repository
#   WORK_DIR    a scratch folder in the build tree
#   OUTPUT      the PDF to write
#   PANDOC, WEASYPRINT  the two programs
# The manual's pictures come from docs/manual/images; a screenshot of the same name committed under
# docs/ (the editor's own pictures) takes the place of the placeholder.

file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/docs/manual/" DESTINATION "${WORK_DIR}")

file(GLOB images RELATIVE "${WORK_DIR}/images" "${WORK_DIR}/images/*.png")
foreach(image IN LISTS images)
    if(EXISTS "${SOURCE_DIR}/docs/${image}")
        file(COPY_FILE "${SOURCE_DIR}/docs/${image}" "${WORK_DIR}/images/${image}")
    endif()
endforeach()

execute_process(
    COMMAND "${PANDOC}" manual.md --standalone --self-contained --css manual.css
            "--pdf-engine=${WEASYPRINT}" -o "${OUTPUT}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "pandoc could not build the manual (exit ${result})")
endif()
