# cmake -P script: the DLL is a 32-bit Windows DLL that exports exactly ConvertImage,
# ZadSplashInput, ZadSplashOutput, ZadSplashImageSize, ZadSplashLastError,
# ZadSplashLastWarning (ordinals 1 to 6), ZadSplashDither (7), ZadSplashGeometry (8),
# ZadSplashBackground (9), ZadSplashMaxRecordSize (10), ZadSplashReset (11),
# ZadSplashInputMemory (12), ZadSplashOutputMemory (13), ZadSplashPalette (14),
# ZadSplashVersion (15), ZadSplashSymbolName (16), ZadSplashLastRecord (17) and
# ZadSplashLastDither (18), undecorated, that imports only
# DLLs which every Windows installation has, and that carries a version resource with
# the project's version.
#   -DOBJDUMP=<i686-w64-mingw32-objdump> -DDLL=<zadsplash.dll> -DVERSION=<x.y.z>
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/image_checks.cmake)
read_image(${DLL})
set(dump "${DUMP}")
set(lines "${LINES}")
set(problems "${PROBLEMS}")

# Exports: "Ordinal Base N", then the name table "[  i] Name", i counted from the base.
set(section "")
set(base "")
set(exports "")
set(address_entries 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^Export Address Table -- Ordinal Base ([0-9]+)")
    set(base ${CMAKE_MATCH_1})
    set(section addresses)
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section names)
  elseif(line MATCHES "^[ \t]*$")
    set(section "")
  elseif(section STREQUAL "addresses" AND line MATCHES "^[ \t]*\\[ *[0-9]+\\]")
    math(EXPR address_entries "${address_entries} + 1")
  elseif(section STREQUAL "names" AND line MATCHES "^[ \t]*\\[ *([0-9]+)\\] (.+)$")
    math(EXPR ordinal "${base} + ${CMAKE_MATCH_1}")
    list(APPEND exports "${ordinal} ${CMAKE_MATCH_2}")
  endif()
endforeach()

set(expected "1 ConvertImage" "10 ZadSplashMaxRecordSize" "11 ZadSplashReset" "12 ZadSplashInputMemory"
    "13 ZadSplashOutputMemory" "14 ZadSplashPalette" "15 ZadSplashVersion" "16 ZadSplashSymbolName"
    "17 ZadSplashLastRecord" "18 ZadSplashLastDither" "2 ZadSplashInput" "3 ZadSplashOutput"
    "4 ZadSplashImageSize" "5 ZadSplashLastError" "6 ZadSplashLastWarning" "7 ZadSplashDither"
    "8 ZadSplashGeometry" "9 ZadSplashBackground")
list(SORT exports)
if(NOT exports STREQUAL expected)
  string(APPEND problems "  exports are [${exports}], expected [${expected}]\n")
endif()
list(LENGTH expected expected_count)
if(NOT address_entries EQUAL expected_count)
  string(APPEND problems "  the export address table has ${address_entries} entries, expected ${expected_count}\n")
endif()

check_system_imports("${lines}" problems)

check_version_resource(${DLL} "${dump}" ${VERSION} problems "FileDescription|Converts "
                       "OriginalFilename|zadsplash.dll")

if(problems)
  message(FATAL_ERROR "${DLL}:\n${problems}")
endif()
message(STATUS "exports: ${exports}; imports: ${IMPORTS}")
