// Parse + render any bytes; see engine_fuzz_case.h for how the bytes are read.
#include <cstddef>
#include <cstdint>

#include "engine_fuzz_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    pw::md::testing::runEngineFuzzCase(data, size);
  } catch (const pw::md::MdError& e) {
    if (e.code() != "md/limit-exceeded") __builtin_trap();
  }
  return 0;
}
