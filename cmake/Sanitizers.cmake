# ZADSPLASH_SANITIZE builds the whole tree with AddressSanitizer (leak checking included)
# and UndefinedBehaviorSanitizer; any report of the latter aborts the test that caused it.
if(ZADSPLASH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ZADSPLASH_TSAN builds the whole tree with ThreadSanitizer, for the conversions that hand
# rows to a second thread; any report fails the test that caused it.
option(ZADSPLASH_TSAN "Build everything with ThreadSanitizer" OFF)
if(ZADSPLASH_TSAN)
  if(ZADSPLASH_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
