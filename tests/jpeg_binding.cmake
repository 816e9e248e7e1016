# The binding tests (jpeg_library_binding_test.cpp) run a host program that decodes JPEG
# images with the system JPEG library and converts them through the shared library, both
# loaded at run time, and see which memory module serves the host's own decoding. It is
# built against the system library's headers, not the private copy's.
add_executable(jpeg_binding_host ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_host/jpeg_binding_host.cpp)
target_include_directories(jpeg_binding_host PRIVATE ${JPEG_INCLUDE_DIRS})
target_link_libraries(jpeg_binding_host PRIVATE ${CMAKE_DL_LIBS})
zadsplash_warnings(jpeg_binding_host)
if(TARGET jpeg_library_binding_test)
  target_compile_definitions(jpeg_library_binding_test PRIVATE
    ZADSPLASH_JPEG_HOST="$<TARGET_FILE:jpeg_binding_host>"
    ZADSPLASH_JPEG_LIBRARY="$<TARGET_FILE:JPEG::JPEG>")
  add_dependencies(jpeg_library_binding_test jpeg_binding_host)
endif()

# The export checks compare the shared library's symbols with the version script and the
# public header.
if(TARGET shared_library_test)
  target_compile_definitions(shared_library_test PRIVATE
    ZADSPLASH_EXPORT_MAP="${PROJECT_SOURCE_DIR}/exports/zadsplash.map"
    ZADSPLASH_PUBLIC_HEADER="${PROJECT_SOURCE_DIR}/include/zadsplash.h")
endif()
