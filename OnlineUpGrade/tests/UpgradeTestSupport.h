// Shared pieces of the upgrade tests: a recording sink, an environment in temporary folders
// and offered files with their MD5.
#pragma once

#include <openssl/evp.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OnlineUpGrade/tests/FakeUpgradeService.h"
#include "OnlineUpGrade/OnlineUpGradeThread.h"
#include "testsupport/HungLimit.h"
#include "testsupport/TestFolders.h"

// Records every notification with its arguments.
class TRecordingUpgradeSink : public IUpgradeSink {
public:
  // The arguments of one UpgradeStatus call. Text is optional, so a call without text stays
  // distinct from one with an empty text.
  struct TStatus {
    int32_t WParam;
    std::optional<std::string> Text;
    int32_t LParam;
  };
  void UpgradeFileList(std::shared_ptr<const TDownLoadFileList> list, int32_t mode) override {
    std::lock_guard<std::mutex> lock(FLock);
    // The list is shared, not copied, and so stays alive at least as long as this entry.
    Lists.emplace_back(std::move(list), mode);
  }
  void UpgradeStatus(int32_t wParam, std::optional<std::string> text, int32_t lParam) override {
    std::lock_guard<std::mutex> lock(FLock);
    Statuses.push_back({wParam, std::move(text), lParam});
  }
  void UpgradeDownState(int32_t state) override {
    std::lock_guard<std::mutex> lock(FLock);
    DownStates.push_back(state);
  }
  void UpgradeResult(std::string text, bool allDone) override {
    std::lock_guard<std::mutex> lock(FLock);
    Results.emplace_back(std::move(text), allDone);
  }
  // The states sent (wParam of the messages with lParam -3).
  std::vector<int32_t> States() {
    std::lock_guard<std::mutex> lock(FLock);
    std::vector<int32_t> out;
    for (const TStatus& s : Statuses)
      if (s.LParam == -3) out.push_back(s.WParam);
    return out;
  }
  // Gives the texts in the order they arrived; entries without a text are skipped, empty texts are
  // kept.
  std::vector<std::string> Texts(int32_t wParam) {
    std::lock_guard<std::mutex> lock(FLock);
    std::vector<std::string> out;
    for (const TStatus& s : Statuses)
      if (s.WParam == wParam && s.Text) out.push_back(*s.Text);
    return out;
  }
  std::shared_ptr<const TDownLoadFileList> LastList() {
    std::lock_guard<std::mutex> lock(FLock);
    return Lists.empty() ? nullptr : Lists.back().first;
  }

  // Guards the vectors below, since notifications can arrive on another thread while a test reads.
  // The methods lock it themselves and it is not recursive, so calling one while holding it would
  // deadlock.
  std::mutex FLock;
  std::vector<std::pair<std::shared_ptr<const TDownLoadFileList>, int32_t>> Lists;
  std::vector<TStatus> Statuses;
  std::vector<int32_t> DownStates;
  std::vector<std::pair<std::string, bool>> Results;
};

inline std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  static constexpr char kHex[] = "0123456789ABCDEF";  // the service may write upper case
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte gives two digits, high half first: 0x3F becomes "3F", and the 16 bytes make 32
    // characters.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// Bytes that differ at every position, so a misplaced piece changes the MD5.
inline std::string PatternBytes(size_t size, unsigned seed = 7) {
  std::string bytes(size, '\0');
  uint32_t x = seed;
  for (char& c : bytes) {
    // A linear congruential step; unsigned arithmetic wraps at 2^32, so a given seed yields the
    // same bytes on each run. The byte is taken from bit 16 upwards because the lowest bits of
    // such a generator repeat after short cycles.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

inline TFakeUpgradeService::TFile OfferedFile(std::string name, std::string version,
                                              std::string classify, std::string bytes,
                                              std::string relative = {}) {
  TFakeUpgradeService::TFile f;
  f.FileName = std::move(name);
  f.FileVersion = std::move(version);
  // Size and hash must be taken before bytes is moved into the record at the end.
  f.FileSize = static_cast<int64_t>(bytes.size());
  f.FileHash = Md5Hex(bytes);
  // Without a relative path the file name serves; it is read from f because name has already been
  // moved from.
  f.RelativePath = relative.empty() ? f.FileName : std::move(relative);
  f.SoftClassify = std::move(classify);
  f.Bytes = std::move(bytes);
  return f;
}

// An installation in temporary folders that talks to `service`.
struct TUpgradeFixtureEnv {
  // Owns the temporary root, so the paths in Env are usable only while this object lives.
  testing_support::TempUserFolders Folders;
  TUpgradeEnvironment Env;

  explicit TUpgradeFixtureEnv(const std::string& url, const std::string& caFile) {
    std::string root = Folders.Root.Path();
    Env.ProgramPath = root + "/prog/LumtrexPrinter";
    Env.OemVersion = "LUMTREX";
    Env.FileVersion = "5.2.0.1";
    Env.ProgramVersion = "5.2.0.1";
    Env.UserKey = "a 价";
    Env.RegistryKey = "\\Software\\Velmoran\\UpgradeTest";
    Env.UpgradeFolder = root + "/cache/UpgradeFile/";
    Env.UserDataFolder = root + "/data/";
    Env.ProgramFolder = root + "/prog/";
    Env.ServiceUrl = url;
    Env.CaFile = caFile;
    // The program and data folders exist from the start; the upgrade folder is only named in Env
    // and not created here.
    std::filesystem::create_directories(Env.ProgramFolder);
    std::filesystem::create_directories(Env.UserDataFolder);
  }
};

// Waits until the thread's downloads have ended; false when the thread is taken for hung.
inline bool WaitForDownloads(const TOnlineUpGradeThread& thread) {
  return testing_support::WaitUntil([&] { return thread.RunningDownloads() == 0; });
}
