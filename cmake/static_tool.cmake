# Decides whether tileconv is linked fully statically (-static: libc, libm,
# the C++ runtime, zlib and libspng linked in) and makes tc_png_libraries,
# which the PNG reader links in place of tc_spng and zlib.
#
# A fully static run starts without the dynamic loader: no libraries to
# find, map and bind, which is most of an empty job's cost and about 45 page
# faults of every job (docs/benchmark.md, A run's fixed cost). Done on Linux,
# where a static libspng and a static zlib are found, in builds without the
# sanitizers or fuzzing (their runtimes want a dynamic program); otherwise
# tileconv is linked as before, and configuring says why in one line.
# Debian's libspng-dev has no libspng.a: .ci/install-deps builds one from
# Debian's source package into deps/<multiarch>/ in the source tree, looked
# in first here.
#
# Only tileconv: tileview and the tests keep the shared libraries (static
# glibc cannot look names up through the system's name services, which
# tileview's HTTP server, --serve, may need). The libraries are shared by all
# of them, so the choice is made where an executable is linked: tc_png_libraries names
# the archives for a target whose TILECONV_FULLY_STATIC property is true and
# the usual libspng and zlib for every other, itself included.
set(TILECONV_TOOL_FULLY_STATIC OFF)
if(TILECONV_DEBIAN_PACKAGE)
  message(STATUS "tileconv: linked with the system's shared libraries, for the Debian package")
elseif(TILECONV_STATIC_TOOL AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TILECONV_SANITIZE AND NOT TILECONV_FUZZ)
  set(tc_deps_lib ${PROJECT_SOURCE_DIR}/deps/${CMAKE_LIBRARY_ARCHITECTURE}/lib)
  find_library(TILECONV_SPNG_ARCHIVE NAMES libspng.a HINTS ${tc_deps_lib}
               DOC "The static libspng the fully static tileconv links")
  find_library(TILECONV_ZLIB_ARCHIVE NAMES libz.a DOC "The static zlib the fully static tileconv links")
  # A static position-independent executable where the toolchain makes one
  # (its objects compiled as PIE, as Debian's compiler does by default): the
  # tool's own code then still lands at a random address in every run, as a
  # dynamic PIE's does, for about 0.1 ms and 3 page faults more than -static.
  include(CheckLinkerFlag)
  include(CheckCXXSourceCompiles)
  check_linker_flag(CXX -static TILECONV_CAN_LINK_STATIC)
  check_linker_flag(CXX -static-pie TILECONV_CAN_LINK_STATIC_PIE)
  check_cxx_source_compiles("#ifndef __PIE__\n#error objects not position-independent\n#endif\nint main() {}"
                            TILECONV_COMPILES_PIE)
  if(TILECONV_CAN_LINK_STATIC_PIE AND TILECONV_COMPILES_PIE)
    set(TILECONV_STATIC_FLAG -static-pie)
  else()
    set(TILECONV_STATIC_FLAG -static)
  endif()

  # An archive built from another libspng than the header the reader is
  # compiled with is not used: .ci/install-deps rebuilds it when Debian's
  # libspng changes.
  set(tc_archive_version "")
  if(TILECONV_SPNG_ARCHIVE STREQUAL "${tc_deps_lib}/libspng.a" AND EXISTS ${tc_deps_lib}/pkgconfig/spng.pc)
    file(STRINGS ${tc_deps_lib}/pkgconfig/spng.pc tc_archive_version REGEX "^Version:")
    string(REGEX REPLACE "^Version: *" "" tc_archive_version "${tc_archive_version}")
  endif()

  if(NOT TILECONV_SPNG_ARCHIVE)
    set(tc_why "no static libspng (.ci/install-deps builds one into deps/${CMAKE_LIBRARY_ARCHITECTURE}/)")
  elseif(tc_archive_version AND SPNG_VERSION AND NOT tc_archive_version VERSION_EQUAL SPNG_VERSION)
    string(CONCAT tc_why "the static libspng in deps/ is ${tc_archive_version}, the installed one "
                         "${SPNG_VERSION} (.ci/install-deps builds it again)")
  elseif(NOT TILECONV_ZLIB_ARCHIVE)
    set(tc_why "no static zlib (zlib1g-dev)")
  elseif(NOT TILECONV_CAN_LINK_STATIC)
    set(tc_why "the toolchain cannot link with -static (no static C or C++ library)")
  else()
    set(TILECONV_TOOL_FULLY_STATIC ON)
  endif()
  if(TILECONV_TOOL_FULLY_STATIC)
    message(STATUS "tileconv: linked fully statically, ${TILECONV_STATIC_FLAG} "
                   "(${TILECONV_SPNG_ARCHIVE}, ${TILECONV_ZLIB_ARCHIVE})")
  else()
    message(STATUS "tileconv: linked dynamically: ${tc_why}")
  endif()
endif()

add_library(tc_png_libraries INTERFACE)
if(TILECONV_TOOL_FULLY_STATIC)
  add_library(tc_zlib_linked_in STATIC IMPORTED)
  set_target_properties(tc_zlib_linked_in PROPERTIES IMPORTED_LOCATION ${TILECONV_ZLIB_ARCHIVE})
  add_library(tc_spng_linked_in STATIC IMPORTED)
  set_target_properties(tc_spng_linked_in PROPERTIES IMPORTED_LOCATION ${TILECONV_SPNG_ARCHIVE}
                                                     INTERFACE_LINK_LIBRARIES tc_zlib_linked_in)
  set(tc_linked_in $<BOOL:$<TARGET_PROPERTY:TILECONV_FULLY_STATIC>>)
  target_link_libraries(tc_png_libraries INTERFACE
    $<IF:${tc_linked_in},tc_spng_linked_in,tc_spng>
    $<IF:${tc_linked_in},tc_zlib_linked_in,ZLIB::ZLIB>)
else()
  target_link_libraries(tc_png_libraries INTERFACE tc_spng ZLIB::ZLIB)
endif()

# Links EXECUTABLE fully statically where this build can, else with the C++
# runtime linked in where the toolchain has it (-static-libstdc++: a run then
# starts without loading and binding libstdc++, about half a millisecond).
# Not for the Debian package: a distribution links every library shared, so
# that the libraries' security updates reach the tool.
function(tc_link_statically executable)
  if(TILECONV_SANITIZE OR TILECONV_FUZZ OR TILECONV_DEBIAN_PACKAGE)
    return()
  endif()
  if(TILECONV_TOOL_FULLY_STATIC)
    # Never with -static-libstdc++ beside -static-pie: gcc wraps that library
    # in -Bstatic ... -Bdynamic unless -static itself is given, so libc and
    # libm would be taken shared, in an executable that has no dynamic loader
    # to load them (it crashes before main).
    set_target_properties(${executable} PROPERTIES TILECONV_FULLY_STATIC ON)
    target_link_options(${executable} PRIVATE ${TILECONV_STATIC_FLAG})
    return()
  endif()
  include(CheckLinkerFlag)
  check_linker_flag(CXX -static-libstdc++ TILECONV_HAS_STATIC_LIBSTDCXX)
  if(TILECONV_HAS_STATIC_LIBSTDCXX)
    target_link_options(${executable} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
