# Installation (cmake --install): the programs, the window's run-time files, the desktop's entry,
# icons and software-centre data, the manual page and the bash completion of quorvane-cli. The
# Debian package (cmake/package.cmake) is made of the same files. Everything the window loads
# at run time goes to DATADIR/quorvane, which it finds from its own folder (ui/resource_files).
set(QUORVANE_APP_ID "org.quorvane.Quorvane" CACHE STRING
    "The program's id on the desktop: the desktop entry's, the icon's and the AppStream data's name")
set(QUORVANE_HOMEPAGE "https://quorvane.example" CACHE STRING "The project's home page")
set(QUORVANE_SCREENSHOT_URL "${QUORVANE_HOMEPAGE}/screenshot.png" CACHE STRING
    "Where the software centre finds the window's screenshot (docs/screenshot.png published)")
set(QUORVANE_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS quorvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, with the project's version, compressed as Debian keeps manual pages.
configure_file(${PROJECT_SOURCE_DIR}/packaging/quorvane-cli.1.in ${QUORVANE_PACKAGING_DIR}/quorvane-cli.1 @ONLY)
add_custom_command(
  OUTPUT ${QUORVANE_PACKAGING_DIR}/quorvane-cli.1.gz
  COMMAND gzip -9nkf quorvane-cli.1
  DEPENDS ${QUORVANE_PACKAGING_DIR}/quorvane-cli.1
  WORKING_DIRECTORY ${QUORVANE_PACKAGING_DIR}
  VERBATIM)
add_custom_target(quorvane_manual ALL DEPENDS ${QUORVANE_PACKAGING_DIR}/quorvane-cli.1.gz)
install(FILES ${QUORVANE_PACKAGING_DIR}/quorvane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES packaging/quorvane-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quorvane-cli)

# The licence: as it is, and as Debian's machine-readable copyright file (its text indented by
# one space, a blank line written " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE QUORVANE_LICENSE_TEXT)
string(REGEX REPLACE "\n$" "" QUORVANE_LICENSE_TEXT "${QUORVANE_LICENSE_TEXT}")
string(REPLACE "\n" "\n " QUORVANE_LICENSE_TEXT " ${QUORVANE_LICENSE_TEXT}")
foreach(pass 1 2)  # twice: blank lines in a row share their line ends
  string(REGEX REPLACE "\n[ \t]*\n" "\n .\n" QUORVANE_LICENSE_TEXT "${QUORVANE_LICENSE_TEXT}")
endforeach()
file(WRITE ${QUORVANE_PACKAGING_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Quorvane\n"
     "Source: ${QUORVANE_HOMEPAGE}\n"
     "Comment: MuPDF (AGPL-3.0-or-later, Artifex Software) and pugixml (MIT) are linked in statically.\n"
     "\n"
     "Files: *\n"
     "Copyright: The Quorvane developers\n"
     "License: AGPL-3.0-or-later\n"
     "${QUORVANE_LICENSE_TEXT}\n")
install(FILES README.md LICENSE ${QUORVANE_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET quorvane)
  install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QUORVANE_RESOURCES} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane)
  # The window looks there through this path from its own folder (bin/ -> ../share/quorvane).
  file(RELATIVE_PATH QUORVANE_INSTALLED_RESOURCE_FOLDER ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_DATADIR}/quorvane)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/ui/resource_files.cpp PROPERTIES COMPILE_DEFINITIONS
                              "QUORVANE_INSTALLED_RESOURCE_FOLDER=\"${QUORVANE_INSTALLED_RESOURCE_FOLDER}\"")
  set_source_files_properties(${PROJECT_SOURCE_DIR}/app/main.cpp PROPERTIES COMPILE_DEFINITIONS
                              "QUORVANE_APP_ID=\"${QUORVANE_APP_ID}\"")

  # The icon in the hicolor theme, drawn at build time from the shapes in make_icon.py: PNGs of
  # every usual size and the SVG.
  set(QUORVANE_ICON_DIR ${QUORVANE_PACKAGING_DIR}/icons/hicolor)
  set(QUORVANE_ICON_FILES ${QUORVANE_ICON_DIR}/scalable/apps/${QUORVANE_APP_ID}.svg)
  foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND QUORVANE_ICON_FILES ${QUORVANE_ICON_DIR}/${size}x${size}/apps/${QUORVANE_APP_ID}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${QUORVANE_ICON_FILES}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/make_icon.py --hicolor ${QUORVANE_ICON_DIR}
            ${QUORVANE_APP_ID}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/make_icon.py
    COMMENT "Drawing the hicolor icons"
    VERBATIM)
  add_custom_target(quorvane_icons ALL DEPENDS ${QUORVANE_ICON_FILES})
  install(DIRECTORY ${QUORVANE_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

  configure_file(${PROJECT_SOURCE_DIR}/packaging/quorvane.desktop.in
                 ${QUORVANE_PACKAGING_DIR}/${QUORVANE_APP_ID}.desktop @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/quorvane.metainfo.xml.in
                 ${QUORVANE_PACKAGING_DIR}/${QUORVANE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${QUORVANE_PACKAGING_DIR}/${QUORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QUORVANE_PACKAGING_DIR}/${QUORVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
