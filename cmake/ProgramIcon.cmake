# The program's icon: one drawing (data/icons/ferrolyn.svg) turned into PNG
# pictures at the theme's sizes at build time, installed into the hicolor
# theme and compiled into the shell's window library for the window and the
# About box. Included from src/base, whose window library uses it.
find_program(FERROLYN_RSVG_CONVERT rsvg-convert REQUIRED)

set(FERROLYN_ICON_SVG ${CMAKE_SOURCE_DIR}/data/icons/ferrolyn.svg)
set(FERROLYN_ICON_SIZES 16 24 32 48 64 128 256 CACHE INTERNAL "")
set(FERROLYN_ICON_DIR ${CMAKE_BINARY_DIR}/icons CACHE INTERNAL "")
set(icon_pngs)
set(icon_args)
foreach(size IN LISTS FERROLYN_ICON_SIZES)
  set(png ${FERROLYN_ICON_DIR}/hicolor/${size}x${size}/apps/ferrolyn.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FERROLYN_ICON_DIR}/hicolor/${size}x${size}/apps
    COMMAND ${FERROLYN_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${FERROLYN_ICON_SVG}
    DEPENDS ${FERROLYN_ICON_SVG}
    COMMENT "Drawing the program icon at ${size} pixels"
    VERBATIM)
  list(APPEND icon_pngs ${png})
  list(APPEND icon_args "${size}=${png}")
endforeach()

set(icon_source ${CMAKE_BINARY_DIR}/generated/ProgramIconData.cpp)
string(REPLACE ";" "|" icon_list "${icon_args}")
add_custom_command(
  OUTPUT ${icon_source}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${icon_source} "-DINPUTS=${icon_list}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedIcons.cmake
  DEPENDS ${icon_pngs} ${CMAKE_SOURCE_DIR}/cmake/EmbedIcons.cmake
  COMMENT "Compiling in the program icon"
  VERBATIM)
if(TARGET ferrolyn_base_ui)
  target_sources(ferrolyn_base_ui PRIVATE ${icon_source})
endif()
