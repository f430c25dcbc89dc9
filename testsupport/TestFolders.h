// Test helpers: a fresh temporary folder, environment variables set for one test, and the
// user's XDG folders and the machine settings folder moved into a temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/objects/Guid.h"

namespace testing_support {

namespace fs = std::filesystem;

// A new empty folder below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
  TempFolder()
      : FPath((fs::temp_directory_path() /
               ("lumtrex-" + std::to_string(::getpid()) + "-" +
                platform::GuidToString(platform::NewGuid(), false)))
                  .string()) {
    fs::create_directories(FPath);
  }
  ~TempFolder() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(FPath, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all,
                                                fs::perm_options::add, ec);
    fs::remove_all(FPath, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
  std::string FPath;
};

// Sets (or, with nullopt, removes) an environment variable until destruction.
class ScopedEnv {
public:
  ScopedEnv(std::string name, std::optional<std::string> value) : FName(std::move(name)) {
    if (const char* old = std::getenv(FName.c_str())) FOld = old;
    if (value) ::setenv(FName.c_str(), value->c_str(), 1);
    else ::unsetenv(FName.c_str());
  }
  ~ScopedEnv() {
    if (FOld) ::setenv(FName.c_str(), FOld->c_str(), 1);
    else ::unsetenv(FName.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string FName;
  std::optional<std::string> FOld;
};

// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and VELMORAN_MACHINE_DIR
// pointed at folders "config", "data", "state", "cache" and "machine" of a temporary folder.
class TempUserFolders {
public:
  TempUserFolders()
      : Config("XDG_CONFIG_HOME", Root / "config"),
        Data("XDG_DATA_HOME", Root / "data"),
        State("XDG_STATE_HOME", Root / "state"),
        Cache("XDG_CACHE_HOME", Root / "cache"),
        Machine("VELMORAN_MACHINE_DIR", Root / "machine") {}

  TempFolder Root;

private:
  ScopedEnv Config, Data, State, Cache, Machine;
};

// For a child process of a death test that must not have root's rights: run by root, gives
// everything below `root` to the user nobody and becomes that user; exits 3 when it cannot.
inline void BecomeNobodyOwning(const std::string& root) {
  if (::getuid() != 0) return;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    if (::lchown(e.path().c_str(), 65534, 65534) != 0) std::_Exit(3);
  if (::chown(root.c_str(), 65534, 65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
}

// Writes a file with the given bytes.
inline void WriteTextFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a file (empty when missing).
inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_support
