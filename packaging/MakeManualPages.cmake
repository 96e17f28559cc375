# Writes the manual pages from their one source: for each page NAME, NAME.1 and NAME.1.gz in OUTPUT_DIR.
# Variables: TEMPLATE (manual.roff.in), PAGES (the page names), VERSION, OUTPUT_DIR.
cmake_minimum_required(VERSION 3.25)

foreach(page IN LISTS PAGES)
    set(roff "${OUTPUT_DIR}/${page}.1")
    execute_process(
        COMMAND awk -v page=${page} -v version=${VERSION} -f "${CMAKE_CURRENT_LIST_DIR}/ManualPage.awk" "${TEMPLATE}"
        OUTPUT_FILE "${roff}.new"
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Cannot write ${roff} from ${TEMPLATE}: awk ended with ${status}")
    endif()
    file(SIZE "${roff}.new" size)
    if(size EQUAL 0)
        message(FATAL_ERROR "${TEMPLATE} has no stretch for the page ${page}")
    endif()
    file(RENAME "${roff}.new" "${roff}")
    # -n leaves the name and time out of the archive, so the same page gives the same bytes.
    execute_process(COMMAND gzip -9nc "${roff}" OUTPUT_FILE "${roff}.gz" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Cannot compress ${roff} into ${roff}.gz: gzip ended with ${status}")
    endif()
endforeach()
