# Finds libwebp's decoder and its container parser (demuxer), which the WebP converter
# calls, as imported targets:
#   WebP::webp       the decoder: libwebp, or where only the decoder was built (the
#                    Windows DLL's static copy, scripts/build-windows-deps.sh) libwebpdecoder
#   WebP::webpdemux  the demuxer, which finds the first frame of a container
#   WebP::webpmux    the muxer, when there is one: the tests' fixture writer assembles
#                    animations with it (not the library)
# Debian's libwebp-dev has no CMake package of its own, and the Windows copy no
# pkg-config files, so the headers and libraries are looked up directly.
find_path(WebP_INCLUDE_DIR webp/decode.h)
find_library(WebP_LIBRARY NAMES webp webpdecoder)
find_library(WebP_DEMUX_LIBRARY NAMES webpdemux)
find_library(WebP_MUX_LIBRARY NAMES webpmux)
mark_as_advanced(WebP_INCLUDE_DIR WebP_LIBRARY WebP_DEMUX_LIBRARY WebP_MUX_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(WebP REQUIRED_VARS WebP_LIBRARY WebP_DEMUX_LIBRARY WebP_INCLUDE_DIR)

if(WebP_FOUND AND NOT TARGET WebP::webp)
  add_library(WebP::webp UNKNOWN IMPORTED)
  set_target_properties(WebP::webp PROPERTIES
    IMPORTED_LOCATION ${WebP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${WebP_INCLUDE_DIR})
  add_library(WebP::webpdemux UNKNOWN IMPORTED)
  set_target_properties(WebP::webpdemux PROPERTIES
    IMPORTED_LOCATION ${WebP_DEMUX_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${WebP_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES WebP::webp)
  if(WebP_MUX_LIBRARY)
    add_library(WebP::webpmux UNKNOWN IMPORTED)
    set_target_properties(WebP::webpmux PROPERTIES
      IMPORTED_LOCATION ${WebP_MUX_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${WebP_INCLUDE_DIR}
      INTERFACE_LINK_LIBRARIES WebP::webp)
  endif()
endif()
