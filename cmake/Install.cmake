# What `cmake --install` puts under the prefix: both libraries, the C header, the
# command-line host with its manual page and bash completion, a CMake package (find_package(zadsplash) gives zadsplash::zadsplash
# and zadsplash::zadsplash_static) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(ZADSPLASH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zadsplash)

install(TARGETS zadsplash zadsplash_static EXPORT zadsplashTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/zadsplash.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zadsplashTargets NAMESPACE zadsplash:: DESTINATION ${ZADSPLASH_CMAKE_DIR})

configure_package_config_file(cmake/package/zadsplashConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/zadsplashConfig.cmake
  INSTALL_DESTINATION ${ZADSPLASH_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zadsplashConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zadsplashConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zadsplashConfigVersion.cmake
  cmake/FindWebP.cmake
  DESTINATION ${ZADSPLASH_CMAKE_DIR})

# The pkg-config file finds the prefix relative to its own place, so that it stays right
# for whatever prefix `cmake --install --prefix` is given.
file(RELATIVE_PATH ZADSPLASH_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
# What `pkg-config --static` adds for the static library: libpng (with the maths library
# it calls), the JPEG library where the static library does not hold its own copy
# (Windows), giflib, libwebp's demuxer and decoder, zlib, the C++ run-time that a C
# program's link leaves out, and the thread library. All in Libs.private, none in
# Requires.private: pkg-config gives the compile flags of every package there even
# without --static (libpng's include folder, which no host of ours needs).
function(zadsplash_library_flag found out)
  get_filename_component(name ${found} NAME_WE)
  string(REGEX REPLACE "^lib" "" name ${name})
  set(${out} -l${name} PARENT_SCOPE)
endfunction()
set(ZADSPLASH_PC_LIBS_PRIVATE "")
foreach(found PNG_LIBRARY_RELEASE PNG_LIBRARY)
  if(${found} AND NOT zadsplash_png_flag)
    zadsplash_library_flag(${${found}} zadsplash_png_flag)
  endif()
endforeach()
list(APPEND ZADSPLASH_PC_LIBS_PRIVATE ${zadsplash_png_flag} -lm)
if(WIN32)
  list(APPEND ZADSPLASH_PC_LIBS_PRIVATE -ljpeg)
endif()
zadsplash_library_flag(${WebP_LIBRARY} zadsplash_webp_flag)
list(APPEND ZADSPLASH_PC_LIBS_PRIVATE -lgif -lwebpdemux ${zadsplash_webp_flag} -lz)
foreach(library IN LISTS ZADSPLASH_CXX_RUNTIME)
  if(IS_ABSOLUTE "${library}" OR library MATCHES "^-")
    list(APPEND ZADSPLASH_PC_LIBS_PRIVATE "${library}")
  else()
    list(APPEND ZADSPLASH_PC_LIBS_PRIVATE "-l${library}")
  endif()
endforeach()
if(ZADSPLASH_HAVE_THREADS AND CMAKE_THREAD_LIBS_INIT)
  list(APPEND ZADSPLASH_PC_LIBS_PRIVATE ${CMAKE_THREAD_LIBS_INIT})
endif()
list(JOIN ZADSPLASH_PC_LIBS_PRIVATE " " ZADSPLASH_PC_LIBS_PRIVATE)
configure_file(cmake/package/zadsplash.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zadsplash.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zadsplash.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The manual page and the bash completion of the command-line host, where it is built.
if(TARGET zadsplash_cli)
  install(FILES docs/zadsplash.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES cli/zadsplash.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME zadsplash)
endif()
