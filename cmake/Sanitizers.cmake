# ZADSPLASH_SANITIZE builds the whole tree with AddressSanitizer (leak checking included)
# and UndefinedBehaviorSanitizer; any report of the latter aborts the test that caused it.
if(ZADSPLASH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
