/*
 * Reads and stores small settings through the shared stores, checks the program's memory use
 * against limits, and turns a stream into packed text and back. A memory check has two halves: a
 * limit is taken from the argument or the registry store, then WorkingSetReaches compares it with
 * a measurement that a binding can replace. StreamToZipText and ZipTextToStream mirror each other
 * and must keep one layout, a four-byte count followed by zlib data, all in base64.
 */
#include "base/core/settings/SettingsFuncs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/ZStreams.h"
#include "base/core/text/TextHelpers.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/IniFile.h"
#include "platform/text/Base64.h"

namespace {
constexpr const char* kDialogSection = "User\\DialogPath\\";

// The resident pages of /proc/self/statm (its second figure, the VmRSS of /proc/self/status)
// in KB. The print checks it once per document: the file stays open and is read again from its
// start with one call (opened anew in a child process, whose "self" is another).
int64_t OwnWorkingSetKB() {
  // The lock covers the descriptor and the process id that belongs to it; the text is parsed after
  // its release because the buffer is local.
  static std::mutex lock;
  static int fd = -1;
  static pid_t opener = 0;
  char text[128];
  ssize_t n = 0;
  {
    std::lock_guard<std::mutex> hold(lock);
    const pid_t self = ::getpid();
    // A descriptor inherited through fork still shows the parent's figures, so the child closes
    // its own duplicate and opens the file again; the parent's stays open.
    if (fd >= 0 && opener != self) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
      opener = self;
    }
    if (fd < 0) return -1;
    // The explicit offset 0 makes each call read from the start without a seek, and one byte of
    // the buffer is kept for the terminator.
    n = ::pread(fd, text, sizeof text - 1, 0);
  }
  if (n <= 0) return -1;
  text[n] = '\0';
  unsigned long long size = 0, resident = 0;
  if (std::sscanf(text, "%llu %llu", &size, &resident) != 2) return -1;
  static const long page = ::sysconf(_SC_PAGESIZE);
  // With pages of 4096 bytes, 25600 resident pages give 25600 * 4 = 102400 KB.
  return page > 0 ? static_cast<int64_t>(resident) * (page / 1024) : -1;
}

int64_t MeasureOwn() {
  auto probe = Bindings().Get<BWorkingSetProbe>();
  return probe ? probe() : OwnWorkingSetKB();
}

constexpr const char* kMemorySection = "SYSTEM\\MemoryMgr";

// A limit below 501 MB switches its check off.
int32_t Switched(int32_t limitMB) { return limitMB < 501 ? 0 : limitMB; }

// An argument equal to `fromSettings` asks for the stored value: 1000 with "MaxMrySize" stored as
// 400 ends as 0, while an argument of 800 is used without a lookup.
int32_t LimitMB(int32_t limitMB, int32_t fromSettings, const char* key) {
  if (limitMB == fromSettings) limitMB = RegSysIni().ReadInteger(kMemorySection, key, fromSettings);
  return Switched(limitMB);
}
}  // namespace

std::string GetDialogPath(const std::string& dialogId, bool checkExists, const std::string& def) {
  const std::string fallback = def.empty() ? SysDir().Work() : def;
  const std::string stored = RegSysIni().ReadString(kDialogSection, dialogId, "");
  if (stored.empty()) return fallback;
  if (checkExists) {
    std::error_code ec;
    // The parent is tested because the text may end in a file name: "/a/b/" tests "/a/b", but
    // "/a/b" tests only "/a". A text without a parent is tested itself.
    const std::filesystem::path folder = std::filesystem::path(stored).parent_path();
    if (!std::filesystem::is_directory(folder.empty() ? std::filesystem::path(stored) : folder, ec))
      return fallback;
  }
  return stored;
}

void SetDialogPath(const std::string& dialogId, const std::string& folder) {
  RegSysIni().WriteString(kDialogSection, dialogId, folder);
}

