# Packages a user can download or install, made by cpack in the build folder:
#   - Windows: tileconv-<version>-win64.zip: tileconv.exe and tileview.exe
#     (each runs alone: everything they need is linked in), the README and
#     the manual pages rendered as text (groff on the building machine);
#   - elsewhere, by default: tileconv-<version>-<system>.tar.gz, bin/ with the
#     executables as this build links them (tileconv fully statically where
#     it can, see static_tool.cmake) and share/man/man1/ with the pages;
#   - with TILECONV_DEBIAN_PACKAGE: tileconv_<version>_<arch>.deb as Debian
#     wants a package: the system's shared libraries (their security updates
#     reach the tools), stripped executables, gzipped manual pages, the
#     copyright file and changelog, its dependencies worked out from what the
#     executables load.
set(CPACK_PACKAGE_NAME tileconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts palettized pictures into C source of tile patterns and maps")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

if(WIN32)
  find_program(TILECONV_GROFF groff REQUIRED)
  set(man_text_dir ${CMAKE_BINARY_DIR}/man-text)
  set(man_texts)
  foreach(page tileconv tileview)
    add_custom_command(OUTPUT ${man_text_dir}/${page}.txt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_text_dir}
      # No hyphenation, no overstriking or escape sequences: plain UTF-8 text.
      COMMAND ${TILECONV_GROFF} -k -man -rHY=0 -Tutf8 -P-cbou ${PROJECT_SOURCE_DIR}/docs/${page}.1
              > ${man_text_dir}/${page}.txt
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
      VERBATIM)
    list(APPEND man_texts ${man_text_dir}/${page}.txt)
  endforeach()
  add_custom_target(man_pages_as_text ALL DEPENDS ${man_texts})
  install(FILES ${man_texts} ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tileconv-${PROJECT_VERSION}-win64)
elseif(TILECONV_DEBIAN_PACKAGE)
  set(TILECONV_PACKAGE_MAINTAINER "tileconv developers <tileconv@example.org>"
      CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
  # gzip -n: no name or time stamp in the files, so the same pages give the
  # same bytes in every build.
  find_program(TILECONV_GZIP gzip REQUIRED)
  set(deb_dir ${CMAKE_BINARY_DIR}/debian)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${deb_dir}/changelog @ONLY)
  set(deb_gzipped)
  foreach(source ${PROJECT_SOURCE_DIR}/docs/tileconv.1 ${PROJECT_SOURCE_DIR}/docs/tileview.1 ${deb_dir}/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${deb_dir}/${name}.gz
      COMMAND ${TILECONV_GZIP} -9 -n -c ${source} > ${deb_dir}/${name}.gz
      DEPENDS ${source}
      VERBATIM)
    list(APPEND deb_gzipped ${deb_dir}/${name}.gz)
  endforeach()
  add_custom_target(debian_documents ALL DEPENDS ${deb_gzipped})
  install(FILES ${deb_dir}/tileconv.1.gz ${deb_dir}/tileview.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${deb_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tileconv)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TILECONV_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tileconv reads a job list of pictures (BMP or PNG, up to sixteen colours)\n"
    "and rectangles within them, and writes C source for a tile-and-map\n"
    "display: for each record a palette of sixteen 12-bit colours and a map\n"
    "of 16-bit map words, and for the whole run one table of 8x8 patterns at\n"
    "4 bits per pixel, with identical and mirrored cells stored once.\n"
    "Optionally it also writes the map words and patterns as a raw binary\n"
    "file.\n"
    "\n"
    "tileview draws the generated source back into BMP or PNG pictures or an\n"
    "HTML page, lists patterns that nearly match, and can serve a page on the\n"
    "local machine that follows the output as it changes.\n")
  # The libraries the executables load (libspng, zlib, libmicrohttpd, the C
  # and C++ runtimes) as dependencies, worked out by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
else()
  install(FILES docs/tileconv.1 docs/tileview.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_GENERATOR TGZ)
endif()

include(CPack)
