# Installation and the Debian package. `cmake --install` puts the executable in bin/,
# the manual page (compressed, as Debian ships them) in share/man/man1/ and the README
# and sample tables in share/doc/outline-extrude/; `cpack -G DEB` in the build folder
# packs the same files, with the dependencies that dpkg-shlibdeps finds for the
# libraries the executable links (VTK 9.1, X11, the C++ runtime).
# Also registers the tests of what a user gets: the manual page, the package, the mesh
# files read by other software and the batch recipes.
include(GNUInstallDirs)

install(TARGETS outline-extrude RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS outline-extrude-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

set(outline_extrude_batch_man_page ${PROJECT_SOURCE_DIR}/doc/outline-extrude-batch.1)
set(outline_extrude_batch_man_page_gz ${PROJECT_BINARY_DIR}/outline-extrude-batch.1.gz)
add_custom_command(OUTPUT ${outline_extrude_batch_man_page_gz}
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh
          ${outline_extrude_batch_man_page} ${outline_extrude_batch_man_page_gz}
  DEPENDS ${outline_extrude_batch_man_page}
  COMMENT "Compressing the batch command's manual page"
  VERBATIM)
add_custom_target(outline-extrude-batch-man-page ALL DEPENDS ${outline_extrude_batch_man_page_gz})
install(FILES ${outline_extrude_batch_man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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

if(OUTLINE_EXTRUDE_TESTS)
  # The Debian interpreter: python3-meshio is installed for it, not for other Pythons.
  set(OUTLINE_EXTRUDE_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Python 3 with the Debian module meshio, for the script tests")
  set(script_tests ${PROJECT_SOURCE_DIR}/tests/scripts)

  # The manual page formats without a single warning from man or groff.
  add_test(NAME man_page_warnings
    COMMAND sh -c "man --warnings -l \"$1\" >/dev/null && groff -ww -man -Tutf8 -z \"$1\"" sh
            ${outline_extrude_man_page})
  add_test(NAME batch_man_page_warnings
    COMMAND sh -c "man --warnings -l \"$1\" >/dev/null && groff -ww -man -Tutf8 -z \"$1\"" sh
            ${outline_extrude_batch_man_page})
  set_tests_properties(man_page_warnings batch_man_page_warnings PROPERTIES
    FAIL_REGULAR_EXPRESSION "." ENVIRONMENT "LC_ALL=C.UTF-8;MANWIDTH=80" LABELS script)

  add_test(NAME debian_package
    COMMAND ${OUTLINE_EXTRUDE_PYTHON} ${script_tests}/debian_package_test.py
            ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
  add_test(NAME independent_readers
    COMMAND ${OUTLINE_EXTRUDE_PYTHON} ${script_tests}/independent_readers_test.py
            $<TARGET_FILE:outline-extrude> ${PROJECT_SOURCE_DIR}/examples)
  add_test(NAME batch_recipes
    COMMAND ${OUTLINE_EXTRUDE_PYTHON} ${script_tests}/batch_recipes_test.py
            $<TARGET_FILE:outline-extrude> ${PROJECT_SOURCE_DIR})
  set_tests_properties(debian_package independent_readers batch_recipes PROPERTIES
    LABELS script TIMEOUT 300)

  add_test(NAME batch_convert_many_render
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display
            ${OUTLINE_EXTRUDE_PYTHON} ${script_tests}/convert_many_render_test.py
            $<TARGET_FILE:outline-extrude> ${PROJECT_SOURCE_DIR})
  set_tests_properties(batch_convert_many_render PROPERTIES LABELS "render;script" TIMEOUT 900)

  # The batch command with stand-in converters (no rendering), then with the real one.
  add_test(NAME batch_command
    COMMAND ${OUTLINE_EXTRUDE_PYTHON} ${script_tests}/batch_command_test.py
            $<TARGET_FILE:outline-extrude-batch>)
  set_tests_properties(batch_command PROPERTIES LABELS script TIMEOUT 300)
  add_test(NAME batch_command_render
    COMMAND ${OUTLINE_EXTRUDE_PYTHON} ${script_tests}/batch_command_render_test.py
            $<TARGET_FILE:outline-extrude-batch> ${PROJECT_SOURCE_DIR})
  set_tests_properties(batch_command_render PROPERTIES LABELS "render;script" TIMEOUT 900)
endif()
