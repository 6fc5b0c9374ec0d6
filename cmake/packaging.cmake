# Installation and the Debian package. `cmake --install` puts each command in bin/, its
# manual page (compressed, as Debian ships them) in share/man/man1/, and a README for the
# installed commands, the sample tables, the copyright file and the Debian changelog in
# share/doc/outline-extrude/;
# `cpack -G DEB` in the build folder packs the same files, with the dependencies that
# dpkg-shlibdeps finds for the libraries the executables link (VTK 9.1, GDAL, X11, the
# C++ runtime).
include(GNUInstallDirs)

# Compresses SOURCE into OUTPUT at build time as Debian wants it: gzip -9, with no file
# name or time stamp inside, so the same source always gives the same bytes. Makes
# OUTPUT's folder first: Ninja makes it by itself, the Makefile generators do not.
function(outline_extrude_gzip source output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

# outline_extrude_install_command(NAME): installs the command NAME (an executable target)
# in bin/ and its manual page doc/NAME.1, compressed, in share/man/man1/.
function(outline_extrude_install_command name)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set(page ${PROJECT_SOURCE_DIR}/doc/${name}.1)
  set(page_gz ${PROJECT_BINARY_DIR}/man/${name}.1.gz)
  outline_extrude_gzip(${page} ${page_gz})
  add_custom_target(${name}-man-page ALL DEPENDS ${page_gz})
  install(FILES ${page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# Writes the machine-readable Debian copyright file to OUTPUT from LICENSE, the licence's
# one home: its copyright line and its terms, indented as a stand-alone licence paragraph
# (a space before every line, " ." for an empty one).
function(outline_extrude_debian_copyright output)
  set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file})
  file(READ ${licence_file} licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([0-9]+), ([^\n]+)")
    message(FATAL_ERROR "${licence_file}: no line \"Copyright (c) YEAR, HOLDER\"")
  endif()
  set(outline_extrude_copyright "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  string(FIND "${licence}" "Redistribution" terms_start)
  string(SUBSTRING "${licence}" ${terms_start} -1 terms)
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " outline_extrude_licence_text " ${terms}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${output} @ONLY)
endfunction()

set(OUTLINE_EXTRUDE_PACKAGE_CONTACT "outline-extrude maintainers <outline-extrude@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

outline_extrude_install_command(outline-extrude)
outline_extrude_install_command(outline-extrude-batch)
outline_extrude_install_command(outline-extrude-check)
outline_extrude_install_command(outline-extrude-import)
outline_extrude_install_command(outline-extrude-sheet)
outline_extrude_install_command(outline-extrude-with-display)

outline_extrude_debian_copyright(${PROJECT_BINARY_DIR}/debian/copyright)
set(changelog_gz ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
outline_extrude_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${changelog_gz})
add_custom_target(outline-extrude-changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Not the project's README.md, whose pictures and scripts are not installed: a plain text
# for the user of the installed commands.
install(FILES ${PROJECT_SOURCE_DIR}/doc/README.installed DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME README)
# lintian's one warning about the package, explained in the file.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME outline-extrude)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.csv")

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
xvfb-run or outline-extrude-with-display, which starts a private Xvfb.
outline-extrude-check explains line by line how a table will be read,
outline-extrude-batch converts folders of tables in parallel, and
outline-extrude-import makes tables of GIS vector data (GeoJSON, Shapefile,
GeoPackage and all else GDAL reads), courtyards included.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision: the package version is 0.1.0-1, the top entry of
# cmake/debian/changelog (the package test compares the two).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xvfb-run (package xvfb) needs xauth; both only for machines without a screen.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, xauth")
include(CPack)
