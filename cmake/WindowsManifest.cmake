# Gives a Windows program its manifest: DPI awareness, UTF-8 as the code page of its narrow calls, paths
# longer than MAX_PATH where the system allows them, the common controls of the system's look, and the
# program's version.
function(zandrel_windows_manifest target name)
    set(ZANDREL_MANIFEST_NAME "${name}")
    set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
    configure_file("${PROJECT_SOURCE_DIR}/res/win32/Program.manifest.in" "${manifest}" @ONLY)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc")
    file(WRITE "${script}" "1 24 \"${manifest}\"\n")
    target_sources(${target} PRIVATE "${script}")
    set_source_files_properties("${script}" PROPERTIES OBJECT_DEPENDS "${manifest}")
endfunction()
