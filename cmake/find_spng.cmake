# Finds libspng and makes the target tc_spng, which the libraries that read
# or write PNG link. Tried in turn:
#   1. libspng's CMake package (installed by libspng's own build and by
#      vcpkg): find_package(SPNG CONFIG), targets spng::spng or
#      spng::spng_static;
#   2. pkg-config's spng module (Debian's libspng-dev, Homebrew, MSYS2, and
#      the static builds .ci/cross-windows makes for Windows and
#      .ci/install-deps in deps/).
# A static libspng needs SPNG_STATIC defined wherever spng.h is included.
add_library(tc_spng INTERFACE)

find_package(SPNG CONFIG QUIET)
if(TARGET spng::spng_static AND (TILECONV_STATIC_SPNG OR NOT TARGET spng::spng))
  target_link_libraries(tc_spng INTERFACE spng::spng_static)
  target_compile_definitions(tc_spng INTERFACE SPNG_STATIC)
  message(STATUS "libspng: CMake package ${SPNG_DIR} (static)")
elseif(TARGET spng::spng)
  target_link_libraries(tc_spng INTERFACE spng::spng)
  message(STATUS "libspng: CMake package ${SPNG_DIR}")
elseif(PKG_CONFIG_FOUND)
  if(TILECONV_STATIC_SPNG)
    # Each library the module names (zlib too) as a static library: left to
    # itself CMake takes an import library (.dll.a) first.
    set(tc_saved_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
    set(CMAKE_FIND_LIBRARY_SUFFIXES ${CMAKE_STATIC_LIBRARY_SUFFIX})
  endif()
  pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
  if(TILECONV_STATIC_SPNG)
    set(CMAKE_FIND_LIBRARY_SUFFIXES ${tc_saved_suffixes})
    # Where the module's folder has no static library the link would fall
    # back to the shared one without a word: Debian's libspng-dev ships
    # only that.
    if(NOT pkgcfg_lib_SPNG_spng)
      message(FATAL_ERROR "TILECONV_STATIC_SPNG: the spng module (${SPNG_LIBDIR}) has no static libspng. "
                          ".ci/install-deps builds one from Debian's source package into "
                          "deps/${CMAKE_LIBRARY_ARCHITECTURE}/: put its lib/pkgconfig first on PKG_CONFIG_PATH.")
    endif()
  endif()
  target_link_libraries(tc_spng INTERFACE PkgConfig::SPNG)
  if(TILECONV_STATIC_SPNG)
    # A static libspng needs zlib after it on every link line, which a
    # module that names zlib only as a private requirement leaves out; the
    # archive as a target of its own that needs zlib puts zlib there.
    add_library(tc_spng_archive STATIC IMPORTED)
    set_target_properties(tc_spng_archive PROPERTIES IMPORTED_LOCATION "${pkgcfg_lib_SPNG_spng}"
                                                     INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
    target_link_libraries(tc_spng INTERFACE tc_spng_archive)
  endif()
  message(STATUS "libspng: pkg-config module spng ${SPNG_VERSION}")
else()
  message(FATAL_ERROR "libspng not found: install libspng-dev (Debian), libspng (Homebrew, MSYS2, vcpkg), "
                      "and pkg-config where there is no CMake package of it")
endif()
