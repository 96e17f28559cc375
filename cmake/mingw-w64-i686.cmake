# Toolchain for 32-bit Windows; this machine cannot run the programs, so this build only compiles.
set(ZANDREL_MINGW_TRIPLE i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake")
