# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, which std::thread and
# std::mutex need); the test programs run under wine64. Used by scripts/windows-cross-test.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The runtime libraries go into each program, so wine needs no DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian keeps wine64 outside the PATH unless the package wine is installed too.
find_program(QUARVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(QUARVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVEX_WINE})
endif()
