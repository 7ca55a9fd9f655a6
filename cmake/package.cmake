# The Debian package: cpack -G DEB in the build folder (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantora developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "link cable programs for the TI-92 calculator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Vantora moves screenshots, variables and backups between this computer and a TI-92
over a serial (TI-GRAPH LINK or USB-serial) or parallel link cable, as a wizard.
Kestrel is a byte terminal over the same cable, vantora-cli does the transfers from
the command line, and vti92 is a virtual TI-92 for trying them without a calculator.")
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
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
