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
set(FERROLYN_PROGRAM "${CMAKE_INSTALL_PREFIX}/${FERROLYN_BINDIR}/ferrolyn")
# The entry's Exec names the program as one argument, whatever the prefix
# holds: a path with a blank or another reserved character is quoted (with
# `"`, `` ` ``, `$` and `\` escaped inside), the entry's string escapes
# double each backslash once more, and `%` stands as `%%`, since `%f` and
# its kind are the launcher's.
if(FERROLYN_PROGRAM MATCHES "[\n\r]")
  message(FATAL_ERROR "The install prefix holds a line break: the menu entry cannot name the program")
endif()
if(FERROLYN_PROGRAM MATCHES "[] \t\"'\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" FERROLYN_PROGRAM "${FERROLYN_PROGRAM}")
  foreach(special "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" FERROLYN_PROGRAM "${FERROLYN_PROGRAM}")
  endforeach()
  string(REPLACE "\\" "\\\\" FERROLYN_PROGRAM "\"${FERROLYN_PROGRAM}\"")
endif()
string(REPLACE "%" "%%" FERROLYN_PROGRAM "${FERROLYN_PROGRAM}")
# Written in a folder of its own outside the build tree: an install run by
# root (sudo) leaves nothing in the tree that its owner cannot remove, and
# installs into several prefixes at once never share the file.
execute_process(COMMAND mktemp -d RESULT_VARIABLE status OUTPUT_VARIABLE staged OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${staged}")
  message(FATAL_ERROR "Unable to make a temporary folder for the menu entry (mktemp -d: ${status})")
endif()
configure_file("${FERROLYN_ENTRY_SOURCE}" "${staged}/ferrolyn.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${FERROLYN_DATADIR}/applications" TYPE FILE
  FILES "${staged}/ferrolyn.desktop")
file(REMOVE_RECURSE "${staged}")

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
