# Finds libmicrohttpd, the HTTP server of tileview --serve, through
# pkg-config (Debian's libmicrohttpd-dev, Homebrew's and MSYS2's
# libmicrohttpd, and the static build .ci/cross-windows makes for Windows in
# TILECONV_DEPS_PREFIX), and makes the target tv_microhttpd; sets
# TILEVIEW_SERVE when it is there. Without it, tileview is built without
# --serve, and says so when asked.
option(TILEVIEW_WITH_SERVE "Build tileview --serve when libmicrohttpd is found" ON)
set(TILEVIEW_SERVE OFF)
if(TILEVIEW_WITH_SERVE)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(MICROHTTPD QUIET IMPORTED_TARGET libmicrohttpd>=0.9.73)
  endif()
  find_package(Threads REQUIRED)
  if(MICROHTTPD_FOUND)
    add_library(tv_microhttpd INTERFACE)
    target_link_libraries(tv_microhttpd INTERFACE PkgConfig::MICROHTTPD Threads::Threads)
    if(WIN32 AND pkgcfg_lib_MICROHTTPD_microhttpd)
      # A static libmicrohttpd needs Winsock after it on every link line,
      # which its module does not name: the archive as a target of its own
      # that needs ws2_32 puts it there.
      add_library(tv_microhttpd_archive UNKNOWN IMPORTED)
      set_target_properties(tv_microhttpd_archive PROPERTIES IMPORTED_LOCATION "${pkgcfg_lib_MICROHTTPD_microhttpd}"
                                                             INTERFACE_LINK_LIBRARIES ws2_32)
      target_link_libraries(tv_microhttpd INTERFACE tv_microhttpd_archive)
    endif()
    set(TILEVIEW_SERVE ON)
    message(STATUS "libmicrohttpd: pkg-config module libmicrohttpd ${MICROHTTPD_VERSION}")
  endif()
endif()
if(NOT TILEVIEW_SERVE)
  message(STATUS "libmicrohttpd not found: tileview is built without --serve "
                 "(install libmicrohttpd-dev, or its pkg-config module for this target)")
endif()
