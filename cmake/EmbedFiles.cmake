# Writes a C++ source that holds files' bytes, for data the program must
# carry inside itself. Run as a script:
#   cmake -DOUTPUT=out.cpp -DSYMBOL=name -DINPUTS="a;b" -P EmbedFiles.cmake
# The source defines `const EmbeddedFile SYMBOL[]` and
# `const std::size_t SYMBOLCount`, with the files in the order given; the
# struct is app/embedded_file.h's.
set(body "// Made by cmake/EmbedFiles.cmake from the files named below.\n")
string(APPEND body "#include \"app/embedded_file.h\"\n\nnamespace {\n")
set(entries "")
set(index 0)
foreach(input IN LISTS INPUTS)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "// ${input}\nconst unsigned char file${index}[] = {${bytes}};\n")
  string(APPEND entries "    {file${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "} // namespace\n\nextern const EmbeddedFile ${SYMBOL}[] = {\n${entries}};\n")
string(APPEND body "extern const std::size_t ${SYMBOL}Count = ${index};\n")
file(WRITE "${OUTPUT}.new" "${body}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
