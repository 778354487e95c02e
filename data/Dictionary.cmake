# The dictionary source under data/dict/ is turned by dictgen (data/CMakeLists.txt)
# into the template's SQL and into the C++ data of the previous-generation code
# tables. src/model includes this file to compile that data into ferrolyn_model.
file(GLOB FERROLYN_DICT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/data/dict/*.tab
  ${CMAKE_SOURCE_DIR}/data/dict/tables/*.tab)
set(FERROLYN_LEGACY_CODE_SOURCE ${CMAKE_BINARY_DIR}/generated/LegacyCodeData.cpp)
add_custom_command(
  OUTPUT ${FERROLYN_LEGACY_CODE_SOURCE}
  COMMAND dictgen --cpp ${FERROLYN_LEGACY_CODE_SOURCE} ${CMAKE_SOURCE_DIR}/data/dict
  DEPENDS dictgen ${FERROLYN_DICT_SOURCES}
  COMMENT "Generating the previous-generation code tables")
