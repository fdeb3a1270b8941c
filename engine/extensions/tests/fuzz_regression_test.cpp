#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine_fuzz_case.h"

namespace pw::md {
namespace {

// Every input the fuzzer ever crashed on runs clean (or hits a coded limit).
TEST(FuzzRegressions, EveryFoundCrashNowRunsClean) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PW_FUZZ_REGRESSIONS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    SCOPED_TRACE(entry.path().filename().string());
    try {
      testing::runEngineFuzzCase(bytes.data(), bytes.size());
    } catch (const MdError& e) {
      EXPECT_EQ(e.code(), "md/limit-exceeded");
    }
    ++count;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace pw::md
