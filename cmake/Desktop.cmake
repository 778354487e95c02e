# What makes Ferrolyn a desktop program once installed: the menu entry, the
# document types the file manager opens with it, the program's icon in the
# hicolor theme, and a Debian package of the whole install.
include(GNUInstallDirs)

install(FILES ${FERROLYN_DESKTOP_ENTRY}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/ferrolyn-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ferrolyn.xml)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/ferrolyn.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS FERROLYN_ICON_SIZES)
  install(FILES ${FERROLYN_ICON_DIR}/hicolor/${size}x${size}/apps/ferrolyn.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrolyn)
set(CPACK_PACKAGE_VENDOR Pellmor)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration and service tool for Tarnwick loading controllers")
set(CPACK_PACKAGE_DESCRIPTION
  "Keeps a Tarnwick controller's configuration as a document, edits it parameter by parameter and pulls it from or pushes it to the controller over a serial line or TCP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ferrolyn maintainers <ferrolyn@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries the program links are found by dpkg-shlibdeps; the icon
# themes and the desktop databases are what it needs beyond them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme, adwaita-icon-theme, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
