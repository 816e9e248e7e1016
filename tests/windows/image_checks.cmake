# The checks of a Windows image (the DLL, zadsplash.exe) that the table checks share,
# each appending a line to the variable PROBLEMS for what it finds wrong.

# read_image(IMAGE): runs ${OBJDUMP} -p on the image, sets DUMP to its output (";" made
# ",") and LINES to its lines as a list, and PROBLEMS to what is wrong with the image
# already: whether it is 32-bit (pei-i386).
macro(read_image image)
  execute_process(COMMAND ${OBJDUMP} -p ${image} RESULT_VARIABLE result OUTPUT_VARIABLE DUMP ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${image} failed: ${err}")
  endif()
  string(REPLACE ";" "," DUMP "${DUMP}")
  string(REPLACE "\n" ";" LINES "${DUMP}")
  set(PROBLEMS "")
  if(NOT DUMP MATCHES "file format pei-i386")
    string(APPEND PROBLEMS "  not a 32-bit (pei-i386) image\n")
  endif()
endmacro()

# check_system_imports(LINES PROBLEMS): every DLL that the image of `objdump -p` output
# LINES (its lines as a list) imports beyond those of the Windows system itself. The
# toolchain's run-time DLLs (libgcc, libstdc++, winpthread) and the image libraries'
# DLLs must not appear: those are linked in.
function(check_system_imports dump_lines problems_variable)
  set(system_dlls kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll)
  set(imports "")
  foreach(line IN LISTS dump_lines)
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
      list(APPEND imports "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(found "${${problems_variable}}")
  if(NOT imports)
    string(APPEND found "  no import table found\n")
  endif()
  foreach(dll IN LISTS imports)
    string(TOLOWER "${dll}" lower)
    if(NOT lower IN_LIST system_dlls)
      string(APPEND found "  imports ${dll}, which is not a system DLL\n")
    endif()
  endforeach()
  set(${problems_variable} "${found}" PARENT_SCOPE)
  set(IMPORTS "${imports}" PARENT_SCOPE)
endfunction()

# check_version_resource(IMAGE DUMP VERSION PROBLEMS ENTRIES...): the image's version
# resource (objdump -p output DUMP) holds each "NAME|VALUE" of ENTRIES, the file and
# product version VERSION and the product name among them. Its strings are UTF-16, each
# name followed by its value.
function(check_version_resource image dump version problems_variable)
  set(found "${${problems_variable}}")
  if(NOT dump MATCHES "Resource Directory")
    string(APPEND found "  no resource directory\n")
  endif()
  file(STRINGS ${image} texts ENCODING UTF-16LE)
  string(REPLACE ";" "|" texts "${texts}")
  foreach(entry "FileVersion|${version}" "ProductVersion|${version}" "ProductName|zadsplash" ${ARGN})
    string(FIND "${texts}" "${entry}" at)
    if(at LESS 0)
      string(APPEND found "  the version resource lacks ${entry}\n")
    endif()
  endforeach()
  set(${problems_variable} "${found}" PARENT_SCOPE)
endfunction()
