#include "platform/settings/Registry.h"

#include "platform/text/AsciiCase.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/SettingsLook.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace {

constexpr const char* kStoreFileName = "registry.conf";

std::string Fold(std::string_view name) { return LowerCaseAscii(name); }

struct RegValue {
  std::string Name;
  RegDataType Type = RegDataType::String;
  std::string Data;  // text as UTF-8, a DWord as 4 little-endian bytes, binary data as is
};

// One key: its values in the order they were first written, its sub-keys by folded name.
struct RegKey {
  std::string Name;
  std::vector<RegValue> Values;
  std::unordered_map<std::string, size_t> ValueIndex;
  std::map<std::string, std::unique_ptr<RegKey>> Children;

  const RegValue* FindValue(std::string_view name) const {
    auto it = ValueIndex.find(Fold(name));
    return it == ValueIndex.end() ? nullptr : &Values[it->second];
  }
  void SetValue(std::string_view name, RegDataType type, std::string_view data) {
    auto [it, added] = ValueIndex.try_emplace(Fold(name), Values.size());
    if (added) Values.push_back({std::string(name), type, {}});
    RegValue& value = Values[it->second];
    value.Type = type;
    value.Data.assign(data);
  }
  bool RemoveValue(std::string_view name) {
    auto it = ValueIndex.find(Fold(name));
    if (it == ValueIndex.end()) return false;
    Values.erase(Values.begin() + static_cast<ptrdiff_t>(it->second));
    ValueIndex.clear();
    for (size_t i = 0; i < Values.size(); ++i) ValueIndex.emplace(Fold(Values[i].Name), i);
    return true;
  }
  RegKey& AddChild(std::string_view name) {
    auto& child = Children[Fold(name)];
    if (!child) {
      child = std::make_unique<RegKey>();
      child->Name = name;
    }
    return *child;
  }
};

// The parts of a key path; "\" separates them and empty parts are skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool ValidKeyName(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

