// Feeds arbitrary bytes to the parsers of the two settings stores: the first byte chooses the
// registry store file ("registry.conf", even) or an INI file (odd), the rest is the file. Every
// key and value is read, then one value is written and the whole store read again: what the
// store saves must always parse. Any outcome but a clean result, a store that reads as empty
// and names its fault, or a raised exception of the store is a finding.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"
#include "testsupport/FuzzScratch.h"

namespace {

namespace fs = std::filesystem;

struct TFolder {
  testing_support::TFuzzScratchFolder Scratch{"settings-fuzz"};
  const std::string& Path = Scratch.Path();
  TFolder() {
    fs::create_directories(Path + "/Velmoran");
    ::setenv("XDG_CONFIG_HOME", Path.c_str(), 1);
  }
};

// Writes the file with a modification time of its own, so the stores' caches see a new version
// even when the size and inode repeat.
void WriteInput(const std::string& file, const uint8_t* data, size_t size) {
  static int64_t version = 0;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ++version;
  const timespec times[2] = {{version, 0}, {version, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

void WalkKey(platform::Registry& reg, const std::string& path, int depth) {
  if (depth > 8 || !reg.OpenKeyReadOnly("\\" + path)) return;
  for (const std::string& name : reg.GetValueNames()) {
    try {
      switch (reg.GetDataType(name)) {
        case platform::RegDataType::DWord: reg.ReadInteger(name); break;
        case platform::RegDataType::Binary: reg.ReadBinaryData(name); break;
        default: reg.ReadString(name); break;
      }
    } catch (const platform::ERegistryException&) {
    }
  }
  for (const std::string& child : reg.GetKeyNames()) {
    WalkKey(reg, path.empty() ? child : path + "\\" + child, depth + 1);
    reg.OpenKeyReadOnly("\\" + path);
  }
}

void ReadRegistry() {
  platform::Registry reg(platform::RegHive::CurrentUser, true);
  WalkKey(reg, "", 0);
}

void ReadIni(const std::string& file) {
  platform::IniFile ini(file);
  std::vector<std::string> sections, lines;
  ini.ReadSections(sections);
  for (const std::string& section : sections) {
    ini.ReadSectionValues(section, lines);
    ini.ReadInteger(section, "A", 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFolder folder;
  if (size < 1) return 0;
  if (data[0] % 2 == 0) {
    const std::string file = folder.Path + "/Velmoran/registry.conf";
    WriteInput(file, data + 1, size - 1);
    ReadRegistry();
    // A store that does not parse reads as empty, is named by file and line and is never
    // written over.
    if (!platform::RegistryStoreFault(platform::RegHive::CurrentUser).empty()) return 0;
    platform::Registry writer(platform::RegHive::CurrentUser, false);
    if (writer.OpenKey("\\Software\\Fuzz", true)) writer.WriteString("Name", "值\"\\\n");
    ReadRegistry();  // what the store saved parses again
  } else {
    const std::string file = folder.Path + "/fuzz.ini";
    WriteInput(file, data + 1, size - 1);
    ReadIni(file);
    try {
      platform::IniFile(file).WriteString("Fuzz", "Name", "值");
    } catch (const platform::EIniFileException&) {
    }
    ReadIni(file);
  }
  return 0;
}
