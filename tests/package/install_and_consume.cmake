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

# The version that the header states is the one that both packages give.
file(STRINGS ${SOURCE_DIR}/include/zadsplash.h version_line REGEX "^#define ZADSPLASH_VERSION \"")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" version "${version_line}")
string(REGEX REPLACE "\\..*" "" major "${version}")

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(header_host_source ${SOURCE_DIR}/tests/package/header_host.c)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLE_HOST=${SOURCE_DIR}/examples/host.c -DEXPECTED_VERSION=${version}
    -DHEADER_HOST=${header_host_source} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
run(${CMAKE_COMMAND} --build ${build})
# Neither target hands a host the include folder of an image library.
file(READ ${build}/compile_commands.json commands)
if(commands MATCHES "png|jpeg|gif|webp|zlib")
  message(FATAL_ERROR "a host's compile sees an image library's headers:\n${commands}")
endif()
# The same project with C++ enabled too, where CMake links with the C++ driver.
set(build_cxx ${WORK_DIR}/build-cxx)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${build_cxx} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLE_HOST=${SOURCE_DIR}/examples/host.c -DEXPECTED_VERSION=${version}
    -DHEADER_HOST=${header_host_source} -DCONSUMER_WITH_CXX=ON)
run(${CMAKE_COMMAND} --build ${build_cxx})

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

