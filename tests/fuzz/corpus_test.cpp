// Every input the fuzzer kept (tests/fuzz/corpus) runs again as an ordinary
// test, together with a seed for each known layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "target.h"

#ifndef QM_FUZZ_CORPUS
#error "QM_FUZZ_CORPUS must name the corpus folder"
#endif

TEST(FuzzCorpus, EveryKeptInputRunsCleanly) {
  int ran = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(QM_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    ++ran;
  }
  EXPECT_GT(ran, 0) << "the corpus folder is empty";
}

TEST(FuzzCorpus, EveryLayoutWithArbitraryRecordsRunsCleanly) {
  for (uint8_t layout = 0; layout < 28; ++layout) {
    std::vector<uint8_t> input = {layout, 12};
    for (int i = 0; i < 12; ++i) input.push_back(static_cast<uint8_t>(i * 7));
    for (int i = 0; i < 600; ++i)
      input.push_back(static_cast<uint8_t>((i * 37 + layout) % 256));
    SCOPED_TRACE(static_cast<int>(layout));
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
  }
}
