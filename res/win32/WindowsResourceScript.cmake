# Writes the resource script that windres compiles into zandrel.exe from zandrel.rc, the one script of
# the templates, strings, version and icons: winres.h for the system's names, the framework's ID_HELP,
# each ICON line's images joined into one .ico, and the program's manifest. The .ico holds the images
# the ICON line names, as 16-colour images, and after them a 48 x 48 and a 256 x 256 image, PNG-compressed,
# rendered from the icon's drawing (NAME.svg beside NAME-32.xpm, or NAME-SIZE.svg drawn on that size's
# grid), for high-DPI screens and the shell's large views.
# With IDENTITY_ONLY set, the script keeps only the language, the icons and the version block, for a
# program (zandrel-cli) that shows no dialog of its own but is known by the same icon; FILE_DESCRIPTION,
# INTERNAL_NAME and ORIGINAL_FILENAME, where given, take the place of those of the version block.
# Variables: SOURCE_DIR (where zandrel.rc and its files are), SCRIPT (its name), MANIFEST (none: no
# manifest line), OUTPUT_DIR, OUTPUT (the script to write), CONVERT (ImageMagick's convert), RSVG_CONVERT,
# ICOTOOL (icoutils' icotool), IDENTITY_ONLY, FILE_DESCRIPTION, INTERNAL_NAME, ORIGINAL_FILENAME.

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
# Puts VALUE in place of the version block's string NAME; the script must have that string.
function(replace_version_string name value)
    if(NOT value)
        return()
    endif()
    set(pattern "VALUE \"${name}\", \"[^\"]*\"")
    if(NOT script MATCHES "${pattern}")
        message(FATAL_ERROR "${SCRIPT} has no version string ${name}")
    endif()
    string(REGEX REPLACE "${pattern}" "VALUE \"${name}\", \"${value}\"" replaced "${script}")
    set(script "${replaced}" PARENT_SCOPE)
endfunction()
replace_version_string(FileDescription "${FILE_DESCRIPTION}")
replace_version_string(InternalName "${INTERNAL_NAME}")
replace_version_string(OriginalFilename "${ORIGINAL_FILENAME}")

# Runs one step of making an icon, failing the build with the step's reason.
function(run_icon_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE reason)
    if(failed)
        message(FATAL_ERROR "Cannot ${what}: ${reason}")
    endif()
endfunction()

string(REGEX MATCHALL "\n[A-Za-z_0-9]+[ \t]+ICON[ \t]+\"[^\n]*" iconLines "${script}")
foreach(line IN LISTS iconLines)
    string(REGEX MATCH "^\n([A-Za-z_0-9]+)" ignored "${line}")
    set(symbol "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "\"[^\"]+\"" quotedImages "${line}")
    set(pngs "")
    set(drawingName "")
    foreach(quoted IN LISTS quotedImages)
        string(REGEX REPLACE "\"" "" image "${quoted}")
        get_filename_component(imageName "${image}" NAME_WE)
        # The named images as they are: a palette of at most 16 colours keeps each at 4 bits per pixel,
        # transparent pixels going to the icon's mask.
        set(png "${OUTPUT_DIR}/${symbol}-${imageName}.png")
        run_icon_step("make ${png} from ${image}" "${CONVERT}" "${SOURCE_DIR}/${image}" "${png}")
        list(APPEND pngs "${png}")
        if(NOT drawingName AND image MATCHES "^(.*)-32\\.[A-Za-z]+$")
            set(drawingName "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    foreach(size 48 256)
        set(drawing "${SOURCE_DIR}/${drawingName}-${size}.svg")
        if(NOT EXISTS "${drawing}")
            set(drawing "${SOURCE_DIR}/${drawingName}.svg")
        endif()
        if(NOT drawingName OR NOT EXISTS "${drawing}")
            message(FATAL_ERROR "${symbol} has no drawing to render at ${size} pixels beside its 32-pixel image")
        endif()
        set(rendered "${OUTPUT_DIR}/${symbol}-${size}-rendered.png")
        set(png "${OUTPUT_DIR}/${symbol}-${size}.png")
        run_icon_step("render ${drawing} at ${size} pixels" "${RSVG_CONVERT}" --width ${size} --height ${size}
                      --output "${rendered}" "${drawing}")
        # 32 bits with alpha, the form the system reads a PNG-compressed icon image in.
        run_icon_step("make ${png}" "${CONVERT}" "${rendered}" "PNG32:${png}")
        list(APPEND pngs "--raw=${png}")
    endforeach()
    set(icon "${OUTPUT_DIR}/${symbol}.ico")
    run_icon_step("make ${icon}" "${ICOTOOL}" --create "--output=${icon}" ${pngs})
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
