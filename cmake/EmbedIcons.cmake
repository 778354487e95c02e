# cmake -DOUTPUT=file.cpp -DINPUTS="size=path|size=path..." -P EmbedIcons.cmake
# Writes the PNG files as byte arrays for ThemeArt's ProgramIconPng table.
string(REPLACE "|" ";" inputs "${INPUTS}")
set(arrays "")
set(table "")
set(count 0)
foreach(entry IN LISTS inputs)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 size)
  list(GET parts 1 path)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kPng${size}[] = {${bytes}};\n")
  string(APPEND table "    {${size}, kPng${size}, sizeof kPng${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from data/icons/ferrolyn.svg at build time.\n"
  "#include \"base/ui/ThemeArt.h\"\n\nnamespace ferrolyn {\nnamespace {\n${arrays}}  // namespace\n\n"
  "const ProgramIconPng kProgramIconPngs[] = {\n${table}};\nconst int kProgramIconPngCount = ${count};\n\n}  // namespace ferrolyn\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