void ReadPrintDefList(const std::string& iniFile, std::string section, std::vector<std::string>& keys,
                      std::vector<std::string>& values, bool skip) {
  keys.clear();
  values.clear();
  if (section.empty()) section = "PRINTDEF";
  platform::IniFile ini(iniFile);
  std::vector<std::string> names;
  ini.ReadSection(section, names);
  for (const std::string& key : names) {
    if (skip) {
      // Both markers are seven characters long, so "SubMenu3" is skipped while a shorter key
      // cannot match.
      const std::string head = UpperCaseAscii(key.substr(0, 7));
      if (head == "SUBMENU" || head == "ENDSUBM") continue;
    }
    keys.push_back(key);
    values.push_back(ini.ReadString(section, key, ""));
  }
}

std::string GetFooterText() {
  std::vector<std::string> lines;
  SysIni().ReadSection("FOOTER", lines);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += SysIni().ReadString("FOOTER", lines[i], "");
  }
  return text;
}

int32_t GetPrintLabelRight() { return SysIni().ReadBoolean("SYSTEM", "PrintLabelRight", false) ? 2 : 0; }
bool GetPrintLabel() { return SysIni().ReadBoolean("SYSTEM", "PrintLabel", false); }
int32_t GetTbrRightWid() { return SysIni().ReadInteger("SYSTEM", "TBRRIGHTWID", 12); }
std::string GetLclOwnerName() { return {}; }

std::string OwnExecutableName() {
  // The running program stays the same: read once.
  static const std::string name = [] {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
  }();
  return name;
}

int64_t GetProcessWorkingSetKB(const std::string& exeName) {
  if (!platform::SameTextAscii(exeName, OwnExecutableName())) return -1;
  return MeasureOwn();
}

BWorkingSetProbe::Type BWorkingSetProbe::Default() { return OwnWorkingSetKB; }

int32_t MemoryLimitMB(int32_t limitMB) { return LimitMB(limitMB, 1000, "MaxMrySize"); }
int32_t PrintMemoryLimitMB(int32_t limitMB) { return LimitMB(limitMB, 900, "PrnMaxMrySize"); }

int32_t ProgramMemoryLimitMB(std::string_view program) {
  const std::string text = platform::ReadRegSz(platform::RegHive::CurrentUser,
                                               VelmoranModuleKey(program, kMemorySection), "MaxMrySize", "");
  // The fallback of 1000 applies when the text yields no number; a stored 300 is a number and
  // becomes 0.
  return Switched(platform::RegIntegerText(text).value_or(1000));
}

// A limit of 0 ends the test before anything is measured, and a failed measurement (-1) lies below
// every positive limit. For 1000 MB the threshold is 1024000 KB.
bool WorkingSetReaches(int32_t limitMB) { return limitMB > 0 && MeasureOwn() >= int64_t{limitMB} * 1024; }

bool IsMemoryOverLimit(int32_t limitMB) { return WorkingSetReaches(MemoryLimitMB(limitMB)); }
bool IsPrintMemoryOverLimit(int32_t limitMB) { return WorkingSetReaches(PrintMemoryLimitMB(limitMB)); }

std::string StreamToZipText(TStream& stream) {
  const int64_t size = stream.Size();
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  // Packing covers the whole stream wherever its position was, and that position is not restored.
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), bytes.size());
  std::string packed(4, '\0');
  const int32_t n = static_cast<int32_t>(size);
  std::memcpy(packed.data(), &n, 4);
  packed += ZCompressBytes(bytes, zcFastest);
  return platform::Base64Encode(packed, true);
}

void ZipTextToStream(const std::string& text, TStream& stream) {
  const std::string packed = platform::Base64Decode(text);
  if (packed.empty()) return;
  int32_t n = 0;
  if (packed.size() < 4) throw EReadError();
  std::memcpy(&n, packed.data(), 4);
  if (n < 0) throw EReadError();
  // All checks and the unpacking come before the target is touched, so an error raised here leaves
  // its old content in place.
  const std::string bytes = ZDecompressBytes(std::string_view(packed).substr(4), n);
  if (bytes.size() < static_cast<size_t>(n)) throw EReadError();
  // The target ends after the unpacked bytes: stale bytes of a longer earlier content would
  // otherwise read as part of the data.
  stream.SetSize(0);
  stream.SetPosition(0);
  stream.WriteBuffer(bytes.data(), bytes.size());
}
