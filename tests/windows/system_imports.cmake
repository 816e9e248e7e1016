# Included by the table checks: check_system_imports(LINES PROBLEMS) appends to the
# variable PROBLEMS a line for every DLL that the image of `objdump -p` output LINES (its
# lines as a list) imports beyond those of the Windows system itself. The toolchain's
# run-time DLLs (libgcc, libstdc++, winpthread) and the image libraries' DLLs must not
# appear: those are linked in.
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
