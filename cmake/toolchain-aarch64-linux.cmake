# Linux on 64-bit ARM, cross-built with Debian's g++-aarch64-linux-gnu against
# the arm64 packages of libspng and GoogleTest (dpkg --add-architecture
# arm64), and run under qemu-user.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TILECONV_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TILECONV_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TILECONV_TARGET_TRIPLE}-g++)

# The cross compiler's own libraries, then Debian's multiarch arm64 packages
# (/usr/lib/aarch64-linux-gnu, /usr/include).
set(CMAKE_FIND_ROOT_PATH /usr/${TILECONV_TARGET_TRIPLE} /)
set(CMAKE_LIBRARY_ARCHITECTURE ${TILECONV_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the arm64 packages' modules only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TILECONV_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The arm64 programs, tests and the tool run under qemu-user. Where the arm64
# C and C++ libraries are installed as multiarch packages (libc6:arm64,
# libstdc++6:arm64) qemu finds the loader and the libraries at their usual
# places; -L, which points it at the cross compiler's libraries instead, is
# used only without them, since a program run with -L hangs when it starts
# another program (qemu 7.2), as the tests that start the tool do.
find_program(TILECONV_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(TILECONV_QEMU AND EXISTS /lib/ld-linux-aarch64.so.1 AND EXISTS /usr/lib/${TILECONV_TARGET_TRIPLE}/libstdc++.so.6)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TILECONV_QEMU})
elseif(TILECONV_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TILECONV_QEMU} -L /usr/${TILECONV_TARGET_TRIPLE})
endif()
