# Debian's hardening flags for a native Linux build, as dpkg-buildflags gives them to Debian's own
# packages with every hardening feature on: fortified C library calls, the stack protector and stack
# clash protection, format-string checks, control-flow protection, a read-only relocation table bound
# at start (relro and bind now) and position-independent programs. The optimisation, debugging and
# path-mapping flags stay those of the build type. Without dpkg-buildflags the build goes on without
# them.
find_program(ZANDREL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ZANDREL_DPKG_BUILDFLAGS)
    message(STATUS "No dpkg-buildflags: building without Debian's hardening flags")
    return()
endif()

# The hardening flags among what dpkg-buildflags gives for one of its variables (CPPFLAGS, CXXFLAGS,
# LDFLAGS), as a list.
function(zandrel_debian_build_flags variable result)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                "${ZANDREL_DPKG_BUILDFLAGS}" --get ${variable}
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE flags
        ERROR_VARIABLE errors
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed (${status}): ${errors}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O|ffile-prefix-map=|fdebug-prefix-map=)")
    set(${result} ${flags} PARENT_SCOPE)
endfunction()

zandrel_debian_build_flags(CPPFLAGS preprocessorFlags)
zandrel_debian_build_flags(CXXFLAGS compilerFlags)
zandrel_debian_build_flags(LDFLAGS linkerFlags)
set(allFlags ${preprocessorFlags} ${compilerFlags} ${linkerFlags})
list(JOIN allFlags " " allFlags)
message(STATUS "Debian's hardening flags: ${allFlags} -fPIE -pie")
# _FORTIFY_SOURCE needs the optimiser, which a Debug build leaves off.
list(TRANSFORM preprocessorFlags REPLACE "^(-D_FORTIFY_SOURCE=.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${preprocessorFlags} ${compilerFlags})
add_link_options(${linkerFlags})

# Position-independent programs, with -pie given explicitly to the linker.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
