// What the libFuzzer targets share: seeds made by the program's own writers on request.
#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment, runs `write(folder)` and ends the
// program; otherwise does nothing. Called from LLVMFuzzerInitialize.
template <class F>
void WriteFuzzSeedsWhenAsked(F&& write) {
  if (const char* folder = std::getenv("LUMTREX_FUZZ_WRITE_SEEDS")) {
    write(std::string(folder));
    std::exit(0);
  }
}

}  // namespace testing_support
