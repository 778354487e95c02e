# Run by `cmake --install` (and by cpack) after the files are in place:
# writes the menu entry with the installed program's full path, so that the
# entry starts this install's program whatever PATH holds, and, for an
# install straight into a prefix, brings the prefix's MIME and menu
# databases up to date so that the file manager knows the document types at
# once. A staged install (DESTDIR: a package being built) leaves the
# databases to the package manager's triggers.
#
# Set by the install(CODE) that includes this file:
#   FERROLYN_ENTRY_SOURCE  the entry with @FERROLYN_PROGRAM@ for the program
#   FERROLYN_BINDIR, FERROLYN_DATADIR  relative install folders
#   FERROLYN_BUILD_DIR  the build tree
set(FERROLYN_PROGRAM "${CMAKE_INSTALL_PREFIX}/${FERROLYN_BINDIR}/ferrolyn")
# One entry per destination: installs into several prefixes may run at once.
string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(staged "${FERROLYN_BUILD_DIR}/desktop/installed-${destination}")
file(MAKE_DIRECTORY "${staged}")
configure_file("${FERROLYN_ENTRY_SOURCE}" "${staged}/ferrolyn.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${FERROLYN_DATADIR}/applications" TYPE FILE
  FILES "${staged}/ferrolyn.desktop")

if("$ENV{DESTDIR}" STREQUAL "")
  set(share "${CMAKE_INSTALL_PREFIX}/${FERROLYN_DATADIR}")
  find_program(FERROLYN_UPDATE_MIME update-mime-database)
  find_program(FERROLYN_UPDATE_DESKTOP update-desktop-database)
  if(FERROLYN_UPDATE_MIME)
    message(STATUS "Updating the MIME database: ${share}/mime")
    execute_process(COMMAND "${FERROLYN_UPDATE_MIME}" "${share}/mime" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING "update-mime-database ${share}/mime failed (${status}): the document types are not registered")
    endif()
  else()
    message(WARNING "update-mime-database not found: run it on ${share}/mime to register the document types")
  endif()
  if(FERROLYN_UPDATE_DESKTOP)
    message(STATUS "Updating the menu database: ${share}/applications")
    execute_process(COMMAND "${FERROLYN_UPDATE_DESKTOP}" "${share}/applications" RESULT_VARIABLE status)
  endif()
endif()
