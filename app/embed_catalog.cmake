# Writes the catalog file into a C++ source as bytes, so the program carries
# the very file the browser front end loads. Run as: cmake -DIN=... -DOUT=... -P
file(READ "${IN}" content)
# A broken catalog should stop the build, not surface as keys on screen.
string(JSON en_type ERROR_VARIABLE json_error TYPE "${content}" en)
if(json_error)
  message(FATAL_ERROR "${IN}: ${json_error}")
endif()

file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUT}.tmp" "// Generated from catalog.json by embed_catalog.cmake; edit the JSON instead.
#include <cstddef>

namespace pw::app::generated {

extern const unsigned char kCatalogBytes[];
extern const std::size_t kCatalogSize;

const unsigned char kCatalogBytes[] = {
    ${bytes}0x00};
const std::size_t kCatalogSize = ${size};

}  // namespace pw::app::generated
")
file(RENAME "${OUT}.tmp" "${OUT}")
