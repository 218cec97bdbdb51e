# The Debian packages: cpack -G DEB in the build folder makes one package for each editor the
# build has and one, kmr-tools, for kmrtool and kmr-sim, which serve all three models and which
# every editor's package depends on. Their dependencies on libraries come from the libraries the
# programs link (dpkg-shlibdeps); the desktop's caches of menus, icons and MIME types follow
# through the triggers of the packages that own them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kmr-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL tools ${KMR_PACKAGED_EDITORS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KMr editor developers <kmr-editor@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME kmr-tools)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "command-line tools for the programs of KMr-PC cam controllers\n\
kmrtool looks into program files of the S, test-tower and standard models, draws them, compares,\n\
exports and imports them, lists the serial ports and sends programs to controllers or reads them\n\
back; kmr-sim is the simulated controller of any model on a pseudo-terminal.")

foreach(editor IN LISTS KMR_PACKAGED_EDITORS)
    string(TOUPPER ${editor} component)
    string(TOUPPER ${editor} title)
    set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${editor})
    set(CPACK_COMPONENT_${component}_DEPENDS tools)
    set(CPACK_COMPONENT_${component}_DESCRIPTION
        "graphic editor ${title} for the programs of KMr-PC cam controllers\n\
Draws and edits the cams of a cam controller program, generates code tracks, saves and loads\n\
program files, and sends programs to the controller over a serial line or reads them back.")
    # The dialogs are laid out in this font, which no library dependency brings along.
    set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "fonts-dejavu-core")
    # Without these the desktop entry, the icon and the MIME type do nothing; they are small.
    set(CPACK_DEBIAN_${component}_PACKAGE_RECOMMENDS
        "desktop-file-utils, shared-mime-info, hicolor-icon-theme")
endforeach()
include(CPack)
