# cmake -DOUT=<file.cpp> -DITEMS=<items.json> -DPANDORA=<pandora.json> -P embed_tables.cmake
# Writes the two tables into a source file, so the game needs no content folder at run time.
function(embed var file out)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${out} "const char ${var}[] = {${bytes}'\\0'};\nconstexpr std::size_t ${var}Size = ${size};\n" PARENT_SCOPE)
endfunction()
embed(kItems ${ITEMS} items)
embed(kPandora ${PANDORA} pandora)
file(WRITE ${OUT}.tmp "// Generated from content/data/*.json by embed_tables.cmake; do not edit.
#include <cstddef>
#include \"content/data/embedded_tables.h\"

namespace pa::content {
namespace {
${items}${pandora}}  // namespace
std::string_view EmbeddedItemsJson() { return {kItems, kItemsSize}; }
std::string_view EmbeddedPandoraJson() { return {kPandora, kPandoraSize}; }
}  // namespace pa::content
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
