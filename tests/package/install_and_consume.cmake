# cmake -P script: install the build into a fresh prefix, build the consumer project
# against it (find_package and pkg-config), and convert the bundled example with what
# was built. Fails at the first step that does not work.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLE_HOST=${SOURCE_DIR}/examples/host.c)
run(${CMAKE_COMMAND} --build ${build})

file(GLOB_RECURSE shared ${prefix}/*/libzadsplash.so)
file(GLOB_RECURSE pc ${prefix}/*/zadsplash.pc)
if(NOT shared OR NOT pc OR NOT EXISTS ${prefix}/include/zadsplash.h)
  message(FATAL_ERROR "the prefix lacks the shared library, the pkg-config file or the header")
endif()
# The command-line host comes with its manual page and its bash completion.
file(GLOB_RECURSE manual ${prefix}/zadsplash.1)
file(GLOB_RECURSE completion ${prefix}/zadsplash)
list(FILTER completion INCLUDE REGEX "/bash-completion/completions/zadsplash$")
if(EXISTS ${BUILD_DIR}/zadsplash AND (NOT manual OR NOT completion))
  message(FATAL_ERROR "the prefix lacks the manual page or the bash completion of zadsplash")
endif()

# The example host converts the bundled example image with the installed library.
set(image ${SOURCE_DIR}/examples/splash.png)
run(${build}/host ${shared} ${image} png ${WORK_DIR}/splash.hex hex 160 96)
message(STATUS "${run_output}")
run(${build}/linked_shared ${image} 2 ${WORK_DIR}/shared.bin 1 160 96)
run(${build}/linked_static ${image} 2 ${WORK_DIR}/static.bin 1 160 96)
file(SHA256 ${WORK_DIR}/shared.bin shared_sum)
file(SHA256 ${WORK_DIR}/static.bin static_sum)
if(NOT shared_sum STREQUAL static_sum)
  message(FATAL_ERROR "the shared and the static library wrote different records")
endif()

# pkg-config finds the package from the prefix and its flags build a host.
get_filename_component(pc_dir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(pkg-config --cflags --libs zadsplash)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(cc -o ${WORK_DIR}/linked_pc ${SOURCE_DIR}/tests/package/consumer/linked.c ${flags}
    -Wl,-rpath,${pc_dir}/..)
run(${WORK_DIR}/linked_pc ${image} 2 ${WORK_DIR}/pc.bin 1 160 96)
file(SHA256 ${WORK_DIR}/pc.bin pc_sum)
if(NOT pc_sum STREQUAL shared_sum)
  message(FATAL_ERROR "the pkg-config build wrote a different record")
endif()
