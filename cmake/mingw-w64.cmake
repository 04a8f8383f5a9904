# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The exes are linked statically (libgcc, libstdc++, winpthread), so nothing but the exe is
# needed beside it. Tests run the exes under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STEPWRIGHT_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix thread model gives the whole C++ thread library; winpthread is linked statically.
find_program(CMAKE_C_COMPILER NAMES ${STEPWRIGHT_MINGW_TRIPLET}-gcc-posix ${STEPWRIGHT_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${STEPWRIGHT_MINGW_TRIPLET}-g++-posix ${STEPWRIGHT_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${STEPWRIGHT_MINGW_TRIPLET}-windres)

# Libraries and packages come from the Windows side only: the mingw sysroot and the prefixes
# given in CMAKE_PREFIX_PATH (such as the HIDAPI built for Windows by
# scripts/build-windows-hidapi), which are made roots so that find_package looks inside them.
# Programs come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${STEPWRIGHT_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test exes run through Wine's 64-bit loader (tests/windows gives its tests a wrapper of its own,
# which also gives them a console).
find_program(STEPWRIGHT_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(STEPWRIGHT_WINE64 NAMES wine64 wine)
if(STEPWRIGHT_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${STEPWRIGHT_WINE64})
endif()
