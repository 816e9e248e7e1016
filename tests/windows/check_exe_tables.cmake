# cmake -P script: the program is a 32-bit Windows console program that imports only
# DLLs which every Windows installation has, so that zadsplash.exe runs with nothing
# beside it, and that carries a version resource with the project's version.
#   -DOBJDUMP=<i686-w64-mingw32-objdump> -DPROGRAM=<zadsplash.exe> -DVERSION=<x.y.z>
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/image_checks.cmake)
read_image(${PROGRAM})
set(dump "${DUMP}")
set(problems "${PROBLEMS}")
if(NOT dump MATCHES "Subsystem[ \t]+00000003")
  string(APPEND problems "  not a console program (subsystem 3)\n")
endif()
check_system_imports("${LINES}" problems)
check_version_resource(${PROGRAM} "${dump}" ${VERSION} problems "OriginalFilename|zadsplash.exe"
                       "FileDescription|zadsplash, the command line")
if(problems)
  message(FATAL_ERROR "${PROGRAM}:\n${problems}")
endif()
message(STATUS "imports: ${IMPORTS}")