const RegKey* FindKey(const RegKey& root, std::string_view path) {
  const RegKey* key = &root;
  for (std::string_view part : SplitKeyPath(path)) {
    auto it = key->Children.find(Fold(part));
    if (it == key->Children.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

RegKey* FindKey(RegKey& root, std::string_view path) {
  return const_cast<RegKey*>(FindKey(static_cast<const RegKey&>(root), path));
}

// True when every part of `path` is a name the store can hold.
bool ValidKeyPath(std::string_view path) {
  for (std::string_view part : SplitKeyPath(path))
    if (!ValidKeyName(part)) return false;
  return true;
}

// The key at `path`, created with its missing parents; nullptr for a name the store cannot
// hold (control characters).
RegKey* EnsureKey(RegKey& root, std::string_view path) {
  RegKey* key = &root;
  for (std::string_view part : SplitKeyPath(path)) {
    if (!ValidKeyName(part)) return nullptr;
    key = &key->AddChild(part);
  }
  return key;
}

std::string JoinPath(std::string_view base, std::string_view relative) {
  std::string joined;
  for (std::string_view part : SplitKeyPath(base)) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  for (std::string_view part : SplitKeyPath(relative)) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return joined;
}

// -- Text form ---------------------------------------------------------------------------------

constexpr char kHex[] = "0123456789abcdef";

std::string Quote(std::string_view text) {
  bool rawHigh = IsValidUtf8(text);
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && !rawHigh)) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

uint32_t DWordOf(const std::string& data) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < data.size(); ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  return v;
}

std::string DWordBytes(uint32_t v) {
  std::string data(4, '\0');
  for (size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return data;
}

std::string HexBytes(std::string_view bytes, char separator) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && separator) out += separator;
    auto c = static_cast<unsigned char>(bytes[i]);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string ValueText(const RegValue& value) {
  switch (value.Type) {
    case RegDataType::String: return "sz:" + Quote(value.Data);
    case RegDataType::ExpandString: return "expand:" + Quote(value.Data);
    case RegDataType::DWord:
      return "dword:" + IntToStr(static_cast<int32_t>(DWordOf(value.Data)));
    default: return "hex:" + HexBytes(value.Data, ',');
  }
}

void WriteKey(const RegKey& key, const std::string& path, std::string& out) {
  if (!key.Values.empty() || (key.Children.empty() && !path.empty())) {
    out += '[' + path + "]\n";
    for (const RegValue& value : key.Values) out += Quote(value.Name) + '=' + ValueText(value) + '\n';
    out += '\n';
  }
  for (const auto& [folded, child] : key.Children)
    WriteKey(*child, path.empty() ? child->Name : path + '\\' + child->Name, out);
}

std::string Serialize(const RegKey& root) {
  std::string out =
      "# Velmoran settings store. Keys: [path\\of\\key]; values: \"name\"=sz:\"text\", "
      "expand:\"text\",\n"
      "# dword:123 or hex:0a,ff. In quotes: \\\\ \\\" \\n \\r \\t \\xHH. Comments are not kept.\n\n";
  WriteKey(root, "", out);
  return out;
}

// Reads one store file; every fault names the file and line.
class StoreParser {
public:
  StoreParser(const std::string& file, std::string_view text) : FFile(file), FText(text) {}

  std::unique_ptr<RegKey> Parse() {
    auto root = std::make_unique<RegKey>();
    RegKey* current = nullptr;
    size_t start = 0;
    while (start < FText.size()) {
      size_t end = FText.find('\n', start);
      if (end == std::string_view::npos) end = FText.size();
      ++FLine;
      std::string_view line = Trim(FText.substr(start, end - start));
      start = end + 1;
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      if (line[0] == '[') {
        if (line.back() != ']') Fail("键行须以“]”结尾");
        current = EnsureKey(*root, line.substr(1, line.size() - 2));
        if (!current) Fail("键名含有控制字符");
        continue;
      }
      if (!current) Fail("值行出现在任何键行之前");
      FRest = line;
      std::string name = QuotedText();
      Skip();
      if (!Take('=')) Fail("值名之后应为“=”");
      Skip();
      ParseData(*current, name);
    }
    return root;
  }

private:
  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
      s.remove_suffix(1);
    return s;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ERegistryException(FFile + " 第" + std::to_string(FLine) + "行: " + what);
  }

  void Skip() {
    while (!FRest.empty() && (FRest.front() == ' ' || FRest.front() == '\t')) FRest.remove_prefix(1);
  }
  bool Take(char c) {
    if (FRest.empty() || FRest.front() != c) return false;
    FRest.remove_prefix(1);
    return true;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string QuotedText() {
    if (!Take('"')) Fail("应为带引号的文字");
    std::string text;
    while (!FRest.empty() && FRest.front() != '"') {
      char c = FRest.front();
      FRest.remove_prefix(1);
      if (c != '\\') {
        text += c;
        continue;
      }
      if (FRest.empty()) break;
      char e = FRest.front();
      FRest.remove_prefix(1);
      switch (e) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
          int hi = FRest.size() >= 2 ? HexDigit(FRest[0]) : -1;
          int lo = FRest.size() >= 2 ? HexDigit(FRest[1]) : -1;
          if (hi < 0 || lo < 0) Fail("\\x 之后应为两位十六进制数字");
          text += static_cast<char>(hi * 16 + lo);
          FRest.remove_prefix(2);
          break;
        }
        default: Fail(std::string("未知的转义 \\") + e);
      }
    }
    if (!Take('"')) Fail("缺少右引号");
    return text;
  }

  void ParseData(RegKey& key, const std::string& name) {
    size_t colon = FRest.find(':');
    if (colon == std::string_view::npos) Fail("应为值的类型（sz、expand、dword 或 hex）");
    std::string type = Fold(FRest.substr(0, colon));
    FRest.remove_prefix(colon + 1);
    Skip();
    if (type == "sz" || type == "expand") {
      std::string text = QuotedText();
      key.SetValue(name, type == "sz" ? RegDataType::String : RegDataType::ExpandString, text);
    } else if (type == "dword") {
      auto number = TryStrToInt64(FRest);
      if (!number || *number < INT32_MIN || *number > UINT32_MAX)
        Fail("dword: 之后应为32位整数");
      key.SetValue(name, RegDataType::DWord, DWordBytes(static_cast<uint32_t>(*number)));
      FRest = {};
    } else if (type == "hex") {
      key.SetValue(name, RegDataType::Binary, HexData());
    } else {
      Fail("未知的值类型“" + type + "”");
    }
    Skip();
    if (!FRest.empty()) Fail("值之后有多余的文字");
  }

  std::string HexData() {
    std::string bytes;
    while (!FRest.empty()) {
      Skip();
      int hi = FRest.size() >= 2 ? HexDigit(FRest[0]) : -1;
      int lo = FRest.size() >= 2 ? HexDigit(FRest[1]) : -1;
      if (hi < 0 || lo < 0) Fail("二进制数据须为成对的十六进制数字");
      bytes += static_cast<char>(hi * 16 + lo);
      FRest.remove_prefix(2);
      Skip();
      if (!Take(',')) break;
    }
    return bytes;
  }

  const std::string& FFile;
  std::string_view FText;
  std::string_view FRest;
  int FLine = 0;
};

}  // namespace

