# Ships a Windows program without its debug information: after each link the program's debug
# information goes to PROGRAM.debug beside it, the program is stripped and names that file (with its
# checksum) in a .gnu_debuglink section, where gdb and other debuggers find it for a crash report.
function(zandrel_windows_separate_debug_information target)
    foreach(tool CMAKE_OBJCOPY CMAKE_STRIP)
        if(NOT ${tool})
            message(FATAL_ERROR "${tool} is not found: cannot keep ${target}'s debug information beside it")
        endif()
    endforeach()
    set(program "$<TARGET_FILE_NAME:${target}>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${program}" "${program}.debug"
        COMMAND "${CMAKE_STRIP}" --strip-all "${program}"
        COMMAND "${CMAKE_OBJCOPY}" "--add-gnu-debuglink=${program}.debug" "${program}"
        WORKING_DIRECTORY "$<TARGET_FILE_DIR:${target}>"
        COMMENT "Keeping ${target}'s debug information in ${program}.debug"
        VERBATIM
    )
endfunction()
