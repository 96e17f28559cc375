# Writes a C++ source that holds the resource files as data, for AfxResourceFiles().
# Variables: SOURCE_DIR (where the files are), FILES (their names, the resource script first), OUTPUT.

set(declarations "")
set(entries "")
set(index 0)
foreach(name IN LISTS FILES)
    file(READ "${SOURCE_DIR}/${name}" content HEX)
    string(LENGTH "${content}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
    string(APPEND declarations "const char kFile${index}[] = {${bytes}'\\0'};\n")
    string(APPEND entries "    {\"${name}\", std::string_view(kFile${index}, ${size})},\n")
    math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.new" "// Generated from the resource files; do not edit.
#include \"framework/resources/ResourceFiles.h\"

namespace {

${declarations}
const CResourceFile kFiles[] = {
${entries}};

}  // namespace

std::span<const CResourceFile> AfxResourceFiles()
{
    return kFiles;
}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
