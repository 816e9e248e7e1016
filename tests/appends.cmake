# The tests of appends by several writers read the files back with the output readers.
foreach(name concurrent_appends_test cli_concurrent_appends_test)
  if(TARGET ${name})
    target_link_libraries(${name} PRIVATE zadsplash_readers)
  endif()
endforeach()
