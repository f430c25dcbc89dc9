// What the libFuzzer targets share: seeds made by the program's own writers on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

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

// A folder of the process's own below the temporary folder ("<name>-<process id>"), made at
// once and removed with everything in it at destruction: for targets whose readers take files.
class TFuzzScratchFolder {
public:
  explicit TFuzzScratchFolder(const std::string& name)
      : FPath((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string()) {
    std::filesystem::create_directories(FPath);
  }
  ~TFuzzScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TFuzzScratchFolder(const TFuzzScratchFolder&) = delete;
  TFuzzScratchFolder& operator=(const TFuzzScratchFolder&) = delete;
  // The folder, without a trailing "/".
  const std::string& Path() const noexcept { return FPath; }

private:
  std::string FPath;
};

// Replaces the file `path` by the input's bytes.
inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The bytes of the file `path` (empty when it cannot be read).
inline std::string ReadFuzzFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
