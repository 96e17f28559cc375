# Cross-builds the Windows programs on Linux with mingw-w64: include it from a toolchain file that sets
# ZANDREL_MINGW_TRIPLE (x86_64-w64-mingw32 or i686-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)

# The posix thread model: the win32 one has no std::mutex or std::thread.
set(CMAKE_C_COMPILER "${ZANDREL_MINGW_TRIPLE}-gcc-posix")
set(CMAKE_CXX_COMPILER "${ZANDREL_MINGW_TRIPLE}-g++-posix")
set(CMAKE_RC_COMPILER "${ZANDREL_MINGW_TRIPLE}-windres")

set(CMAKE_FIND_ROOT_PATH "/usr/${ZANDREL_MINGW_TRIPLE}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes linked in: the programs need no DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
