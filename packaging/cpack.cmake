# The Debian package: cpack -G DEB in the build folder. Its dependencies come from the libraries
# the programs link (dpkg-shlibdeps); the desktop's caches of menus, icons and MIME types follow
# through the triggers of the packages that own them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KMR_PROGRAM})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphic editor for the programs of KMr-PC cam controllers")
set(CPACK_PACKAGE_DESCRIPTION
    "Draws and edits the cams of a KMr-PC cam controller program, generates code tracks, saves\n\
and loads program files, and sends programs to the controller over a serial line or reads\n\
them back. kmrtool looks into program files and lists the serial ports.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KMR_PROGRAM} developers <${KMR_PROGRAM}@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialogs are laid out in this font, which no library dependency brings along.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Without these the desktop entry, the icon and the MIME type do nothing; they are small.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, shared-mime-info, hicolor-icon-theme")
set(CPACK_STRIP_FILES ON)
include(CPack)
