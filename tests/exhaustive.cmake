# Checks that walk whole colour spaces: too slow to sit among the unit tests, so they
# carry their own label (ctest -L exhaustive, or -LE exhaustive to leave them out).
file(GLOB exhaustive_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exhaustive/*_test.cpp)
foreach(source ${exhaustive_sources})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE zadsplash_test_support GTest::gtest_main)
  zadsplash_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS exhaustive TIMEOUT 300)
endforeach()
