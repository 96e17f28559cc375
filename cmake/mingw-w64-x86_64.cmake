# Toolchain for 64-bit Windows; ctest runs the programs under wine64.
set(ZANDREL_MINGW_TRIPLE x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake")

# /usr/bin/wine prefers the 32-bit loader, so the 64-bit one is called by its path.
find_program(ZANDREL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(ZANDREL_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${ZANDREL_WINE64}")
endif()