// -- The store of one folder --------------------------------------------------------------------

// What a change of a store came to: nothing to change, saved, or not saved (the store cannot be
// written or read; WriteError and Unreadable tell why).
enum class StoreChange { Unchanged, Saved, Unsaved };

// One store file with its cached tree. Readers take the in-process lock only (a save replaces
// the file in one rename, so a file on disk is always complete); writers also take the lock
// file, reload, change and save, so concurrent writers of several processes lose nothing.
// A store of the user's own settings keeps the changes it could not save for the rest of the
// process: they hold in every read, over the file read again whenever it changes, and go into
// the next save that succeeds.
class RegistryStore {
public:
  // A change of the tree, true when it changed something; kept (by value) when it could not be
  // saved.
  using Change = std::function<bool(RegKey&)>;

  RegistryStore(std::string folder, std::string_view fileName, mode_t fileMode, bool keepUnsaved)
      : FFolder(std::move(folder)),
        FFile(FFolder + "/" + std::string(fileName)),
        FLockFile(FFile + ".lock"),
        FFileMode(fileMode),
        FKeepUnsaved(keepUnsaved) {}

  template <class F>
  auto Read(F&& read) {
    std::lock_guard<std::mutex> guard(FMutex);
    Refresh();
    return read(static_cast<const RegKey&>(*FRoot));
  }

  // Runs `change` on the current tree and saves it when `change` returns true. Unsaved when the
  // store cannot be written (WriteError then tells why) or read (Unreadable); a store that keeps
  // unsaved changes holds this one for the process, any other is read from disk again at the
  // next access.
  StoreChange Modify(const Change& change) {
    std::lock_guard<std::mutex> guard(FMutex);
    FWriteError.clear();
    auto failed = [&] {
      FWriteError = SystemReason(errno ? errno : EIO);
      return KeepUnsaved(change);
    };
    errno = 0;
    if (!ForceDirectories(FFolder)) return failed();
    FileLock lock(FLockFile);
    if (!lock.Held()) return failed();
    Refresh(true);
    if (!FUnreadable.empty()) return KeepUnsaved(change);  // never written over: its settings would be lost
    if (!change(*FRoot)) return StoreChange::Unchanged;
    errno = 0;
    if (!WriteFileAtomic(FFile, Serialize(*FRoot), FFileMode)) {
      FWriteError = SystemReason(errno ? errno : EIO);
      FLoaded = false;  // read again, with this change among the kept ones
      if (FKeepUnsaved) FUnsaved.push_back(change);
      return StoreChange::Unsaved;
    }
    FUnsaved.clear();  // the tree saved held them
    FStamp = StampOf(FFile);
    return StoreChange::Saved;
  }

  // The system's reason why the last change of this process could not be saved; empty when it
  // was saved.
  std::string WriteError() {
    std::lock_guard<std::mutex> guard(FMutex);
    return FWriteError;
  }

