# The dearest files within every bound, each converted through zadsplash and timed: too
# slow for the unit tests (a few seconds a file), so they carry their own label (ctest
# -L cost, or -LE cost to leave them out) and a time limit of their own.
if(TARGET zadsplash_cli)
  file(GLOB cost_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cost/*_test.cpp)
  foreach(source ${cost_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE zadsplash_test_support GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE ZADSPLASH_CLI="$<TARGET_FILE:zadsplash_cli>")
    add_dependencies(${name} zadsplash_cli)
    zadsplash_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cost TIMEOUT 600)
  endforeach()
endif()
