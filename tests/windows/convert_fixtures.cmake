# cmake -P script: writes the fixture images, converts them all with the native host and
# library of the reference build and, when HOST is given, with the Windows host and DLL
# under WINE; then compares the two result folders file by file, byte for byte.
#   -DWORK_DIR=  -DREFERENCE=<build>/zadsplash-reference.cmake  [-DWINE= -DHOST= -DDLL=]
#   [-DDLL_SIMD=plain: the DLL runs its plain row methods (ZADSPLASH_SIMD), the Linux
#    build its default ones]
cmake_minimum_required(VERSION 3.20)
include(${REFERENCE})

function(run dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

set(data ${WORK_DIR}/images)
set(linux ${WORK_DIR}/linux)
set(windows ${WORK_DIR}/windows)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${data} ${linux})

# A comparison of results means little unless images of every type were converted.
function(check_converted dir)
  file(READ ${dir}/results.txt results)
  foreach(extension bmp png jpg gif webp)
    if(NOT results MATCHES "\\.${extension} kind [0-9]+ run [0-9]+: 1")
      message(FATAL_ERROR "${dir}: no ${extension} image was converted")
    endif()
  endforeach()
endfunction()

# The multi-scan JPEG images, too large for the decoder's memory budget, use store files:
# private temporary files, removed when the image is read. None may stay behind.
function(check_nothing_left before after where)
  if(NOT before STREQUAL after)
    message(FATAL_ERROR "files left in ${where}: before ${before}, after ${after}")
  endif()
endfunction()

set(linux_temporary ${WORK_DIR}/linux-temporary)
file(MAKE_DIRECTORY ${linux_temporary})
run(${data} ${FIXTURE_WRITER} ${data})
run(${linux} ${CMAKE_COMMAND} -E env TMPDIR=${linux_temporary}
    ${REFERENCE_HOST} ${REFERENCE_LIBRARY} convert ${data}/manifest.txt ${data})
check_converted(${linux})
file(GLOB left ${linux_temporary}/*)
check_nothing_left("" "${left}" ${linux_temporary})
if(NOT HOST)
  return()
endif()

# Under Wine the temporary folder is the prefix's own (Wine sets TMP and TEMP itself).
set(wine_temporary $ENV{WINEPREFIX}/drive_c/users/*/Temp/*)
file(GLOB before ${wine_temporary})
file(MAKE_DIRECTORY ${windows} ${WORK_DIR}/huge)
set(wine ${WINE})
if(DLL_SIMD)
  set(wine ${CMAKE_COMMAND} -E env ZADSPLASH_SIMD=${DLL_SIMD} ${WINE})
endif()
run(${windows} ${wine} ${HOST} ${DLL} convert ${data}/manifest.txt ${data})
check_converted(${windows})
file(GLOB after ${wine_temporary})
check_nothing_left("${before}" "${after}" "the Wine prefix's temporary folder")
# Claimed sizes beyond the 32-bit address space must fail cleanly in the DLL.
run(${WORK_DIR}/huge ${wine} ${HOST} ${DLL} convert ${data}/huge.txt ${data})

file(GLOB_RECURSE linux_files RELATIVE ${linux} ${linux}/*)
file(GLOB_RECURSE windows_files RELATIVE ${windows} ${windows}/*)
list(SORT linux_files)
list(SORT windows_files)
set(problems "")
foreach(name IN LISTS linux_files)
  if(NOT name IN_LIST windows_files)
    string(APPEND problems "  only the Linux build wrote ${name}\n")
    continue()
  endif()
  file(SHA256 ${linux}/${name} linux_hash)
  file(SHA256 ${windows}/${name} windows_hash)
  if(NOT linux_hash STREQUAL windows_hash)
    file(SIZE ${linux}/${name} linux_size)
    file(SIZE ${windows}/${name} windows_size)
    string(APPEND problems "  ${name} differs (Linux ${linux_size} bytes, Windows ${windows_size} bytes)\n")
  endif()
endforeach()
foreach(name IN LISTS windows_files)
  if(NOT name IN_LIST linux_files)
    string(APPEND problems "  only the DLL wrote ${name}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "The DLL's results differ from the Linux build's (${linux} and ${windows}):\n${problems}")
endif()
list(LENGTH linux_files count)
message(STATUS "${count} result files identical")
