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

# The words of the preparation options are tested as a unit too.
if(TARGET zadsplash_cli AND TARGET cli_preparation_arguments_test)
  target_sources(cli_preparation_arguments_test PRIVATE ${PROJECT_SOURCE_DIR}/cli/preparation_arguments.cpp)
endif()
