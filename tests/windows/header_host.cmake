# cmake -P script: runs the header-only host (tests/package/header_host.c) on IMAGE, with
# the functions it was linked against and with those it loads by name, and checks that
# both write the same files; given a REFERENCE build, also that the files equal the
# native build's host's, byte for byte. Under Wine the host and the DLL are copied into
# one folder first, so that the DLL it was linked against is found beside it.
#   -DWORK_DIR= -DHOST= -DLIBRARY= -DIMAGE= [-DWINE= -DREFERENCE=<build>/zadsplash-reference.cmake]
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

set(names memory.bin memory.hex preview.ppm splash.c)
function(compare first second)
  foreach(name IN LISTS names)
    file(SHA256 ${first}/${name} first_sum)
    file(SHA256 ${second}/${name} second_sum)
    if(NOT first_sum STREQUAL second_sum)
      message(FATAL_ERROR "${first}/${name} and ${second}/${name} differ")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/bin ${WORK_DIR}/linked ${WORK_DIR}/loaded)
set(host ${HOST})
set(library ${LIBRARY})
if(WINE)
  get_filename_component(host_name ${HOST} NAME)
  get_filename_component(library_name ${LIBRARY} NAME)
  file(COPY ${HOST} ${LIBRARY} DESTINATION ${WORK_DIR}/bin)
  set(host ${WINE} ${WORK_DIR}/bin/${host_name})
  set(library ${WORK_DIR}/bin/${library_name})
endif()
run(${host} linked ${IMAGE} ${WORK_DIR}/linked)
run(${host} loaded ${library} ${IMAGE} ${WORK_DIR}/loaded)
compare(${WORK_DIR}/linked ${WORK_DIR}/loaded)

if(REFERENCE)
  include(${REFERENCE})
  file(MAKE_DIRECTORY ${WORK_DIR}/native)
  run(${REFERENCE_HEADER_HOST} linked ${IMAGE} ${WORK_DIR}/native)
  compare(${WORK_DIR}/native ${WORK_DIR}/linked)
endif()
