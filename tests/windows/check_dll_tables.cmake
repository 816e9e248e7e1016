# cmake -P script: the DLL is a 32-bit Windows DLL that exports exactly ConvertImage,
# ZadSplashInput, ZadSplashOutput, ZadSplashImageSize, ZadSplashLastError,
# ZadSplashLastWarning (ordinals 1 to 6), ZadSplashPalette (14) and ZadSplashVersion
# (15), undecorated, that imports only DLLs
# which every Windows installation has,
# and that carries a version resource with the project's version.
#   -DOBJDUMP=<i686-w64-mingw32-objdump> -DDLL=<zadsplash.dll> -DVERSION=<x.y.z>
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} RESULT_VARIABLE result OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${err}")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(problems "")
if(NOT dump MATCHES "file format pei-i386")
  string(APPEND problems "  not a 32-bit (pei-i386) image\n")
endif()

# Exports: "Ordinal Base N", then the name table "[  i] Name", i counted from the base.
set(section "")
set(base "")
set(exports "")
set(address_entries 0)
set(imports "")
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
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    list(APPEND imports "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(expected "1 ConvertImage" "14 ZadSplashPalette" "15 ZadSplashVersion" "2 ZadSplashInput"
    "3 ZadSplashOutput" "4 ZadSplashImageSize" "5 ZadSplashLastError" "6 ZadSplashLastWarning")
list(SORT exports)
if(NOT exports STREQUAL expected)
  string(APPEND problems "  exports are [${exports}], expected [${expected}]\n")
endif()
list(LENGTH expected expected_count)
if(NOT address_entries EQUAL expected_count)
  string(APPEND problems "  the export address table has ${address_entries} entries, expected ${expected_count}\n")
endif()

# The DLLs of the Windows system itself; the toolchain's run-time DLLs (libgcc, libstdc++,
# winpthread) and the image libraries' DLLs must not appear: those are linked in.
set(system_dlls kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll)
if(NOT imports)
  string(APPEND problems "  no import table found\n")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls)
    string(APPEND problems "  imports ${dll}, which is not a system DLL\n")
  endif()
endforeach()

# The version resource: its strings are UTF-16, each name followed by its value.
if(NOT dump MATCHES "Resource Directory")
  string(APPEND problems "  no resource directory\n")
endif()
file(STRINGS ${DLL} texts ENCODING UTF-16LE)
string(REPLACE ";" "|" texts "${texts}")
foreach(entry "FileVersion|${VERSION}" "ProductVersion|${VERSION}" "ProductName|zadsplash" "FileDescription|Converts ")
  string(FIND "${texts}" "${entry}" at)
  if(at LESS 0)
    string(APPEND problems "  the version resource lacks ${entry}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${DLL}:\n${problems}")
endif()
message(STATUS "exports: ${exports}; imports: ${imports}")
