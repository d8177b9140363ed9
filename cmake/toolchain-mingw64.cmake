# Windows x86-64, cross-built with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix:
# the POSIX thread model, which GoogleTest needs) and run under Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DTILECONV_DEPS_PREFIX=/path/to/windows/libraries
#
# TILECONV_DEPS_PREFIX holds libspng built for Windows (include/spng.h,
# lib/libspng.a, lib/pkgconfig/spng.pc), as .ci/cross-windows makes it; zlib
# comes from libz-mingw-w64-dev.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TILECONV_TARGET_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TILECONV_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TILECONV_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TILECONV_TARGET_TRIPLE}-windres)

set(TILECONV_DEPS_PREFIX "" CACHE PATH "Where the libraries built for Windows are installed")
set(CMAKE_FIND_ROOT_PATH /usr/${TILECONV_TARGET_TRIPLE} ${TILECONV_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the Windows libraries' modules only, never the machine's.
# (This file is read again for CMake's test compilations, which do not see
# the cache; the prefix is passed on to them.)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TILECONV_DEPS_PREFIX)
if(TILECONV_DEPS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${TILECONV_DEPS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Every executable runs alone, from an empty folder: the C++ runtime, libgcc,
# the thread library, zlib and libspng are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
set(TILECONV_STATIC_SPNG ON CACHE BOOL "Link libspng (and zlib) statically" FORCE)

# Tests run under Wine (wine64), quietly.
find_program(TILECONV_WINE NAMES wine64 wine)
if(TILECONV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TILECONV_WINE})
endif()
