# Cross build for 32-bit Windows with the MinGW-w64 toolchain (Debian's g++-mingw-w64-i686).
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
#         -DZADSPLASH_WINDOWS_DEPS=<prefix printed by scripts/build-windows-deps.sh>
#
# Libraries and headers are looked up only in the toolchain's own tree and in the prefix
# of the cross-built libpng and JPEG library; zlib is taken as its static archive.
# Programs built here run through Wine, as CTest's emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZADSPLASH_TRIPLE i686-w64-mingw32)
find_program(CMAKE_C_COMPILER ${ZADSPLASH_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER ${ZADSPLASH_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER ${ZADSPLASH_TRIPLE}-windres)

# The toolchain's headers and libraries lie beside its bin folder.
get_filename_component(ZADSPLASH_MINGW_ROOT "${CMAKE_C_COMPILER}" DIRECTORY)
get_filename_component(ZADSPLASH_MINGW_ROOT "${ZADSPLASH_MINGW_ROOT}/../${ZADSPLASH_TRIPLE}" ABSOLUTE)

# try_compile projects read this file again and need the same search roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZADSPLASH_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH ${ZADSPLASH_MINGW_ROOT})
if(ZADSPLASH_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZADSPLASH_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

find_program(ZADSPLASH_WINE wine)
if(ZADSPLASH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZADSPLASH_WINE})
endif()
