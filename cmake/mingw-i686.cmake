# Cross build for 32-bit Windows with Debian's MinGW-w64 compiler (i686-w64-mingw32).
# Everything is linked statically, so quendle.exe runs with nothing beside it.
#
# The thread model decides what the static runtime brings along. The win32 model's runtime
# calls nothing newer than NT 4.0; the posix model's brings libwinpthread, which imports
# GetTickCount64 (Vista) and the vectored exception handlers (XP), so a program built with
# it does not load on NT 4.0 or 2000. Only GoogleTest needs the posix model (std::mutex), so
# a build with the tests uses it for the test programs and builds the shipped program
# apart, with the win32 model (see the top CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUENDLE_MINGW_TRIPLE i686-w64-mingw32)
if(NOT DEFINED QUENDLE_MINGW_THREADS)
  if(DEFINED QUENDLE_TESTS AND NOT QUENDLE_TESTS)
    set(QUENDLE_MINGW_THREADS win32)
  else()
    set(QUENDLE_MINGW_THREADS posix)
  endif()
endif()
set(QUENDLE_MINGW_THREADS ${QUENDLE_MINGW_THREADS} CACHE STRING "Thread model of the MinGW compiler: win32 or posix")
find_program(QUENDLE_MINGW_GCC NAMES ${QUENDLE_MINGW_TRIPLE}-gcc-${QUENDLE_MINGW_THREADS} REQUIRED)
find_program(QUENDLE_MINGW_GXX NAMES ${QUENDLE_MINGW_TRIPLE}-g++-${QUENDLE_MINGW_THREADS} REQUIRED)
find_program(QUENDLE_MINGW_WINDRES NAMES ${QUENDLE_MINGW_TRIPLE}-windres)

set(CMAKE_C_COMPILER ${QUENDLE_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${QUENDLE_MINGW_GXX})
# The routines under test in bench/*.S go through the C compiler's preprocessor and assembler.
set(CMAKE_ASM_COMPILER ${QUENDLE_MINGW_GCC})
if(QUENDLE_MINGW_WINDRES)
  set(CMAKE_RC_COMPILER ${QUENDLE_MINGW_WINDRES})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${QUENDLE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Only the system's own DLLs (kernel32, user32, comdlg32, msvcrt) at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine; the caller sets WINEPREFIX and WINEDEBUG.
find_program(QUENDLE_WINE NAMES wine)
if(QUENDLE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENDLE_WINE})
endif()
