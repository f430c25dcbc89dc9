#include "platform/settings/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/text/AsciiCase.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/SettingsLook.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// The platform reads a value into a buffer of 2048 characters, so longer values are cut.
constexpr size_t kMaxValueUnits = 2047;
constexpr size_t kCachedFiles = 32;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string FoldIniName(std::string_view name) { return LowerCaseAscii(name); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Cuts a UTF-8 text to at most `units` UTF-16 code units, never inside a character.
void CutToUtf16Units(std::string& text, size_t units) {
  size_t used = 0;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t width = length == 4 ? 2 : 1;
    if (used + width > units) {
      text.resize(i);
      return;
    }
    used += width;
    i += length;
  }
}

enum class LineKind { Other, Section, Key };

struct IniLine {
  std::string Raw;  // the bytes of the line as in the file, without the line end
  LineKind Kind = LineKind::Other;
  std::string Name;   // section or key name, UTF-8, trimmed
  std::string Value;  // key value, UTF-8, trimmed and unquoted
  bool HasValue = false;
};

struct SectionInfo {
  std::string Name;
  std::vector<size_t> KeyLines;                    // first line of each key name, file order
  std::unordered_map<std::string, size_t> KeyLine;  // folded key name -> line
  size_t InsertAt = 0;                             // where a new key of the section goes
};

struct IniDoc {
  std::vector<IniLine> Lines;
  bool Utf8 = false;
  bool Bom = false;
  std::string Eol = "\r\n";
  std::vector<SectionInfo> Sections;
  std::unordered_map<std::string, size_t> SectionIndex;  // folded name -> Sections

  std::string Decode(std::string_view raw) const {
    return Utf8 || IsAscii(raw) ? std::string(raw) : Cp936ToUtf8(raw);
  }
  std::string Encode(std::string_view text) const {
    return Utf8 || IsAscii(text) ? std::string(text) : Utf8ToCp936(text);
  }

  const SectionInfo* Find(std::string_view section) const {
    auto it = SectionIndex.find(FoldIniName(section));
    return it == SectionIndex.end() ? nullptr : &Sections[it->second];
  }
  const IniLine* FindKey(std::string_view section, std::string_view ident) const {
    const SectionInfo* info = Find(section);
    if (!info) return nullptr;
    auto it = info->KeyLine.find(FoldIniName(ident));
    return it == info->KeyLine.end() ? nullptr : &Lines[it->second];
  }

  void Classify(IniLine& line) const {
    std::string text = Decode(line.Raw);
    std::string_view s = Trim(text);
    line.Kind = LineKind::Other;
    line.HasValue = false;
    line.Name.clear();
    line.Value.clear();
    if (s.empty() || s[0] == ';') return;
    if (s[0] == '[') {
      size_t close = s.find(']');
      line.Kind = LineKind::Section;
      line.Name = Trim(s.substr(1, close == std::string_view::npos ? s.npos : close - 1));
      return;
    }
    line.Kind = LineKind::Key;
    size_t eq = s.find('=');
    line.Name = Trim(s.substr(0, eq));
    if (eq == std::string_view::npos) return;
    std::string_view value = Trim(s.substr(eq + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    line.Value = value;
    line.HasValue = true;
  }

  // Rebuilds the section and key index from the lines.
  void Index() {
    Sections.clear();
    SectionIndex.clear();
    SectionInfo* current = nullptr;
    bool firstBlock = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
      const IniLine& line = Lines[i];
      if (line.Kind == LineKind::Section) {
        auto [it, added] = SectionIndex.try_emplace(FoldIniName(line.Name), Sections.size());
        if (added) Sections.push_back({line.Name, {}, {}, i + 1});
        current = &Sections[it->second];
        firstBlock = added;
      } else if (line.Kind == LineKind::Key && current) {
        if (current->KeyLine.try_emplace(FoldIniName(line.Name), i).second) current->KeyLines.push_back(i);
        if (firstBlock) current->InsertAt = i + 1;
      }
    }
  }

  void Load(std::string_view bytes) {
    Lines.clear();
    Bom = bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (Bom) bytes.remove_prefix(kUtf8Bom.size());
    Utf8 = Bom || (!IsAscii(bytes) && IsValidUtf8(bytes));
    Eol = bytes.find("\r\n") != std::string_view::npos ? "\r\n"
          : bytes.find('\n') != std::string_view::npos ? "\n"
                                                        : "\r\n";
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find('\n', start);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view raw = bytes.substr(start, end - start);
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      IniLine line;
      line.Raw = raw;
      Classify(line);
      Lines.push_back(std::move(line));
      start = end + 1;
    }
    Index();
  }

