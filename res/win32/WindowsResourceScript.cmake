# Writes the resource script that windres compiles into zandrel.exe from zandrel.rc, the one script of
# the templates, strings, version and icons: winres.h for the system's names, the framework's ID_HELP,
# each ICON line's images joined into one .ico, and the program's manifest.
# Variables: SOURCE_DIR (where zandrel.rc and its files are), SCRIPT (its name), MANIFEST, OUTPUT_DIR,
# OUTPUT (the script to write), CONVERT (ImageMagick's convert).

file(READ "${SOURCE_DIR}/${SCRIPT}" script)
string(REGEX MATCHALL "\n[A-Za-z_0-9]+[ \t]+ICON[ \t]+\"[^\n]*" iconLines "${script}")
foreach(line IN LISTS iconLines)
    string(REGEX MATCH "^\n([A-Za-z_0-9]+)" ignored "${line}")
    set(symbol "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "\"[^\"]+\"" quotedImages "${line}")
    set(images "")
    foreach(quoted IN LISTS quotedImages)
        string(REGEX REPLACE "\"" "" image "${quoted}")
        list(APPEND images "${SOURCE_DIR}/${image}")
    endforeach()
    set(icon "${OUTPUT_DIR}/${symbol}.ico")
    execute_process(COMMAND "${CONVERT}" ${images} "${icon}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot make ${icon} from ${images}")
    endif()
    string(REPLACE "${line}" "\n${symbol} ICON \"${icon}\"" script "${script}")
endforeach()

file(WRITE "${OUTPUT}.new" "// Generated from ${SCRIPT} for windres; do not edit.
#include <winres.h>
#define ID_HELP 0xE146
${script}
CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${MANIFEST}\"
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
