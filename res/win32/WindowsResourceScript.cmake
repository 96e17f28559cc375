# Writes the resource script that windres compiles into zandrel.exe from zandrel.rc, the one script of
# the templates, strings, version and icons: winres.h for the system's names, the framework's ID_HELP,
# each ICON line's images joined into one .ico of 16-colour images, and the program's manifest.
# With IDENTITY_ONLY set, the script keeps only the language, the icons and the version block, for a
# program (zandrel-cli) that shows no dialog of its own but is known by the same icon and version.
# Variables: SOURCE_DIR (where zandrel.rc and its files are), SCRIPT (its name), MANIFEST (none: no
# manifest line), OUTPUT_DIR, OUTPUT (the script to write), CONVERT (ImageMagick's convert), IDENTITY_ONLY.

file(READ "${SOURCE_DIR}/${SCRIPT}" script)
if(IDENTITY_ONLY)
    # The LANGUAGE line, each ICON line, and the VERSIONINFO statement through the END that closes it.
    file(STRINGS "${SOURCE_DIR}/${SCRIPT}" lines)
    set(script "#pragma code_page(65001)\n#include \"resource.h\"\n")
    set(depth -1)
    foreach(line IN LISTS lines)
        if(line MATCHES "^LANGUAGE[ \t]" OR line MATCHES "^[A-Za-z_0-9]+[ \t]+ICON[ \t]")
            string(APPEND script "\n${line}\n")
        elseif(line MATCHES "^[A-Za-z_0-9]+[ \t]+VERSIONINFO")
            string(APPEND script "\n${line}\n")
            set(depth 0)
        elseif(depth GREATER_EQUAL 0)
            string(APPEND script "${line}\n")
            if(line MATCHES "^[ \t]*BEGIN[ \t]*$")
                math(EXPR depth "${depth} + 1")
            elseif(line MATCHES "^[ \t]*END[ \t]*$")
                math(EXPR depth "${depth} - 1")
                if(depth EQUAL 0)
                    set(depth -1)
                endif()
            endif()
        endif()
    endforeach()
endif()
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
    # A palette of at most 16 colours keeps each image at 4 bits per pixel; transparent pixels go to
    # the icon's mask rather than making the image one of 32 bits with an alpha channel.
    execute_process(COMMAND "${CONVERT}" ${images} -type PaletteMatte "${icon}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot make ${icon} from ${images}")
    endif()
    string(REPLACE "${line}" "\n${symbol} ICON \"${icon}\"" script "${script}")
endforeach()

set(manifestLine "")
if(MANIFEST)
    set(manifestLine "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${MANIFEST}\"\n")
endif()
file(WRITE "${OUTPUT}.new" "// Generated from ${SCRIPT} for windres; do not edit.
#include <winres.h>
#define ID_HELP 0xE146
${script}
${manifestLine}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
