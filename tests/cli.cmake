# The tests of the zadsplash program (cli_*_test.cpp) run the built program the way a
# user does; they learn its path here.
if(TARGET zadsplash_cli)
  file(GLOB cli_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli_*_test.cpp)
  foreach(source ${cli_test_sources})
    get_filename_component(name ${source} NAME_WE)
    target_compile_definitions(${name} PRIVATE ZADSPLASH_CLI="$<TARGET_FILE:zadsplash_cli>"
      ZADSPLASH_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZADSPLASH_C_COMPILER="${CMAKE_C_COMPILER}")
    add_dependencies(${name} zadsplash_cli)
  endforeach()
endif()

# The preparation of an image's colours (background, scaling) is tested as a unit too,
# against a reference resampling.
if(TARGET zadsplash_cli AND TARGET cli_image_preparation_test)
  target_sources(cli_image_preparation_test PRIVATE ${PROJECT_SOURCE_DIR}/cli/image_preparation.cpp)
  target_include_directories(cli_image_preparation_test PRIVATE ${ZADSPLASH_STB_INCLUDE_DIR})
endif()
