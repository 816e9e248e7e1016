# The output formats' document (docs/formats.md) is checked against the library: its
# worked example is converted and compared with what the document shows, and the C
# source compiles with the device types the document defines.
if(TARGET formats_doc_test)
  target_compile_definitions(formats_doc_test PRIVATE
    ZADSPLASH_FORMATS_DOC="${PROJECT_SOURCE_DIR}/docs/formats.md"
    ZADSPLASH_C_COMPILER="${CMAKE_C_COMPILER}")
endif()
