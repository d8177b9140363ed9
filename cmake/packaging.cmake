# Packages a user can download, made by cpack in the build folder:
#   - Windows: tileconv-<version>-win64.zip: tileconv.exe and tileview.exe
#     (each runs alone: everything they need is linked in), the README and
#     the manual pages rendered as text (groff on the building machine);
#   - elsewhere: a Debian package installing both executables in /usr/bin
#     and the manual pages in /usr/share/man/man1.
set(CPACK_PACKAGE_NAME tileconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts palettized pictures into C source of tile patterns and maps")
set(CPACK_PACKAGE_CONTACT "tileconv developers")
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
else()
  install(FILES docs/tileconv.1 docs/tileview.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # The libraries the executables load (libspng, zlib, libc) as dependencies,
  # worked out by dpkg-shlibdeps (dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