  std::string Save() const {
    std::string out;
    if (Bom) out += kUtf8Bom;
    for (const IniLine& line : Lines) {
      out += line.Raw;
      out += Eol;
    }
    return out;
  }

  IniLine MakeLine(const std::string& text) const {
    IniLine line;
    line.Raw = Encode(text);
    Classify(line);
    return line;
  }

  void SetValue(std::string_view section, std::string_view ident, std::string_view value) {
    const SectionInfo* info = Find(section);
    if (!info) {
      if (!Lines.empty() && !Trim(Lines.back().Raw).empty()) Lines.push_back(MakeLine(""));
      Lines.push_back(MakeLine("[" + std::string(section) + "]"));
      Lines.push_back(MakeLine(std::string(ident) + "=" + std::string(value)));
    } else if (auto it = info->KeyLine.find(FoldIniName(ident)); it != info->KeyLine.end()) {
      Lines[it->second] = MakeLine(Lines[it->second].Name + "=" + std::string(value));
    } else {
      Lines.insert(Lines.begin() + static_cast<ptrdiff_t>(info->InsertAt),
                   MakeLine(std::string(ident) + "=" + std::string(value)));
    }
    Index();
  }

  // Removes the lines of the section (every block of that name) that `drop` selects; true
  // when one was removed.
  template <class Pred>
  bool RemoveLines(std::string_view section, Pred drop) {
    std::string folded = FoldIniName(section);
    std::vector<IniLine> kept;
    kept.reserve(Lines.size());
    bool inside = false, removed = false;
    for (IniLine& line : Lines) {
      if (line.Kind == LineKind::Section) inside = FoldIniName(line.Name) == folded;
      if (inside && drop(line)) {
        removed = true;
        continue;
      }
      kept.push_back(std::move(line));
    }
    Lines = std::move(kept);
    Index();
    return removed;
  }

  // Removes the header and every line up to the next header, for each block of the section.
  bool EraseSection(std::string_view section) {
    return RemoveLines(section, [](const IniLine&) { return true; });
  }

  bool DeleteKey(std::string_view section, std::string_view ident) {
    std::string key = FoldIniName(ident);
    return RemoveLines(section, [&](const IniLine& line) {
      return line.Kind == LineKind::Key && FoldIniName(line.Name) == key;
    });
  }
};

// A change of a file's content, true when it changed something.
using IniChange = std::function<bool(IniDoc&)>;

// The changes of a program's own files (FolderOnWrite::Made) that could not be saved, by file,
// in their order: they hold for the rest of the process, made again on the content whenever
// the file is read, until a save succeeds and stores them with the rest. Kept apart from the
// cache, which lets files go.
struct UnsavedChanges {
  std::mutex Mutex;
  std::unordered_map<std::string, std::vector<IniChange>> ByFile;

  static UnsavedChanges& Of() {
    static UnsavedChanges unsaved;
    return unsaved;
  }
  void Keep(const std::string& path, IniChange change) {
    std::lock_guard<std::mutex> guard(Mutex);
    ByFile[path].push_back(std::move(change));
  }
  void Replay(const std::string& path, IniDoc& doc) {
    std::lock_guard<std::mutex> guard(Mutex);
    if (auto it = ByFile.find(path); it != ByFile.end())
      for (const IniChange& change : it->second) change(doc);
  }
  void Saved(const std::string& path) {
    std::lock_guard<std::mutex> guard(Mutex);
    ByFile.erase(path);
  }
};

// One cached file: the parsed lines and the stamp of the version they came from. A file that is
// there but cannot be read reads as empty and is never saved over (Unreadable says why); it is
// read again at each access until it can be. A read within a SettingsLookOnce looks at the file
// once per scope; a write (`writing`) always looks.
struct CachedIni {
  std::mutex Mutex;
  bool Loaded = false;
  FileStamp Stamp;
  IniDoc Doc;
  int Unreadable = 0;
  uint64_t LookedIn = 0;  // the SettingsLookOnce the stamp was last compared in

  void Refresh(const std::string& path, bool writing = false) {
    const uint64_t scope = writing ? 0 : SettingsLookOnce::Current();
    if (Loaded && scope != 0 && LookedIn == scope) return;
    LookedIn = scope;
    if (Loaded && StampOf(path) == Stamp) return;
    FileStamp read;
    errno = 0;
    auto bytes = ReadWholeFile(path, &read);
    const int error = errno ? errno : EIO;
    Unreadable = !bytes && error != ENOENT && ::access(path.c_str(), F_OK) == 0 ? error : 0;
    Doc.Load(bytes ? *bytes : std::string());
    UnsavedChanges::Of().Replay(path, Doc);
    Stamp = bytes ? read : FileStamp{};
    Loaded = Unreadable == 0;
  }
};

