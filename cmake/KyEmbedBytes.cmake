# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=ns::name -P KyEmbedBytes.cmake
# Writes a C++ source that defines the bytes of INPUT as ns::name and their count as ns::nameSize.
if(NOT SYMBOL MATCHES "^(.+)::([A-Za-z_][A-Za-z0-9_]*)$")
  message(FATAL_ERROR "SYMBOL must be namespace::name, got '${SYMBOL}'")
endif()
set(namespace ${CMAKE_MATCH_1})
set(name ${CMAKE_MATCH_2})

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")

# The file's name only: a path would differ between two clones of the same code, and the compiler
# cache would then miss the source that includes this one.
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.partial"
"// Generated from ${input_name} at build time; do not edit.
#include <cstddef>

namespace ${namespace} {

// Declared extern first, so that the constant definitions have external linkage.
extern const unsigned char ${name}[];
extern const std::size_t ${name}Size;

alignas(16) const unsigned char ${name}[] = {
    ${bytes}
};
const std::size_t ${name}Size = ${size};

} // namespace ${namespace}
")
file(RENAME "${OUTPUT}.partial" "${OUTPUT}")
