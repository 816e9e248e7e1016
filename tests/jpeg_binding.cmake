# The binding tests (jpeg_library_binding_test.cpp) run a host program that links nothing
# of the JPEG library, so that the JPEG library is loaded only on the shared library's
# behalf (or, on request, globally first) and the tests see which memory module serves it.
add_executable(jpeg_binding_host ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_host/jpeg_binding_host.cpp)
target_include_directories(jpeg_binding_host PRIVATE ${JPEG_INCLUDE_DIRS})
target_link_libraries(jpeg_binding_host PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(jpeg_binding_host PRIVATE ZADSPLASH_JPEG_LIBRARY="$<TARGET_FILE:JPEG::JPEG>")
zadsplash_warnings(jpeg_binding_host)
if(TARGET jpeg_library_binding_test)
  target_compile_definitions(jpeg_library_binding_test PRIVATE ZADSPLASH_JPEG_HOST="$<TARGET_FILE:jpeg_binding_host>")
  add_dependencies(jpeg_library_binding_test jpeg_binding_host)
endif()