// The process-wide cache, most recently used first, of at most kCachedFiles files.
std::shared_ptr<CachedIni> CacheEntry(const std::string& path) {
  static std::mutex mutex;
  static std::list<std::pair<std::string, std::shared_ptr<CachedIni>>> entries;
  std::lock_guard<std::mutex> guard(mutex);
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->first == path) {
      entries.splice(entries.begin(), entries, it);
      return it->second;
    }
  entries.emplace_front(path, std::make_shared<CachedIni>());
  if (entries.size() > kCachedFiles) entries.pop_back();
  return entries.front().second;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// Makes the folder a file is written into, with every missing parent. An empty file standing
// where the folder belongs (what the folder lock of earlier versions made when the folder was
// missing) is taken away first; anything else in its place is left, and the save fails.
// Answers the system's reason when it cannot be made (0 when it stands).
int MakeFolderOf(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 0;
    if (S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(folder.c_str());
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && !fs::is_directory(folder, ec)) return ENOTDIR;
  return ec.value();
}

// Runs a change on the current content of the file and saves it, under the folder lock that
// all processes share; raises "Unable to write to <file>: <the system's reason>" when it cannot
// be saved, and never saves over a file that cannot be read. A program's own file (`own`) makes
// its folder first, and keeps a change it could not save for the process (UnsavedChanges).
void ChangeFile(const std::string& path, bool own, const IniChange& change) {
  auto entry = CacheEntry(path);
  std::lock_guard<std::mutex> guard(entry->Mutex);
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int folderError = own ? MakeFolderOf(folder) : 0;
  errno = 0;
  FileLock lock(folder, FileLock::LockOn::Folder);
  if (!lock.Held() && folderError) errno = folderError;
  int reason = lock.Held() ? 0 : errno ? errno : EIO;
  bool unreadable = false;
  if (lock.Held()) {
    entry->Refresh(path, true);
    if (entry->Unreadable) {
      reason = entry->Unreadable;
      unreadable = true;
    } else {
      if (!change(entry->Doc)) return;
      errno = 0;
      if (WriteFileAtomic(path, entry->Doc.Save(), 0644)) {
        UnsavedChanges::Of().Saved(path);  // the content saved held them
        entry->Stamp = StampOf(path);
        return;
      }
      reason = errno ? errno : EIO;
      entry->Loaded = false;  // read again, with the kept changes made on it
    }
  }
  if (own) {
    if (!lock.Held() || unreadable) {
      entry->Refresh(path, true);
      if (!change(entry->Doc)) return;
    }
    UnsavedChanges::Of().Keep(path, change);
  } else {
    entry->Loaded = false;
  }
  throw EIniFileUnwritable("Unable to write to " + path + ": " + SystemReason(reason), path, SystemReason(reason),
                           unreadable);
}

// Reads the cached content, first brought up to date with the file when `look` (or when it
// was never read).
template <class F>
auto ReadFile(const std::string& path, bool look, F&& read) {
  auto entry = CacheEntry(path);
  std::lock_guard<std::mutex> guard(entry->Mutex);
  if (look || !entry->Loaded) entry->Refresh(path);
  return read(static_cast<const IniDoc&>(entry->Doc));
}

}  // namespace

