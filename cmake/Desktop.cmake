# What makes Ferrolyn a desktop program once installed: the menu entry, the
# document types the file manager opens with it, the program's icon in the
# hicolor theme, and a Debian package of the whole install.
include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/ferrolyn-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ferrolyn.xml)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/ferrolyn.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS FERROLYN_ICON_SIZES)
  install(FILES ${FERROLYN_ICON_DIR}/hicolor/${size}x${size}/apps/ferrolyn.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The manual page, compressed as the distribution keeps them (gzip -9n, as
# the package changelog is).
set(FERROLYN_MANPAGE ${CMAKE_BINARY_DIR}/man/ferrolyn.1)
configure_file(${CMAKE_SOURCE_DIR}/data/man/ferrolyn.1 ${FERROLYN_MANPAGE} COPYONLY)
ferrolyn_compressed(manpage ${FERROLYN_MANPAGE})
install(FILES ${FERROLYN_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Last: the menu entry with the program's installed path, and the desktop's
# databases once every file they index is in place.
install(CODE "
  set(FERROLYN_ENTRY_SOURCE \"${FERROLYN_DESKTOP_ENTRY}\")
  set(FERROLYN_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(FERROLYN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/DesktopInstall.cmake\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrolyn)
set(CPACK_PACKAGE_VENDOR Pellmor)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration and service tool for Tarnwick loading controllers")
# Lines of the extended description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "Keeps a Tarnwick controller's configuration as a document, edits it\nparameter by parameter and pulls it from or pushes it to the controller\nover a serial line or TCP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ferrolyn developers <ferrolyn-dev@pellmor.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries the program links are found by dpkg-shlibdeps; the icon
# themes and the desktop databases are what it needs beyond them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme, adwaita-icon-theme, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