  // True when this process may change the store; asked once per SettingsLookOnce.
  bool Writable() {
    const uint64_t scope = SettingsLookOnce::Current();
    {
      std::lock_guard<std::mutex> guard(FMutex);
      if (scope != 0 && FWritableIn == scope) return FWritable;
    }
    const bool writable = [&] {
      if (::access(FFolder.c_str(), F_OK) != 0) return ForceDirectories(FFolder);
      if (::access(FFolder.c_str(), W_OK) != 0) return false;
      return ::access(FFile.c_str(), F_OK) != 0 || ::access(FFile.c_str(), W_OK) == 0;
    }();
    std::lock_guard<std::mutex> guard(FMutex);
    FWritable = writable;
    FWritableIn = scope;
    return writable;
  }

  const std::string& File() const { return FFile; }

  // Why the store file cannot be read now (the system's reason, or where it does not parse);
  // empty when it can (or does not exist).
  std::string Unreadable() {
    std::lock_guard<std::mutex> guard(FMutex);
    Refresh();
    return FUnreadable;
  }

private:
  // A change that could not be saved: made on the tree and kept for the process when this store
  // keeps unsaved changes.
  StoreChange KeepUnsaved(const Change& change) {
    if (!FKeepUnsaved) return StoreChange::Unsaved;
    Refresh(true);
    if (!change(*FRoot)) return StoreChange::Unchanged;
    FUnsaved.push_back(change);
    return StoreChange::Unsaved;
  }

  // The changes kept unsaved, made again on a tree read from the file.
  void ReplayUnsaved() {
    for (const Change& change : FUnsaved) change(*FRoot);
  }

  // Brings the tree up to date with the file. A read within a SettingsLookOnce looks at the
  // file once per scope; a write (`writing`) always looks.
  void Refresh(bool writing = false) {
    const uint64_t scope = writing ? 0 : SettingsLookOnce::Current();
    if (FLoaded && scope != 0 && FLookedIn == scope) return;
    FLookedIn = scope;
    FileStamp now = StampOf(FFile);
    if (FLoaded && now == FStamp) return;
    FileStamp read;
    errno = 0;
    auto text = ReadWholeFile(FFile, &read);
    if (!text && errno != ENOENT && ::access(FFile.c_str(), F_OK) == 0) {
      // A file that is there but cannot be read reads as empty and is never saved over; it is
      // read again at each access until it can be.
      std::string reason = SystemReason(errno ? errno : EIO);
      if (FUnreadable.empty())
        std::fprintf(stderr, "设置文件 %s 不能读取: %s\n", FFile.c_str(), reason.c_str());
      FUnreadable = reason;
      FRoot = std::make_unique<RegKey>();
      ReplayUnsaved();
      FLoaded = false;
      return;
    }
    std::unique_ptr<RegKey> root;
    try {
      root = text ? StoreParser(FFile, *text).Parse() : std::make_unique<RegKey>();
      FUnreadable.clear();
    } catch (const ERegistryException& e) {
      // A file that does not parse is kept as it is, like one that cannot be read: it reads as
      // empty and is never saved over, and is parsed again once it changed.
      if (FUnreadable != e.what()) std::fprintf(stderr, "设置文件不能读取: %s\n", e.what());  // names the file and line
      FUnreadable = e.what();
      root = std::make_unique<RegKey>();
    }
    FRoot = std::move(root);
    ReplayUnsaved();
    FStamp = text ? read : FileStamp{};
    FLoaded = true;
  }

  std::string FFolder, FFile, FLockFile;
  mode_t FFileMode;
  bool FKeepUnsaved;
  std::vector<Change> FUnsaved;  // the changes that could not be saved, in their order
  std::mutex FMutex;
  bool FLoaded = false;
  FileStamp FStamp;
  uint64_t FLookedIn = 0;    // the SettingsLookOnce the stamp was last compared in
  uint64_t FWritableIn = 0;  // the SettingsLookOnce FWritable was found in
  bool FWritable = false;
  std::unique_ptr<RegKey> FRoot = std::make_unique<RegKey>();
  std::string FUnreadable;
  std::string FWriteError;
};