namespace {

// The change time of the folder `path` lies in; -1 when it cannot be read.
int64_t FolderStampNs(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The file an absolute name stands for, the letter case of existing folders and files ignored.
// Tables read their settings each time one is made, and a missing file costs a scan of its
// folders: the answer is kept while the folder it lies in is unchanged, and for the rest of a
// SettingsLookOnce once found in it.
std::string ResolveIniName(std::string_view fileName) {
  struct TResolved {
    std::string Path;
    int64_t Stamp;
    bool Settled;    // kept beyond the scope: the folder did not change within its last tick
    uint64_t Scope;  // the SettingsLookOnce it was last found or checked in
  };
  static std::mutex mutex;
  static std::unordered_map<std::string, TResolved> known;
  const bool keep = !fileName.empty() && fileName.front() == '/';
  const uint64_t scope = SettingsLookOnce::Current();
  if (keep) {
    std::lock_guard<std::mutex> guard(mutex);
    auto it = known.find(std::string(fileName));
    if (it != known.end() && scope != 0 && it->second.Scope == scope) return it->second.Path;
    if (it != known.end() && it->second.Settled && FolderStampNs(it->second.Path) == it->second.Stamp) {
      it->second.Scope = scope;
      return it->second.Path;
    }
  }
  std::error_code ec;
  fs::path path = ResolvePathNoCase(fileName);
  fs::path absolute = fs::absolute(path, ec);
  std::string resolved = (ec ? path : absolute).lexically_normal().string();
  // A folder changed within the last clock tick may change again within the same tick without
  // its time moving: such an answer is not kept. File systems stamp times in ticks of a few
  // milliseconds; one whose stamps have no fraction of a second may count in whole seconds,
  // or two. (A program's start-up probes its folder by writing a file there: with a whole
  // second, every table made in that second scanned the folder again.)
  const int64_t stamp = FolderStampNs(resolved);
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const int64_t tick = stamp % 1000000000 == 0 ? 2000000000 : 50000000;
  const bool settled = now - stamp > tick;
  if (keep && (settled || scope != 0)) {
    std::lock_guard<std::mutex> guard(mutex);
    if (known.size() >= 256) known.clear();
    known[std::string(fileName)] = {resolved, stamp, settled, scope};
  }
  return resolved;
}

}  // namespace

IniFile::IniFile(std::string_view fileName, FolderOnWrite folder, Reads reads)
    : CustomIniFile(ResolveIniName(fileName)), FFolder(folder), FReads(reads) {}

bool IniFile::LookAtFile() noexcept {
  if (FReads == Reads::Fresh) return true;
  const bool first = !FLooked;
  FLooked = true;
  return first;
}

std::string IniFile::ReadString(std::string_view section, std::string_view ident,
                                std::string_view def) {
  std::string value = ReadFile(FileName(), LookAtFile(), [&](const IniDoc& doc) {
    const IniLine* line = doc.FindKey(section, ident);
    return line && line->HasValue ? line->Value : std::string(def);
  });
  CutToUtf16Units(value, kMaxValueUnits);
  return value;
}

void IniFile::WriteString(std::string_view section, std::string_view ident,
                          std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(value))
    throw EIniFileException("Unable to write to " + FileName());
  const auto holds = [&](const IniDoc& doc) {
    const IniLine* line = doc.FindKey(section, ident);
    return line && line->HasValue && line->Value == value;
  };
  if (FReads == Reads::Once && ReadFile(FileName(), LookAtFile(), holds)) return;
  ChangeFile(FileName(), FFolder == FolderOnWrite::Made,
             [section = std::string(section), ident = std::string(ident), value = std::string(value)](IniDoc& doc) {
               const IniLine* line = doc.FindKey(section, ident);
               if (line && line->HasValue && line->Value == value) return false;
               doc.SetValue(section, ident, value);
               return true;
             });
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
  return TryStrToInt(ReadString(section, ident, "")).value_or(def);
}

void IniFile::ReadSection(std::string_view section, std::vector<std::string>& names) {
  names = ReadFile(FileName(), LookAtFile(), [&](const IniDoc& doc) {
    std::vector<std::string> found;
    if (const SectionInfo* info = doc.Find(section))
      for (size_t line : info->KeyLines) found.push_back(doc.Lines[line].Name);
    return found;
  });
}

void IniFile::ReadSections(std::vector<std::string>& names) {
  names = ReadFile(FileName(), LookAtFile(), [&](const IniDoc& doc) {
    std::vector<std::string> found;
    for (const SectionInfo& info : doc.Sections) found.push_back(info.Name);
    return found;
  });
}

void IniFile::ReadSectionValues(std::string_view section, std::vector<std::string>& lines) {
  lines = ReadFile(FileName(), LookAtFile(), [&](const IniDoc& doc) {
    std::vector<std::string> found;
    if (const SectionInfo* info = doc.Find(section))
      for (size_t index : info->KeyLines) {
        const IniLine& line = doc.Lines[index];
        found.push_back(line.Name + "=" + line.Value);
      }
    return found;
  });
}

void IniFile::EraseSection(std::string_view section) {
  ChangeFile(FileName(), FFolder == FolderOnWrite::Made,
             [section = std::string(section)](IniDoc& doc) { return doc.EraseSection(section); });
}

void IniFile::DeleteKey(std::string_view section, std::string_view ident) {
  ChangeFile(FileName(), FFolder == FolderOnWrite::Made, [section = std::string(section), ident = std::string(ident)](
                                                           IniDoc& doc) { return doc.DeleteKey(section, ident); });
}

bool IniFile::SectionExists(std::string_view section) {
  return ReadFile(FileName(), LookAtFile(), [&](const IniDoc& doc) { return doc.Find(section) != nullptr; });
}

bool IniFile::ValueExists(std::string_view section, std::string_view ident) {
  return ReadFile(FileName(), LookAtFile(),
                  [&](const IniDoc& doc) { return doc.FindKey(section, ident) != nullptr; });
}

}  // namespace platform
