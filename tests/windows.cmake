# The library as its host program sees it, on both platforms: dll_host loads it at run
# time and converts a set of generated images into every output kind.
#
# Natively, dll_host and the fixture writer are built and run against libzadsplash.so;
# their locations are written to zadsplash-reference.cmake so that a Windows cross build
# can use them as its reference (ZADSPLASH_REFERENCE_BUILD names this build folder).
#
# In the Windows cross build, dll_host.exe loads zadsplash.dll under Wine: the DLL's
# export and import tables are checked, it is loaded and unloaded, and every output file
# and pixel array is compared byte for byte with the native build's.
set(windows_tests ${CMAKE_CURRENT_LIST_DIR}/windows)

add_executable(zadsplash_dll_host ${windows_tests}/dll_host.c)
target_include_directories(zadsplash_dll_host PRIVATE ${PROJECT_SOURCE_DIR}/include)
add_dependencies(zadsplash_dll_host zadsplash)
zadsplash_warnings(zadsplash_dll_host)

# The host written from the header alone (tests/package/header_host.c): C99, warnings as
# errors, linked against the library (the DLL's import library on Windows) and loading it
# by name as well; on both platforms it must write the same files.
add_executable(zadsplash_header_host ${PROJECT_SOURCE_DIR}/tests/package/header_host.c)
set_target_properties(zadsplash_header_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(zadsplash_header_host PRIVATE -Wall -Wextra -Werror)
target_link_libraries(zadsplash_header_host PRIVATE zadsplash ${CMAKE_DL_LIBS})
set(header_host_image ${PROJECT_SOURCE_DIR}/examples/splash.png)

if(NOT WIN32)
  target_link_libraries(zadsplash_dll_host PRIVATE ${CMAKE_DL_LIBS})
  add_executable(zadsplash_fixture_writer ${windows_tests}/fixture_writer.cpp)
  target_link_libraries(zadsplash_fixture_writer PRIVATE zadsplash_fixture_writers JPEG::JPEG)
  zadsplash_warnings(zadsplash_fixture_writer)
  # The dither modes' results, which the DLL's code must reproduce.
  add_executable(zadsplash_dither_digest ${windows_tests}/dither_digest.cpp)
  target_include_directories(zadsplash_dither_digest PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zadsplash_dither_digest PRIVATE zadsplash_static)
  zadsplash_warnings(zadsplash_dither_digest)
  set(reference_cli "")
  if(TARGET zadsplash_cli)
    set(reference_cli "set(REFERENCE_CLI \"$<TARGET_FILE:zadsplash_cli>\")\n")
  endif()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zadsplash-reference.cmake CONTENT
"set(REFERENCE_HOST \"$<TARGET_FILE:zadsplash_dll_host>\")
set(REFERENCE_LIBRARY \"$<TARGET_FILE:zadsplash>\")
set(REFERENCE_HEADER_HOST \"$<TARGET_FILE:zadsplash_header_host>\")
set(FIXTURE_WRITER \"$<TARGET_FILE:zadsplash_fixture_writer>\")
set(REFERENCE_DITHER_DIGEST \"$<TARGET_FILE:zadsplash_dither_digest>\")
${reference_cli}")

  set(work ${CMAKE_CURRENT_BINARY_DIR}/dll_host)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME dll_host.load_and_unload
    COMMAND zadsplash_dll_host $<TARGET_FILE:zadsplash> load WORKING_DIRECTORY ${work})
  add_test(NAME dll_host.convert_every_fixture
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${work}/convert
            -DREFERENCE=${CMAKE_BINARY_DIR}/zadsplash-reference.cmake
            -P ${windows_tests}/convert_fixtures.cmake)
  add_test(NAME dll_host.appends_at_once_all_land
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${work}/appends -DHOST=$<TARGET_FILE:zadsplash_dll_host>
            -DDLL=$<TARGET_FILE:zadsplash> -DIMAGE=${PROJECT_SOURCE_DIR}/examples/splash.png
            -P ${windows_tests}/concurrent_appends.cmake)
  add_test(NAME header_host.uses_every_export
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${work}/header_host -DHOST=$<TARGET_FILE:zadsplash_header_host>
            -DLIBRARY=$<TARGET_FILE:zadsplash> -DIMAGE=${header_host_image}
            -P ${windows_tests}/header_host.cmake)
  set_tests_properties(dll_host.load_and_unload dll_host.convert_every_fixture dll_host.appends_at_once_all_land
    header_host.uses_every_export PROPERTIES LABELS host)
  return()
endif()

# ---- the cross-built DLL ------------------------------------------------------------------
# The test hosts have to start under Wine with nothing beside them but the DLL.
target_link_options(zadsplash_dll_host PRIVATE -static)
target_link_options(zadsplash_header_host PRIVATE -static)
# The in-process timing host of bench/, for the DLL under Wine.
add_executable(zadsplash_host_timing ${PROJECT_SOURCE_DIR}/bench/host_timing.c)
target_include_directories(zadsplash_host_timing PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_options(zadsplash_host_timing PRIVATE -static)
add_dependencies(zadsplash_host_timing zadsplash)
zadsplash_warnings(zadsplash_host_timing)
# The diffusion of bench/dither_timing on the DLL's own code (plain and SSE2), for the
# 32-bit figures beside the 64-bit ones.
add_executable(zadsplash_dither_timing ${PROJECT_SOURCE_DIR}/bench/dither_timing.cpp
               ${PROJECT_SOURCE_DIR}/bench/bench_frames.cpp ${PROJECT_SOURCE_DIR}/bench/synthetic_image.cpp)
target_include_directories(zadsplash_dither_timing PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zadsplash_dither_timing PRIVATE zadsplash_static)
target_link_options(zadsplash_dither_timing PRIVATE -static)
zadsplash_warnings(zadsplash_dither_timing)
# The dither modes' results on the DLL's own code, compared with Linux's below.
add_executable(zadsplash_dither_digest ${windows_tests}/dither_digest.cpp)
target_include_directories(zadsplash_dither_digest PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zadsplash_dither_digest PRIVATE zadsplash_static)
target_link_options(zadsplash_dither_digest PRIVATE -static)
zadsplash_warnings(zadsplash_dither_digest)
# Decoding alone with the DLL's own cross-built libraries, the floor beside it.
add_executable(zadsplash_decode_only ${PROJECT_SOURCE_DIR}/bench/decode_only.cpp)
target_include_directories(zadsplash_decode_only PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zadsplash_decode_only PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
target_link_options(zadsplash_decode_only PRIVATE -static)
zadsplash_warnings(zadsplash_decode_only)

find_program(ZADSPLASH_OBJDUMP NAMES ${CMAKE_C_COMPILER_TARGET}-objdump ${ZADSPLASH_TRIPLE}-objdump objdump)
add_test(NAME windows.dll_tables
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZADSPLASH_OBJDUMP} -DDLL=$<TARGET_FILE:zadsplash>
          -DVERSION=${PROJECT_VERSION} -P ${windows_tests}/check_dll_tables.cmake)
if(TARGET zadsplash_cli)
  add_test(NAME windows.exe_tables
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZADSPLASH_OBJDUMP} -DPROGRAM=$<TARGET_FILE:zadsplash_cli>
            -DVERSION=${PROJECT_VERSION} -P ${windows_tests}/check_exe_tables.cmake)
endif()
# The preparation's scaling is compiled for SSE2 (prepare/CMakeLists.txt) and run only
# after the processor is asked: the functions of its object may hold SSE2 code.
add_test(NAME windows.dll_sse2_only_where_chosen
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZADSPLASH_OBJDUMP} -DDLL=$<TARGET_FILE:zadsplash>
          "-DCHOSEN_OBJECTS=$<FILTER:$<TARGET_OBJECTS:zadsplash_objects>,INCLUDE,/prepare/smooth_resampling\\.c>"
          -P ${windows_tests}/check_dll_sse2.cmake)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "Wine not found: the DLL's load and conversion tests are not registered")
  return()
endif()

# A Wine prefix of the build's own, and one Wine server for all the tests that run
# programs in it, started before them and stopped after them.
set(wine_env WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wine WINEARCH=win32 WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY=)
set(work ${CMAKE_CURRENT_BINARY_DIR}/dll_host)
file(MAKE_DIRECTORY ${work})
find_program(ZADSPLASH_WINEBOOT wineboot)
find_program(ZADSPLASH_WINESERVER wineserver)
foreach(action start stop)
  add_test(NAME windows.wine_${action}
    COMMAND ${CMAKE_COMMAND} -DACTION=${action} -DWINESERVER=${ZADSPLASH_WINESERVER}
            -DWINEBOOT=${ZADSPLASH_WINEBOOT} -P ${windows_tests}/wine_session.cmake)
endforeach()
set_tests_properties(windows.wine_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(windows.wine_stop PROPERTIES FIXTURES_CLEANUP wine)

add_test(NAME windows.dll_load_and_unload
  COMMAND zadsplash_dll_host $<TARGET_FILE:zadsplash> load WORKING_DIRECTORY ${work})
# Loading, converting and unloading again and again must not use up the process: the
# bundled PNG goes through the decoder, the second thread and the writers each time.
add_test(NAME windows.dll_cycles_keep_handles_and_heap
  COMMAND zadsplash_dll_host $<TARGET_FILE:zadsplash> cycles 200 ${PROJECT_SOURCE_DIR}/examples/splash.png 2
  WORKING_DIRECTORY ${work})
# Appends of several processes at once to one C source all land.
add_test(NAME windows.dll_appends_at_once_all_land
  COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${work}/appends -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}
          -DHOST=$<TARGET_FILE:zadsplash_dll_host> -DDLL=$<TARGET_FILE:zadsplash>
          -DIMAGE=${PROJECT_SOURCE_DIR}/examples/splash.png -P ${windows_tests}/concurrent_appends.cmake)
set(wine_tests windows.wine_start windows.wine_stop windows.dll_load_and_unload
    windows.dll_cycles_keep_handles_and_heap windows.dll_appends_at_once_all_land)

set(ZADSPLASH_REFERENCE_BUILD "" CACHE PATH
    "A native build folder of this project whose results the DLL must reproduce")
# The header-only host under Wine, against the native build's when there is one.
set(header_host_reference "")
if(ZADSPLASH_REFERENCE_BUILD)
  set(header_host_reference -DREFERENCE=${ZADSPLASH_REFERENCE_BUILD}/zadsplash-reference.cmake)
endif()
add_test(NAME windows.header_host_uses_every_export
  COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${work}/header_host -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}
          -DHOST=$<TARGET_FILE:zadsplash_header_host> -DLIBRARY=$<TARGET_FILE:zadsplash>
          -DIMAGE=${header_host_image} ${header_host_reference} -P ${windows_tests}/header_host.cmake)
list(APPEND wine_tests windows.header_host_uses_every_export)

if(ZADSPLASH_REFERENCE_BUILD)
  add_test(NAME windows.dll_converts_like_linux
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${work}/convert
            -DREFERENCE=${ZADSPLASH_REFERENCE_BUILD}/zadsplash-reference.cmake
            -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DHOST=$<TARGET_FILE:zadsplash_dll_host>
            -DDLL=$<TARGET_FILE:zadsplash>
            -P ${windows_tests}/convert_fixtures.cmake)
  # The same with the DLL on its plain row methods, as on a processor without SSE2.
  add_test(NAME windows.dll_plain_converts_like_linux
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${work}/convert_plain
            -DREFERENCE=${ZADSPLASH_REFERENCE_BUILD}/zadsplash-reference.cmake
            -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DHOST=$<TARGET_FILE:zadsplash_dll_host>
            -DDLL=$<TARGET_FILE:zadsplash> -DDLL_SIMD=plain
            -P ${windows_tests}/convert_fixtures.cmake)
  list(APPEND wine_tests windows.dll_converts_like_linux windows.dll_plain_converts_like_linux)
  # The dither modes and the automatic choice, on both levels of the DLL's code.
  add_test(NAME windows.dither_modes_like_linux
    COMMAND ${CMAKE_COMMAND} -DREFERENCE=${ZADSPLASH_REFERENCE_BUILD}/zadsplash-reference.cmake
            -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DDIGEST=$<TARGET_FILE:zadsplash_dither_digest>
            -DWORK_DIR=${work}/dither -P ${windows_tests}/dither_digest.cmake)
  list(APPEND wine_tests windows.dither_modes_like_linux)
  set(temporary_folder_tests windows.dll_converts_like_linux windows.dll_plain_converts_like_linux)
  # zadsplash.exe against the Linux zadsplash, over the command lines of each table of
  # tests/windows/cli_cases.
  if(TARGET zadsplash_cli)
    file(GLOB cli_tables CONFIGURE_DEPENDS ${windows_tests}/cli_cases/*.txt)
    foreach(table ${cli_tables})
      get_filename_component(name ${table} NAME_WE)
      add_test(NAME windows.exe_like_linux.${name}
        COMMAND ${CMAKE_COMMAND} -DCASES=${table} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/cli/${name}
                -DREFERENCE=${ZADSPLASH_REFERENCE_BUILD}/zadsplash-reference.cmake
                -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:zadsplash_cli>
                -P ${windows_tests}/compare_cli.cmake)
      list(APPEND wine_tests windows.exe_like_linux.${name})
      list(APPEND temporary_folder_tests windows.exe_like_linux.${name})
    endforeach()
    # Ctrl-C while files are in the temporary folder, a reader that leaves early, names
    # in another letter case.
    add_test(NAME windows.exe_under_wine_beyond_the_tables
      COMMAND bash ${windows_tests}/exe_under_wine.sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zadsplash_cli>
              ${ZADSPLASH_REFERENCE_BUILD}/zadsplash ${CMAKE_CURRENT_BINARY_DIR}/cli/interrupted
              ${PROJECT_SOURCE_DIR}/examples/splash.png)
    list(APPEND wine_tests windows.exe_under_wine_beyond_the_tables)
    list(APPEND temporary_folder_tests windows.exe_under_wine_beyond_the_tables)
  endif()
  # Each checks that the prefix's temporary folder is left as it was: one at a time.
  set_tests_properties(${temporary_folder_tests} PROPERTIES RESOURCE_LOCK wine_temporary_folder)
else()
  message(STATUS "ZADSPLASH_REFERENCE_BUILD not set: the DLL's results are not compared with Linux")
endif()
set_tests_properties(${wine_tests} PROPERTIES ENVIRONMENT "${wine_env}" LABELS windows)
list(REMOVE_ITEM wine_tests windows.wine_start windows.wine_stop)
set_tests_properties(${wine_tests} PROPERTIES FIXTURES_REQUIRED wine)
