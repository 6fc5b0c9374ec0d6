# Installation and the Debian package. `cmake --install` puts the executables in bin/,
# the manual pages (compressed, as Debian ships them) in share/man/man1/ and the README
# and sample tables in share/doc/outline-extrude/; `cpack -G DEB` in the build folder
# packs the same files, with the dependencies that dpkg-shlibdeps finds for the
# libraries the executable links (VTK 9.1, X11, the C++ runtime).
include(GNUInstallDirs)

install(TARGETS outline-extrude RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(outline_extrude_man_page ${PROJECT_SOURCE_DIR}/doc/outline-extrude.1)
set(outline_extrude_man_page_gz ${PROJECT_BINARY_DIR}/outline-extrude.1.gz)
add_custom_command(OUTPUT ${outline_extrude_man_page_gz}
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh
          ${outline_extrude_man_page} ${outline_extrude_man_page_gz}
  DEPENDS ${outline_extrude_man_page}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(outline-extrude-man-page ALL DEPENDS ${outline_extrude_man_page_gz})
install(FILES ${outline_extrude_man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# outline-extrude-check and its manual page, packed the same way.
install(TARGETS outline-extrude-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/outline-extrude-check.1.gz
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/doc/outline-extrude-check.1
          ${PROJECT_BINARY_DIR}/outline-extrude-check.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/outline-extrude-check.1 VERBATIM)
add_custom_target(outline-extrude-check-man-page ALL
  DEPENDS ${PROJECT_BINARY_DIR}/outline-extrude-check.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/outline-extrude-check.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.csv")

set(OUTLINE_EXTRUDE_PACKAGE_CONTACT "outline-extrude maintainers <outline-extrude@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME outline-extrude)
set(CPACK_PACKAGE_CONTACT "${OUTLINE_EXTRUDE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "extrude polygon outlines from CSV tables into 3-D meshes and pictures")
set(CPACK_PACKAGE_DESCRIPTION [[
outline-extrude turns tables of polygon outlines (CSV) into closed, coloured
prisms. For every table it writes the mesh as ASCII STL, PLY with vertex
colours, legacy VTK and XML VTP, and renders 27 rotated views into JPEG and
PNG pictures. Rendering needs an X display; on a server, run it under
xvfb-run.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xvfb-run (package xvfb) needs xauth; both only for machines without a screen.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, xauth")
include(CPack)