namespace {

std::string StoreFolder(RegHive hive) {
  return hive == RegHive::CurrentUser ? XdgConfigHome() + "/Velmoran" : MachineSettingsFolder();
}

// The machine-wide hives other than the local machine's keep stores of their own beside it.
std::string_view StoreFileName(RegHive hive) {
  switch (hive) {
    case RegHive::ClassesRoot: return "registry-classes.conf";
    case RegHive::CurrentConfig: return "registry-config.conf";
    case RegHive::Users: return "registry-users.conf";
    default: return kStoreFileName;
  }
}

// One store object per file in the process, so all handles share one cache and one lock.
std::shared_ptr<RegistryStore> StoreOf(RegHive hive) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<RegistryStore>> stores;
  std::string folder = StoreFolder(hive);
  std::lock_guard<std::mutex> guard(mutex);
  auto& store = stores[folder + "/" + std::string(StoreFileName(hive))];
  if (!store)
    store = std::make_shared<RegistryStore>(folder, StoreFileName(hive), hive == RegHive::CurrentUser ? 0600 : 0644,
                                            hive == RegHive::CurrentUser);
  return store;
}

}  // namespace

std::string RegistryStoreFile(RegHive hive) {
  return StoreFolder(hive) + "/" + std::string(StoreFileName(hive));
}

std::string RegistryStoreFault(RegHive hive) { return StoreOf(hive)->Unreadable(); }

// -- Registry -----------------------------------------------------------------------------------

Registry::Registry(RegHive hive, bool readOnly)
    : FHive(hive), FReadOnly(readOnly), FStore(StoreOf(hive)) {}

Registry::~Registry() = default;

std::string Registry::FullPath(std::string_view relative) const {
  if (!relative.empty() && relative[0] == '\\') return JoinPath("", relative);
  return JoinPath(FCurrentPath, relative);
}

void Registry::SetCurrentPath(std::string_view path) {
  FCurrentPath = JoinPath("", path);
  FHasKey = true;
}

bool Registry::OpenKey(std::string_view path, bool canCreate) {
  std::string full = FullPath(path);
  bool exists = KeyExists("\\" + full);
  if (!exists) {
    if (!canCreate || FReadOnly || !CreateKey("\\" + full)) return false;
  } else if (!FReadOnly && !Store().Writable()) {
    return false;
  }
  SetCurrentPath(full);
  return true;
}

bool Registry::OpenKeyReadOnly(std::string_view path) {
  std::string full = FullPath(path);
  if (!KeyExists("\\" + full)) return false;
  SetCurrentPath(full);
  return true;
}

void Registry::CloseKey() {
  FCurrentPath.clear();
  FHasKey = false;
}

bool Registry::KeyExists(std::string_view path) {
  std::string full = FullPath(path);
  return Store().Read([&](const RegKey& root) { return FindKey(root, full) != nullptr; });
}

bool Registry::CreateKey(std::string_view path) {
  std::string full = FullPath(path);
  if (FReadOnly || !ValidKeyPath(full)) return false;
  return Store().Modify([full](RegKey& root) {
    if (FindKey(root, full)) return false;
    return EnsureKey(root, full) != nullptr;
  }) != StoreChange::Unsaved;
}

bool Registry::DeleteKey(std::string_view path) {
  if (FReadOnly) return false;
  std::string full = FullPath(path);
  auto parts = SplitKeyPath(full);
  if (parts.empty()) return false;
  return Store().Modify([parentPath = full.substr(0, full.size() - parts.back().size()),
                         child = Fold(parts.back())](RegKey& root) {
    RegKey* parent = FindKey(root, parentPath);
    return parent && parent->Children.erase(child) > 0;
  }) == StoreChange::Saved;
}

std::vector<std::string> Registry::GetKeyNames() {
  return Store().Read([&](const RegKey& root) {
    std::vector<std::string> names;
    if (const RegKey* key = FindKey(root, FCurrentPath))
      for (const auto& [folded, child] : key->Children) names.push_back(child->Name);
    return names;
  });
}

std::vector<std::string> Registry::GetValueNames() {
  return Store().Read([&](const RegKey& root) {
    std::vector<std::string> names;
    if (const RegKey* key = FindKey(root, FCurrentPath))
      for (const RegValue& value : key->Values) names.push_back(value.Name);
    return names;
  });
}

bool Registry::ValueExists(std::string_view name) {
  return GetDataType(name) != RegDataType::None;
}