# The shared library's soname carries the major version; libzadsplash.so is the
# development link to it, and what links the package records the soname.
function(soname_of file out)
  run(readelf -d ${file})
  string(REGEX MATCH "Library soname: \\[([^]]*)\\]" found "${run_output}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
soname_of(${shared} soname)
if(NOT soname STREQUAL "libzadsplash.so.${major}" OR NOT IS_SYMLINK ${shared})
  message(FATAL_ERROR "${shared}: soname '${soname}', expected libzadsplash.so.${major}, as a development link")
endif()
get_filename_component(libdir ${shared} DIRECTORY)
if(NOT EXISTS ${libdir}/libzadsplash.so.${major} OR NOT EXISTS ${libdir}/libzadsplash.so.${version})
  message(FATAL_ERROR "${libdir} lacks libzadsplash.so.${major} or libzadsplash.so.${version}")
endif()
run(readelf -d ${build}/linked_shared)
if(NOT run_output MATCHES "Shared library: \\[libzadsplash\\.so\\.${major}\\]")
  message(FATAL_ERROR "linked_shared does not record libzadsplash.so.${major}:\n${run_output}")
endif()
run(readelf -d ${build}/linked_static)
if(run_output MATCHES "libzadsplash")
  message(FATAL_ERROR "linked_static needs the shared library:\n${run_output}")
endif()

# The example host converts the bundled example image with the installed library.
set(image ${SOURCE_DIR}/examples/splash.png)
run(${build}/host ${shared} ${image} png ${WORK_DIR}/splash.hex hex)
message(STATUS "${run_output}")
run(${build}/linked_shared ${image} 2 ${WORK_DIR}/shared.bin 1)
run(${build}/linked_static ${image} 2 ${WORK_DIR}/static.bin 1)
run(${build_cxx}/linked_static ${image} 2 ${WORK_DIR}/static_cxx.bin 1)
file(SHA256 ${WORK_DIR}/shared.bin shared_sum)
foreach(other static static_cxx)
  file(SHA256 ${WORK_DIR}/${other}.bin other_sum)
  if(NOT other_sum STREQUAL shared_sum)
    message(FATAL_ERROR "the shared library and ${other} wrote different records")
  endif()
endforeach()

# The host written from the header alone uses every export, linked and loaded by name,
# with the same results either way.
foreach(mode linked loaded)
  file(MAKE_DIRECTORY ${WORK_DIR}/header_host_${mode})
  if(mode STREQUAL "linked")
    run(${build}/header_host linked ${image} ${WORK_DIR}/header_host_${mode})
  else()
    run(${build}/header_host loaded ${shared} ${image} ${WORK_DIR}/header_host_${mode})
  endif()
endforeach()
foreach(name memory.bin memory.hex preview.ppm splash.c)
  file(SHA256 ${WORK_DIR}/header_host_linked/${name} linked_sum)
  file(SHA256 ${WORK_DIR}/header_host_loaded/${name} loaded_sum)
  if(NOT linked_sum STREQUAL loaded_sum)
    message(FATAL_ERROR "header_host wrote another ${name} through the functions it loaded by name")
  endif()
endforeach()

# pkg-config finds the package from the prefix, with the header's version, and its flags
# build a host against the shared library, and with --static against the static one.
get_filename_component(pc_dir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
# A host's compile sees only the library's own include folder: no image library's.
run(pkg-config --cflags zadsplash)
string(STRIP "${run_output}" cflags)
get_filename_component(include_dir ${prefix}/include REALPATH)
string(REGEX REPLACE "^-I" "" cflags_dir "${cflags}")
if(cflags_dir MATCHES " " OR NOT cflags MATCHES "^-I")
  message(FATAL_ERROR "pkg-config --cflags zadsplash gives '${cflags}', not only the library's include folder")
endif()
get_filename_component(cflags_dir "${cflags_dir}" REALPATH)
if(NOT cflags_dir STREQUAL include_dir)
  message(FATAL_ERROR "pkg-config --cflags zadsplash gives '${cflags}', not -I${include_dir}")
endif()
run(pkg-config --modversion zadsplash)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL version)
  message(FATAL_ERROR "pkg-config gives version ${pc_version}, the header ${version}")
endif()
run(pkg-config --cflags --libs zadsplash)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(cc -o ${WORK_DIR}/linked_pc ${SOURCE_DIR}/tests/package/consumer/linked.c ${flags}
    -Wl,-rpath,${pc_dir}/..)
run(${WORK_DIR}/linked_pc ${image} 2 ${WORK_DIR}/pc.bin 1)
# The header-only host, C99 with warnings as errors, from pkg-config's flags alone.
run(pkg-config --cflags --libs zadsplash)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(cc -std=c99 -Wall -Wextra -Werror -o ${WORK_DIR}/header_host_pc ${header_host_source} ${flags} -ldl
    -Wl,-rpath,${pc_dir}/..)
file(MAKE_DIRECTORY ${WORK_DIR}/header_host_pc_files)
run(${WORK_DIR}/header_host_pc linked ${image} ${WORK_DIR}/header_host_pc_files)
file(SHA256 ${WORK_DIR}/pc.bin pc_sum)
if(NOT pc_sum STREQUAL shared_sum)
  message(FATAL_ERROR "the pkg-config build wrote a different record")
endif()
# Both libraries lie in the prefix; the static archive is named so that the link takes
# it, and the rest of the --static flags must then complete the link of a C program.
run(pkg-config --static --cflags --libs zadsplash)
string(STRIP "${run_output}" flags)
string(REPLACE "-lzadsplash" "-l:libzadsplash.a" flags "${flags}")
separate_arguments(flags UNIX_COMMAND "${flags}")
run(cc -o ${WORK_DIR}/linked_pc_static ${SOURCE_DIR}/tests/package/consumer/linked.c ${flags})
run(readelf -d ${WORK_DIR}/linked_pc_static)
if(run_output MATCHES "libzadsplash")
  message(FATAL_ERROR "the pkg-config --static build needs the shared library:\n${run_output}")
endif()
run(${WORK_DIR}/linked_pc_static ${image} 2 ${WORK_DIR}/pc_static.bin 1)
file(SHA256 ${WORK_DIR}/pc_static.bin pc_static_sum)
if(NOT pc_static_sum STREQUAL shared_sum)
  message(FATAL_ERROR "the pkg-config --static build wrote a different record")
endif()
