# The public header compiles cleanly alone as C89, C99 and C++ with warnings as errors
# (a compile-time check: the build fails when the header breaks).
foreach(mode c89 c99)
  add_library(header_check_${mode} OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/package/header_check.c)
  string(REPLACE "c" "" level ${mode})
  if(level STREQUAL "89")
    set(level 90)
  endif()
  set_target_properties(header_check_${mode} PROPERTIES C_STANDARD ${level} C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_include_directories(header_check_${mode} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(header_check_${mode} PRIVATE -Wall -Wextra -pedantic-errors -Werror)
endforeach()
foreach(level 98 17)
  add_library(header_check_cxx${level} OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/package/header_check.cpp)
  set_target_properties(header_check_cxx${level} PROPERTIES CXX_STANDARD ${level} CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_include_directories(header_check_cxx${level} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(header_check_cxx${level} PRIVATE -Wall -Wextra -pedantic-errors -Werror)
endforeach()
# Installs the build into a temporary prefix, builds a separate project against it with
# find_package and with pkg-config, and runs what it built. The installed libraries of a
# sanitizer build cannot be linked by an ordinary project, so that build skips it.
if(NOT ZADSPLASH_SANITIZE AND NOT ZADSPLASH_TSAN)
  add_test(NAME package_install_and_consume
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package_consumer
      -DGENERATOR=${CMAKE_GENERATOR}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/package/install_and_consume.cmake)
  set_tests_properties(package_install_and_consume PROPERTIES LABELS package TIMEOUT 300)
endif()
