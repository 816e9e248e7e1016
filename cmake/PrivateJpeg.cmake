# The Linux libraries' own copy of the JPEG library, built by scripts/build-private-jpeg.sh
# from the Debian source package behind libjpeg62-turbo-dev (cached; the first configure
# on a machine fetches and builds it). Without it, the JPEG library loaded on the shared
# library's behalf would be the system's, shared with the host: the converter's memory
# module would serve the host's own decoding too.
#
#   zadsplash_jpeg_headers   its headers (every source of the library and of the tests
#                            that includes jpeglib.h compiles against these)
#   zadsplash_jpeg_archive   its static archive, which libzadsplash.so links with every
#                            symbol hidden
#   ZADSPLASH_JPEG_OBJECTS   the archive's members, which libzadsplash.a takes in
#
# ZADSPLASH_PRIVATE_JPEG names a prefix built by the script instead of running it.
set(ZADSPLASH_PRIVATE_JPEG "" CACHE PATH
  "Prefix of the private JPEG library (empty: scripts/build-private-jpeg.sh builds or finds it)")
set(build_script ${PROJECT_SOURCE_DIR}/scripts/build-private-jpeg.sh)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${build_script} ${PROJECT_SOURCE_DIR}/scripts/debian-sources.sh)

if(ZADSPLASH_PRIVATE_JPEG)
  set(jpeg_prefix ${ZADSPLASH_PRIVATE_JPEG})
else()
  message(STATUS "Private JPEG library: scripts/build-private-jpeg.sh")
  execute_process(COMMAND ${build_script}
    RESULT_VARIABLE result OUTPUT_VARIABLE jpeg_prefix ERROR_VARIABLE messages
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The private JPEG library could not be built from the Debian source "
      "package behind libjpeg62-turbo-dev:\n${messages}\n"
      "It needs the packages of scripts/debian-packages.txt (scripts/setup.sh installs them) "
      "and access to the source packages of the machine's Debian package sources. Set "
      "ZADSPLASH_PRIVATE_JPEG to a prefix built elsewhere by scripts/build-private-jpeg.sh "
      "to configure without it.")
  endif()
endif()
message(STATUS "Private JPEG library: ${jpeg_prefix}")

file(GLOB ZADSPLASH_JPEG_OBJECTS ${jpeg_prefix}/objects/*.o)
if(NOT EXISTS ${jpeg_prefix}/include/jpeglib.h OR NOT EXISTS ${jpeg_prefix}/lib/libjpeg.a
   OR NOT ZADSPLASH_JPEG_OBJECTS)
  message(FATAL_ERROR "${jpeg_prefix} does not hold the private JPEG library "
    "(include/jpeglib.h, lib/libjpeg.a, objects/)")
endif()

add_library(zadsplash_jpeg_headers INTERFACE IMPORTED)
set_target_properties(zadsplash_jpeg_headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${jpeg_prefix}/include)
add_library(zadsplash_jpeg_archive STATIC IMPORTED)
set_target_properties(zadsplash_jpeg_archive PROPERTIES
  IMPORTED_LOCATION ${jpeg_prefix}/lib/libjpeg.a
  INTERFACE_LINK_LIBRARIES zadsplash_jpeg_headers)
