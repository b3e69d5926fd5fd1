// Replays the fuzz target's seed corpus (fuzz/corpus) and the inputs that once
// made it fail (fuzz/regressions). The target aborts on a broken check, so a
// case that regresses ends this test program.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

size_t replay(const char* subdirectory) {
  const std::filesystem::path dir = std::filesystem::path(PLENKOR_FUZZ_DIR) / subdirectory;
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              0);
    ++count;
  }
  return count;
}

TEST(FuzzCases, SeedCorpusPasses) { EXPECT_GT(replay("corpus"), 0u); }

TEST(FuzzCases, FormerFindingsPass) { replay("regressions"); }

}  // namespace
