# Finds cpp-httplib, the HTTP server of tileview --serve, and makes the target
# tv_httplib; sets TILEVIEW_SERVE when it is there. Tried in turn:
#   1. pkg-config's cpp-httplib module: Debian's libcpp-httplib-dev, a
#      compiled library (with its own TLS and compression, unused here);
#   2. the single header httplib.h (header-only), as .ci/cross-windows takes it from
#      Debian's source package for Windows, or as vcpkg and Homebrew ship it;
#      Windows adds its socket library.
# Without either, tileview is built without --serve, and says so.
option(TILEVIEW_WITH_SERVE "Build tileview --serve when cpp-httplib is found" ON)
set(TILEVIEW_SERVE OFF)
if(TILEVIEW_WITH_SERVE)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
  endif()
  find_package(Threads REQUIRED)
  if(HTTPLIB_FOUND)
    add_library(tv_httplib INTERFACE)
    target_link_libraries(tv_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
    set(TILEVIEW_SERVE ON)
    message(STATUS "cpp-httplib: pkg-config module cpp-httplib ${HTTPLIB_VERSION}")
  else()
    find_path(TILEVIEW_HTTPLIB_INCLUDE httplib.h)
    if(TILEVIEW_HTTPLIB_INCLUDE)
      add_library(tv_httplib INTERFACE)
      target_include_directories(tv_httplib SYSTEM INTERFACE ${TILEVIEW_HTTPLIB_INCLUDE})
      target_link_libraries(tv_httplib INTERFACE Threads::Threads)
      if(WIN32)
        target_link_libraries(tv_httplib INTERFACE ws2_32)
        # The socket calls it uses need Windows Vista or later.
        target_compile_definitions(tv_httplib INTERFACE _WIN32_WINNT=0x0A00)
      endif()
      set(TILEVIEW_SERVE ON)
      message(STATUS "cpp-httplib: header-only, ${TILEVIEW_HTTPLIB_INCLUDE}/httplib.h")
    endif()
  endif()
endif()
if(NOT TILEVIEW_SERVE)
  message(STATUS "cpp-httplib not found: tileview is built without --serve "
                 "(install libcpp-httplib-dev, or put httplib.h where the compiler finds it)")
endif()
