# The Debian package: cpack -G DEB in the build folder (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian wants a maintainer with a mail address; the default is a placeholder on a reserved
# domain until the project has an address of its own.
set(VANTORA_PACKAGE_MAINTAINER "Vantora developers <vantora@example.org>"
    CACHE STRING "The Debian package's maintainer: name <address>")
set(CPACK_PACKAGE_CONTACT "${VANTORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "link cable programs for TI-92 family calculators")
# CPack puts the summary first, indents the lines and marks the blank one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Vantora moves screenshots, variables, backups, Flash applications and
operating systems between this computer and a TI-92, TI-92 Plus, Voyage
200, TI-89 or TI-89 Titanium, as a wizard. It works over the serial (grey)
TI-GRAPH LINK, the black TI-GRAPH LINK, the parallel link cable and the
TI-GRAPH LINK USB (SilverLink) cable.

Kestrel is a byte terminal over the same cable, vantora-cli does the
transfers from the command line, and vti92 is a virtual calculator for
trying them without one.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The desktop entries name the programs by their final path, so the install runs with the
# real prefix into a staging root.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries (Qt, libpng) come from the scan of the programs. Qt loads its X11 (xcb)
# platform plugin and the SVG plugin that draws the window icons at run time, where the scan
# cannot see them.
if(VANTORA_BUILD_UI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
endif()
# update-mime-database, run when a user lets Vantora take the TI-92 file types.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info")
# Debian's changelog, which every package carries (compressed, as Debian wants it).
string(TIMESTAMP DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VERSION ${PROJECT_VERSION})
set(MAINTAINER "${VANTORA_PACKAGE_MAINTAINER}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9 -n -f -k ${PROJECT_BINARY_DIR}/packaging/changelog
                   DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_target(vantora_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/vantora)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
