# The Debian package, by CPack from the install rules (cmake/install.cmake): `cpack -G DEB` in a
# build folder, or scripts/build_deb.sh, which makes a Release build for it. Its dependencies are
# computed from the programs by dpkg-shlibdeps.
set(QUORVANE_MAINTAINER "The Quorvane developers <maintainers@quorvane.example>" CACHE STRING
    "The Debian package's maintainer")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find keywords inside office documents")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane searches PDF, DOCX, XLSX, PPTX and plain-text files (and OpenDocument and Office
97-2003 files when chosen) under up to five folders for keywords, combined with AND or OR,
and lists every place of a hit with counts, a snippet and the path; the results export to
CSV. The window is started from the desktop's menu; quorvane-cli runs the same search from
the command line.")
set(CPACK_PACKAGE_CONTACT "${QUORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quorvane_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no binary links but the window uses: xdg-open opens a hit's file; a Japanese font and
# Qt's Japanese translations make it read as intended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
