# cmake -P script: the 32-bit DLL runs on a processor without SSE2. Its SSE2 code lies
# only in the methods that are chosen after asking the processor: the library's own
# (namespace zad::sse2, convert/simd), the JPEG library's SIMD routines and libwebp's
# (every function of its SSE2 and SSE4.1 files is named ..._SSE2, ...SSE41), which those
# libraries choose the same way, and the functions of the objects CHOSEN_OBJECTS names
# (the preparation's scaling, which the run enters only after asking the processor).
# Any other function with an SSE register fails the test.
#   -DOBJDUMP=<i686-w64-mingw32-objdump> -DDLL=<zadsplash.dll> [-DCHOSEN_OBJECTS=<a;b>]
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${DLL}
                RESULT_VARIABLE result OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${DLL} failed: ${err}")
endif()
# The functions those objects define, by the names the DLL's disassembly shows.
set(chosen_functions "")
foreach(object IN LISTS CHOSEN_OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -t ${object} RESULT_VARIABLE result OUTPUT_VARIABLE table)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -t ${object} failed")
  endif()
  string(REGEX MATCHALL "\\(ty +20\\)[^\n]* ([^ \n]+)\n" entries "${table}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".* ([^ \n]+)\n$" "\\1" name "${entry}")
    list(APPEND chosen_functions "${name}")
  endforeach()
endforeach()
if(CHOSEN_OBJECTS AND NOT chosen_functions)
  message(FATAL_ERROR "no functions found in ${CHOSEN_OBJECTS}")
endif()

# Only the function headers and the lines that name an SSE register are needed.
string(REGEX MATCHALL "\n[0-9a-f]+ <[^>\n]+>:|%xmm[0-7]" marks "${dump}")
set(function "")
set(found_own FALSE)
set(offenders "")
foreach(mark IN LISTS marks)
  if(mark MATCHES "<([^>]+)>:$")
    set(function "${CMAKE_MATCH_1}")
  elseif(function MATCHES "^__ZN3zad4sse2")
    set(found_own TRUE)
  elseif(NOT function MATCHES "jsimd|^\\.\\.@|SSE(2|41)$" AND NOT function IN_LIST chosen_functions AND
         NOT function IN_LIST offenders)
    list(APPEND offenders "${function}")
  endif()
endforeach()
if(offenders)
  string(REPLACE ";" "\n  " offenders "${offenders}")
  message(FATAL_ERROR "SSE2 code outside the methods chosen at run time:\n  ${offenders}")
endif()
if(NOT found_own)
  message(FATAL_ERROR "the DLL holds no SSE2 methods (zad::sse2): the vector paths are missing")
endif()
message(STATUS "SSE2 only in the methods chosen at run time")
