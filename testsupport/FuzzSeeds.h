// What the libFuzzer targets share: seeds made by the program's own writers on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/core/streams/MemoryStreams.h"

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

// Reads `target` from the bytes as from a file's stream; what it read, it must write again.
// A refused input (an exception) is the reader's clear error and ends the run.
template <class T>
void LoadFuzzBytesAndSave(T& target, const uint8_t* data, size_t size) {
  TMemoryStream in;
  in.WriteBuffer(data, size);
  in.SetPosition(0);
  try {
    target.LoadFromStream(in);
  } catch (const std::exception&) {
    return;
  }
  TMemoryStream out;
  target.SaveToStream(out);
}

}  // namespace testing_support
