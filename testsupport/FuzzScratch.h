// What the libFuzzer targets whose readers take files share: a scratch folder of the process's
// own, and the input written to a file and read back.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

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