RegDataType Registry::GetDataType(std::string_view name) {
  return Store().Read([&](const RegKey& root) {
    const RegKey* key = FindKey(root, FCurrentPath);
    const RegValue* value = key ? key->FindValue(name) : nullptr;
    return value ? value->Type : RegDataType::None;
  });
}

namespace {

// A value copied out of the store, or nullopt when it or its key is missing.
std::optional<RegValue> CopyValue(RegistryStore& store, const std::string& keyPath,
                                  std::string_view name) {
  return store.Read([&](const RegKey& root) -> std::optional<RegValue> {
    const RegKey* key = FindKey(root, keyPath);
    const RegValue* value = key ? key->FindValue(name) : nullptr;
    if (!value) return std::nullopt;
    return *value;
  });
}

[[noreturn]] void InvalidType(std::string_view name) {
  throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
}

[[noreturn]] void GetDataFailed(std::string_view name) {
  throw ERegistryException("Failed to get data for '" + std::string(name) + "'");
}

bool IsText(RegDataType type) {
  return type == RegDataType::String || type == RegDataType::ExpandString;
}

}  // namespace

std::string Registry::ReadString(std::string_view name) {
  auto value = CopyValue(Store(), FCurrentPath, name);
  if (!value) return {};
  if (!IsText(value->Type)) InvalidType(name);
  return std::move(value->Data);
}

int32_t Registry::ReadInteger(std::string_view name) {
  auto value = CopyValue(Store(), FCurrentPath, name);
  if (!value) GetDataFailed(name);
  if (value->Type != RegDataType::DWord) InvalidType(name);
  return static_cast<int32_t>(DWordOf(value->Data));
}

std::string Registry::ReadBinaryData(std::string_view name) {
  auto value = CopyValue(Store(), FCurrentPath, name);
  if (!value) GetDataFailed(name);
  if (value->Type != RegDataType::Binary) InvalidType(name);
  return std::move(value->Data);
}

void Registry::WriteValue(const std::string& keyPath, std::string_view name, RegDataType type,
                          std::string_view data) {
  const bool valid = !FReadOnly && ValidKeyPath(keyPath);
  const StoreChange done = !valid ? StoreChange::Unchanged
                                  : Store().Modify([keyPath, name = std::string(name), type,
                                                    data = std::string(data)](RegKey& root) {
                                      RegKey* key = EnsureKey(root, keyPath);
                                      if (!key) return false;
                                      const RegValue* old = key->FindValue(name);
                                      if (old && old->Type == type && old->Data == data) return false;
                                      key->SetValue(name, type, data);
                                      return true;
                                    });
  if (done == StoreChange::Unsaved) {
    std::string reason = Store().Unreadable();
    if (!reason.empty())
      throw ERegistryStoreUnreadable("设置文件 " + Store().File() + " 不能读取, 不能保存 '" + std::string(name) +
                                         "': " + reason,
                                     Store().File(), reason);
    reason = Store().WriteError();
    if (!reason.empty())
      throw ERegistryStoreReadOnly("设置文件 " + Store().File() + " 不能写入, 不能保存 '" + std::string(name) +
                                       "': " + reason,
                                   Store().File(), reason);
  }
  if (done == StoreChange::Unsaved || !valid)
    throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
}

void Registry::WriteString(std::string_view name, std::string_view value) {
  WriteValue(FCurrentPath, name, RegDataType::String, value);
}

void Registry::WriteExpandString(std::string_view name, std::string_view value) {
  WriteValue(FCurrentPath, name, RegDataType::ExpandString, value);
}

void Registry::WriteInteger(std::string_view name, int32_t value) {
  WriteValue(FCurrentPath, name, RegDataType::DWord, DWordBytes(static_cast<uint32_t>(value)));
}

void Registry::WriteBinaryData(std::string_view name, std::string_view bytes) {
  WriteValue(FCurrentPath, name, RegDataType::Binary, bytes);
}

bool Registry::DeleteValue(std::string_view name) {
  if (FReadOnly) return false;
  return Store().Modify([path = FCurrentPath, name = std::string(name)](RegKey& root) {
    RegKey* key = FindKey(root, path);
    return key && key->RemoveValue(name);
  }) == StoreChange::Saved;
}

int32_t ReadRegDWord(RegHive hive, std::string_view keyPath, std::string_view name,
                     int32_t def) noexcept {
  try {
    Registry reg(hive, true);
    if (!reg.OpenKeyReadOnly("\\" + std::string(keyPath))) return def;
    if (reg.GetDataType(name) != RegDataType::DWord) return def;
    return reg.ReadInteger(name);
  } catch (...) {
    return def;
  }
}

std::string ReadRegSz(RegHive hive, std::string_view keyPath, std::string_view name,
                      std::string_view def) {
  try {
    Registry reg(hive, true);
    if (reg.OpenKeyReadOnly("\\" + std::string(keyPath)) &&
        reg.GetDataType(name) == RegDataType::String)
      return reg.ReadString(name);
  } catch (const ERegistryException&) {
  }
  return std::string(def);
}

std::optional<int32_t> RegIntegerText(std::string_view text) {
  if (text.find_first_of("$xX") != std::string_view::npos) return std::nullopt;
  return TryStrToInt(text);
}

// -- RegIniFile ---------------------------------------------------------------------------------

RegIniFile::RegIniFile(std::string_view keyPath, RegHive hive)
    : Registry(hive, false), CustomIniFile(std::string(keyPath)) {
  if (!OpenKey(keyPath, true)) SetCurrentPath(FullPath(keyPath));
}

std::string RegIniFile::ReadString(std::string_view section, std::string_view ident,
                                   std::string_view def) {
  auto value = CopyValue(Store(), FullPath(section), ident);
  if (!value) return std::string(def);
  if (!IsText(value->Type)) InvalidType(ident);
  return std::move(value->Data);
}

void RegIniFile::WriteString(std::string_view section, std::string_view ident,
                             std::string_view value) {
  WriteValue(FullPath(section), ident, RegDataType::String, value);
}

int32_t RegIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
  auto value = CopyValue(Store(), FullPath(section), ident);
  if (!value) return def;
  if (!IsText(value->Type)) InvalidType(ident);
  return RegIntegerText(value->Data).value_or(def);
}

bool RegIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
  // An operator may store a switch as a 32-bit integer ("dword:1"): any value but 0 is true.
  if (auto value = CopyValue(Store(), FullPath(section), ident); value && value->Type == RegDataType::DWord)
    return DWordOf(value->Data) != 0;
  return CustomIniFile::ReadBool(section, ident, def);
}

void RegIniFile::ReadSection(std::string_view section, std::vector<std::string>& names) {
  std::string path = FullPath(section);
  names = Store().Read([&](const RegKey& root) {
    std::vector<std::string> found;
    if (const RegKey* key = FindKey(root, path))
      for (const RegValue& value : key->Values) found.push_back(value.Name);
    return found;
  });
}

void RegIniFile::ReadSections(std::vector<std::string>& names) { names = GetKeyNames(); }

void RegIniFile::ReadSectionValues(std::string_view section, std::vector<std::string>& lines) {
  std::string path = FullPath(section);
  lines = Store().Read([&](const RegKey& root) {
    std::vector<std::string> found;
    if (const RegKey* key = FindKey(root, path))
      for (const RegValue& value : key->Values) {
        std::string text = IsText(value.Type)                 ? value.Data
                           : value.Type == RegDataType::DWord ? IntToStr(static_cast<int32_t>(
                                                                    DWordOf(value.Data)))
                                                              : HexBytes(value.Data, 0);
        found.push_back(value.Name + "=" + text);
      }
    return found;
  });
}

void RegIniFile::EraseSection(std::string_view section) { Registry::DeleteKey(section); }

void RegIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  if (ReadOnly()) return;
  Store().Modify([path = FullPath(section), name = std::string(ident)](RegKey& root) {
    RegKey* key = FindKey(root, path);
    return key && key->RemoveValue(name);
  });
}

bool RegIniFile::SectionExists(std::string_view section) { return KeyExists(section); }

bool RegIniFile::ValueExists(std::string_view section, std::string_view ident) {
  return CopyValue(Store(), FullPath(section), ident).has_value();
}

}  // namespace platform
