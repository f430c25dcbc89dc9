#include "PrintMan/reports/DesignReport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <unordered_set>

#include "PrintMan/reports/UserDefReport.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"
#include "platform/process/Bindings.h"
#include "platform/process/ProcessRelease.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"

using platform::LowerCaseAscii;
using platform::SameTextAscii;
using platform::UpperCaseAscii;

namespace {

constexpr const char* kDefaultAlias = "CSBX=清单计价,JJBX=定额计价,0=定额计价,1=清单计价";
constexpr const char* kDefaultFolderKey = "清单计价";
constexpr const char* kDefaultReportOrder = "<投,控><封,扉>";
// Folder trees deeper than this are not walked further (a link loop cannot recurse forever).
constexpr int32_t kMaxFolderLevel = 64;

// -- Natural keys -------------------------------------------------------------------------------

int NumeralDigit(char16_t c) {
  static constexpr std::u16string_view kPlain = u"零一二三四五六七八九";
  static constexpr std::u16string_view kFormal = u"零壹贰叁肆伍陆柒捌玖";
  if (size_t i = kPlain.find(c); i != std::u16string_view::npos) return static_cast<int>(i);
  if (size_t i = kFormal.find(c); i != std::u16string_view::npos) return static_cast<int>(i);
  return -1;
}

int64_t NumeralMultiplier(char16_t c) {
  switch (c) {
    case u'十': case u'拾': return 10;
    case u'百': case u'佰': return 100;
    case u'千': case u'仟': return 1000;
    case u'万': return 10000;
    default: return 0;
  }
}

// A number of `width` digits: zeros on the left. A number of more digits keeps them all behind
// a mark that sorts after every digit and grows with the digit count, so 10000 follows 9999.
void AppendNumber(std::u16string& out, int64_t value, int width) {
  const std::string digits = std::to_string(value);
  const int count = static_cast<int>(digits.size());
  if (count > width) out += static_cast<char16_t>(u':' + (count - width - 1));
  for (int i = count; i < width; ++i) out += u'0';
  for (char d : digits) out += static_cast<char16_t>(d);
}

// The value of an all-digit text that fits a signed 32-bit number.
bool WholeNumber(std::u16string_view run, int64_t& value) {
  if (run.empty()) return false;
  value = 0;
  for (char16_t c : run) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
    if (value > INT32_MAX) return false;
  }
  return true;
}

void AppendRun(std::u16string& out, std::u16string_view run, int width) {
  int64_t value = 0;
  if (WholeNumber(run, value)) return AppendNumber(out, value, width);
  size_t dot = run.find(u'.');
  if (dot != std::u16string_view::npos && WholeNumber(run.substr(0, dot), value)) {
    AppendNumber(out, value, width);
    out += run.substr(dot);
    return;
  }
  out += run;
}

std::u16string Utf16(std::string_view text) { return platform::Utf8ToUtf16(text); }

// -- Paths and stamps ---------------------------------------------------------------------------

// A folder as a local path ending with "/".
std::string FolderPath(std::string_view path) { return IncludeBackslash(platform::ToLocalPath(path)); }

// The name without its extension and with trailing blanks removed.
std::string ReportNameOf(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  std::string_view base = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return std::string(base);
}

// The file stamp: the name in upper case, then, for an existing file (`st` its status, none
// when there is no such file), its size and its local modification time.
std::string FileStamp(const std::string& fileName, const struct stat* st) {
  std::string stamp = UpperCaseAscii(fileName);
  if (!st) return stamp;
  stamp += std::to_string(static_cast<int64_t>(st->st_size));
  struct tm local{};
  time_t seconds = st->st_mtim.tv_sec;
  localtime_r(&seconds, &local);
  platform::DateParts parts;
  parts.year = local.tm_year + 1900;
  parts.month = local.tm_mon + 1;
  parts.day = local.tm_mday;
  parts.hour = local.tm_hour;
  parts.minute = local.tm_min;
  parts.second = std::min(local.tm_sec, 59);
  stamp += platform::DateTimeToStr(platform::EncodeDateTime(parts));
  return stamp;
}

std::string KeyOfStamp(const std::string& stamp) { return LowerCaseAscii(StrToMD5Hex(stamp)); }

int32_t TableTypeOf(bool hzTable, bool subHzTable) {
  if (hzTable) return kPrintTblSummary;
  if (subHzTable) return kPrintTblSubSummary;
  return kPrintTblOrdinary;
}

// One entry of a folder, as the file system yields it; a template file with its status.
struct TDirEntry {
  std::string Name;
  bool IsFolder = false;  // a folder that is not hidden (and no link)
  bool HasStat = false;
  struct stat Stat{};
};

// The entries of a folder; template files are asked for their status relative to the folder,
// which spares the path lookup of every file.
std::vector<TDirEntry> ReadFolder(const std::string& path) {
  std::vector<TDirEntry> entries;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return entries;
  const int fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    TDirEntry entry;
    entry.Name = name;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st{};
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    entry.IsFolder = type == DT_DIR && name.front() != '.';
    if (!entry.IsFolder && TemplateTypeOfFile(name) != rptNone)
      entry.HasStat = ::fstatat(fd, e->d_name, &entry.Stat, 0) == 0;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

bool FolderExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// -- Natural key --------------------------------------------------------------------------------

std::u16string GetNaturalKey(std::u16string_view source, int width) {
  std::u16string text;
  text.reserve(source.size() + 8);
  for (char16_t c : source) {
    if (c == u' ') continue;
    if (c == u'单') text += u"<一>";
    else if (c == u'双' || c == u'两') text += u"<二>";
    else text += c;
  }

  std::u16string key;
  key.reserve(text.size() + 8);
  bool numeralOpen = false;
  int64_t total = 0, pending = 0;
  size_t runStart = std::u16string::npos;
  auto closeRun = [&](size_t end) {
    if (runStart == std::u16string::npos) return;
    AppendRun(key, std::u16string_view(text).substr(runStart, end - runStart), width);
    runStart = std::u16string::npos;
  };
  auto closeNumeral = [&] {
    if (!numeralOpen) return;
    AppendNumber(key, std::min<int64_t>(total + pending, INT32_MAX), width);
    numeralOpen = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const int digit = NumeralDigit(c);
    const int64_t multiplier = digit < 0 ? NumeralMultiplier(c) : 0;
    if (digit >= 0 || multiplier > 0) {
      closeRun(i);
      if (!numeralOpen) {
        numeralOpen = true;
        total = pending = 0;
      }
      if (digit >= 0) {
        pending = digit;
      } else {
        total = std::min<int64_t>(total + (pending == 0 ? 1 : pending) * multiplier, INT32_MAX);
        pending = 0;
      }
      continue;
    }
    if (numeralOpen) {
      closeNumeral();
      key += c;
      continue;
    }
    if ((c >= u'0' && c <= u'9') || c == u'.') {
      if (runStart == std::u16string::npos) runStart = i;
      continue;
    }
    closeRun(i);
    key += c;
  }
  closeNumeral();
  closeRun(text.size());
  return key;
}

// -- TTableRecCompare ---------------------------------------------------------------------------

TTableRecCompare::TTableRecCompare() : FKeys(SysIni().ReadString("System", "ReportOrder", kDefaultReportOrder)) {}

const std::u16string& TTableRecCompare::NameKeyOf(const TPrintTreeTblRec& rec, std::u16string& scratch) {
  if (const auto* cached = ObjectAs<TCacheRec>(&rec)) {
    if (cached->FNameKey.empty() || cached->FNameKeyOf != rec.ReportName) {
      cached->FNameKey = GetNaturalKey(Utf16(rec.ReportName));
      cached->FNameKeyOf = rec.ReportName;
    }
    return cached->FNameKey;
  }
  scratch = GetNaturalKey(Utf16(rec.ReportName));
  return scratch;
}

// The key text is the list position in four digits (none for an unlisted entry), then, for all
// but separators, U+0008 and the name; its natural key is the position's number followed by
// U+0008 and the natural key of the name, since U+0008 ends the number.
std::u16string TTableRecCompare::KeyOf(const TPrintTreeTblRec& rec) {
  std::u16string key;
  if (rec.OrderKey >= 0) AppendNumber(key, rec.OrderKey, 4);
  if (rec.ReportDataType() != rptSplit) {
    std::u16string scratch;
    key += u'\b';
    key += NameKeyOf(rec, scratch);
  }
  return key;
}

int TTableRecCompare::Compare(const TPrintTreeTblRec* Left, const TPrintTreeTblRec* Right) const {
  return KeyOf(*Left).compare(KeyOf(*Right));
}

// -- TDesignReport ------------------------------------------------------------------------------

TDesignReport::TDesignReport() : TDesignReport(SysDir().Tmp() + kReportCacheFile) { SaveCacheAtProcessRelease(); }

TDesignReport::TDesignReport(std::string cacheFile) : FCacheFile(std::move(cacheFile)) { LoadCache(); }

TDesignReport::~TDesignReport() {
  if (FCacheWritten) return;
  try {
    SaveCache();
  } catch (...) {
    // A cache that cannot be written is rebuilt at the next run.
  }
}

void TDesignReport::SaveCacheAtProcessRelease() {
  if (FReleaseToken) return;
  FReleaseToken = std::make_shared<int>(0);
  platform::AtProcessRelease([this, token = std::weak_ptr<int>(FReleaseToken)] {
    if (!token.lock()) return;  // the catalogue is gone and wrote its cache then
    FCacheWritten = true;
    try {
      SaveCache();
    } catch (...) {
      // A cache that cannot be written is rebuilt at the next run.
    }
  });
}

void TDesignReport::LoadCache() {
  FCacheRpts.clear();
  try {
    struct stat st{};
    if (::stat(FCacheFile.c_str(), &st) != 0) return;
    TNorDataList list;
    list.SetNewRecordClass<TCacheRec>();
    list.LoadFromFile(FCacheFile);
    FCacheRpts.reserve(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i) {
      auto* rec = list.ItemAs<TCacheRec>(i);
      if (!rec || FCacheRpts.contains(rec->FIds)) continue;
      auto copy = std::make_unique<TCacheRec>();
      copy->AssignFrom(rec);
      FCacheRpts.emplace(copy->FIds, std::move(copy));
    }
  } catch (...) {
    FCacheRpts.clear();
  }
}

// Entries of templates that vanished or changed are left out, so the file does not grow with
// every edit; listed entries are kept when a listing met them in this run. An entry met in this
// run is current (its key was made from the file as it is), so only the others are looked at;
// when nothing was added or left out, the file stays as it is.
void TDesignReport::SaveCache() const {
  std::vector<const TCacheRec*> kept;
  kept.reserve(FCacheRpts.size());
  bool changed = FCacheChanged;
  for (const auto& [key, rec] : FCacheRpts) {
    const bool keep = rec->FMet || (!rec->FileName.empty() && CacheKeyOf(rec->FileNameEx()) == key);
    if (keep) kept.push_back(rec.get());
    else changed = true;
  }
  if (!changed) return;
  TNorDataList list;
  list.SetNewRecordClass<TCacheRec>();
  for (const TCacheRec* rec : kept) {
    auto copy = std::make_unique<TCacheRec>();
    copy->AssignFrom(rec);
    list.AddItem(std::move(copy));
  }
  list.SaveToFile(FCacheFile);
}

std::string TDesignReport::CacheKeyOf(const std::string& FileName) {
  struct stat st{};
  const bool exists = ::stat(platform::ToLocalPath(FileName).c_str(), &st) == 0;
  return KeyOfStamp(FileStamp(FileName, exists ? &st : nullptr));
}

void TDesignReport::Append(TCacheRec* rec, int32_t OwnerType, int32_t Level) {
  rec->deep = Level - 1;
  rec->GroupType = OwnerType;
  rec->FMet = true;
  FRptList.push_back(rec);
}

const std::vector<TPrintTreeTblRec*>& TDesignReport::GetDsgReports(const std::string& RptPath, int32_t OwnerType) {
  FRptList.clear();
  FUnreadableLists.clear();
  FMaxDeep = 0;
  FRootDir = FolderPath(RptPath);
  if (!FolderExists(FRootDir)) {
    TLogUtils::Error("OwnerType=" + std::to_string(OwnerType), "ReportsPath", RptPath);
    return FRptList;
  }
  ScanDir(FRootDir, OwnerType, 1);
  SortRpts();
  return FRptList;
}

TCacheRec* TDesignReport::AppendFolder(const std::string& path, const std::string& name, int32_t OwnerType,
                                       int32_t Level) {
  auto& slot = FPathList[UpperCaseAscii(path.substr(0, path.size() - 1))];
  if (!slot) {
    slot = std::make_unique<TCacheRec>();
    slot->ReportName = name;
    slot->RootDir = path;
    slot->Enabled = true;
  }
  // The same folder may sit at another level below another root.
  slot->IsGroup = Level == 1;
  Append(slot.get(), OwnerType, Level);
  return slot.get();
}

TCacheRec* TDesignReport::AppendTemplate(const std::string& fileName, const struct stat* st, int32_t OwnerType,
                                         int32_t Level) {
  std::string key = KeyOfStamp(FileStamp(fileName, st));
  auto& slot = FCacheRpts[key];
  if (!slot) {
    FCacheChanged = true;
    // A template that cannot be read gives the entry of the empty template.
    printman::TUserDefReportBase report(nullptr);
    report.LoadFromAloneFile(fileName);
    ++FTemplateLoads;
    slot = std::make_unique<TCacheRec>();
    const size_t slash = fileName.rfind('/');
    slot->ReportName = ReportNameOf(std::string_view(fileName).substr(slash + 1));
    slot->FileName = fileName.substr(FRootDir.size());
    slot->RootDir = FRootDir;
    slot->RefTable = report.XgTable;
    slot->PrintDef = report.PrintDef;
    slot->PrintTblType = TableTypeOf(report.HzTable, report.SubHzTable);
    slot->FIds = std::move(key);
  }
  Append(slot.get(), OwnerType, Level);
  return slot.get();
}

namespace {

// Reads a folder list strictly: a file that cannot be read, does not parse or is no list raises
// with the reason.
void LoadReportList(TReportItems& items, const std::string& file) {
  TMemoryStream memory;
  memory.LoadFromFile(file);
  ReadReportList(items, memory.View());
}

}  // namespace

std::vector<TDamagedCopy> TDesignReport::DamagedCopies() {
  std::error_code ec;
  std::erase_if(FDamaged, [&](const TDamagedCopy& c) { return !std::filesystem::exists(c.File, ec); });
  return FDamaged;
}

void TDesignReport::ScanDir(const std::string& Path, int32_t OwnerType, int32_t Level) {
  TReportItems items;
  // A shipped folder's order as the user changed it, else as shipped. A damaged user's copy
  // gives the shipped order and is noted (DamagedCopies); a shipped list that cannot be read
  // leaves the folder in the order of its templates' names and is kept for whoever tells it
  // (UnreadableReportLists).
  const auto found = platform::FindFileNoCase(Path, kPrintReportsDefFile);
  const std::string shipped = found ? found->string() : IncludeBackslash(Path) + kPrintReportsDefFile;
  const std::string inUse = ReportFileInUse(shipped);
  auto read = [](TReportItems& into, const std::string& file) -> std::string {
    try {
      std::error_code ec;
      if (std::filesystem::is_regular_file(file, ec)) LoadReportList(into, file);
      return {};
    } catch (const std::exception& e) {
      into.ClearItems();
      return FailureReason(e);
    }
  };
  std::string why = read(items, inUse);
  bool shippedRead = inUse == shipped;  // `items` holds the shipped list
  if (inUse != shipped) {
    // The program never saves an empty order: a copy that lists nothing lost its content.
    if (why.empty() && items.Count() == 0) why = EReadError().what();
    std::erase_if(FDamaged, [&](const TDamagedCopy& c) { return c.File == inUse; });
    if (!why.empty()) {
      FDamaged.push_back({inUse, shipped, why});
      TLogUtils::Warn("", "报表目录", "用户副本不能读取: " + inUse + "（" + why + "）");
      why = read(items, shipped);
      shippedRead = true;
    }
  }
  if (!why.empty()) FUnreadableLists.push_back({shipped, std::string(), why});
  // The first list position of every caption (ASCII letters compared without case).
  std::unordered_map<std::string, int32_t> positions;
  for (int32_t i = 0; i < items.Count(); ++i) positions.emplace(UpperCaseAscii(items.Item(i)->Caption), i);
  auto orderKeyOf = [&](const std::string& name) {
    auto it = positions.find(UpperCaseAscii(name));
    return it == positions.end() ? -1 : it->second;
  };

  FMaxDeep = std::max(FMaxDeep, Level);
  std::unordered_set<std::string> present;  // the folder's entries, ASCII letters in upper case
  for (const TDirEntry& entry : ReadFolder(Path)) {
    present.insert(UpperCaseAscii(entry.Name));
    if (entry.IsFolder) {
      const std::string folder = Path + entry.Name + "/";
      TCacheRec* rec = AppendFolder(folder, entry.Name, OwnerType, Level);
      rec->OrderKey = orderKeyOf(rec->ReportName);
      if (Level < kMaxFolderLevel) ScanDir(folder, OwnerType, Level + 1);
      continue;
    }
    if (TemplateTypeOfFile(entry.Name) == rptNone) continue;
    TCacheRec* rec = AppendTemplate(Path + entry.Name, entry.HasStat ? &entry.Stat : nullptr, OwnerType, Level);
    rec->OrderKey = orderKeyOf(rec->ReportName);
  }

  // A report the shipped list names whose template the installation lacks is told as a damaged
  // installation file is. The shipped list counts, not the user's order: a copy saved before
  // an installation dropped a report still names it.
  if (OwnerType == kOwnerSystem) {
    TReportItems shippedItems;
    if (!shippedRead) read(shippedItems, shipped);
    const TReportItems& listed = shippedRead ? items : shippedItems;
    for (int32_t i = 0; i < listed.Count(); ++i)
      if (const TReportItem& item = *listed.Item(i); item.PrintDef.empty() && !item.ReportFile.empty() &&
                                                     !present.contains(UpperCaseAscii(item.ReportFile)))
        FUnreadableLists.push_back({Path + item.ReportFile, std::string(), kMissingFile});
  }

  // Function reports and separators at their list positions. Items with the same caption and
  // definition get entries of their own.
  std::unordered_set<std::string> keysMet;
  for (int32_t i = 0; i < items.Count(); ++i) {
    const TReportItem& item = *items.Item(i);
    if (item.PrintDef.empty() && item.Caption != kSplitCaption) continue;
    std::string keyText = Path + item.Caption + item.PrintDef;
    if (!keysMet.insert(keyText).second) keyText += "#" + std::to_string(i);
    std::string key = CacheKeyOf(keyText);
    auto& slot = FCacheRpts[key];
    if (!slot) {
      FCacheChanged = true;
      slot = std::make_unique<TCacheRec>();
      slot->ReportName = item.Caption;
      slot->RefTable = item.XgTable;
      slot->PrintDef = item.PrintDef;
      slot->PrintTblType = TableTypeOf(item.HzTable, item.SubHzTable);
      slot->FIds = std::move(key);
    }
    Append(slot.get(), OwnerType, Level);
    slot->OrderKey = i;
  }
}

// Level by level, the entries of each level between two shallower entries form a run; each
// entry of the run heads a block with its deeper followers, and the blocks are put in the
// order of their heads. Level 0 is one run across the whole list.
void TDesignReport::SortRpts() {
  struct TBlock {
    size_t Begin, End;
    std::u16string Key;
  };
  std::vector<TBlock> blocks;
  std::vector<TPrintTreeTblRec*> sorted;
  const size_t n = FRptList.size();
  for (int32_t level = 0; level <= FMaxDeep; ++level) {
    size_t i = 0;
    while (i < n) {
      if (FRptList[i]->deep != level) {
        ++i;
        continue;
      }
      // A run starts here and ends at a shallower entry or at the end.
      blocks.clear();
      const size_t runBegin = i;
      while (i < n && FRptList[i]->deep >= level) {
        size_t end = i + 1;
        while (end < n && FRptList[end]->deep > level) ++end;
        blocks.push_back({i, end, TTableRecCompare::KeyOf(*FRptList[i])});
        i = end;
      }
      if (blocks.size() < 2) continue;
      std::stable_sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.Key < b.Key; });
      sorted.clear();
      for (const TBlock& b : blocks)
        sorted.insert(sorted.end(), FRptList.begin() + static_cast<ptrdiff_t>(b.Begin),
                      FRptList.begin() + static_cast<ptrdiff_t>(b.End));
      std::copy(sorted.begin(), sorted.end(), FRptList.begin() + static_cast<ptrdiff_t>(runBegin));
    }
  }
}

// A template of the class registered under the template type (the designer's editable class
// once the report module is registered), else of the print path's class.
static std::unique_ptr<printman::TUserDefReportBase> NewTemplate() {
  std::unique_ptr<TDataPageBase> page = GlobalObjManager().CreateTable(printman::TUserDefReportBase::kTableType, nullptr);
  if (auto* report = ObjectAs<printman::TUserDefReportBase>(page.get())) {
    page.release();
    return std::unique_ptr<printman::TUserDefReportBase>(report);
  }
  return std::make_unique<printman::TUserDefReportBase>(nullptr);
}

std::unique_ptr<printman::TUserDefReportBase> TDesignReport::GetDsgReport(const std::string& FileName) {
  return GetDsgReportFrom(FileName, ReportFileInUse(FileName));
}

std::unique_ptr<printman::TUserDefReportBase> TDesignReport::GetDsgReportFrom(const std::string& FileName,
                                                                              const std::string& ReadFrom) {
  try {
    std::unique_ptr<printman::TUserDefReportBase> report = NewTemplate();
    // A user's copy keeps the shipped template's name.
    report->LoadFromAloneFile(ReadFrom);
    report->FileName = FileName;
    return report;
  } catch (const std::exception&) {
    MessageBoxService()->MessageBox("报表错误：\"" + FileName + "”", kCaptionTip, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtInformation);
    return nullptr;
  }
}

TPrintTreeTblRec* TDesignReport::GetDsgReportEx(const std::string& FileName) {
  auto it = FCacheRpts.find(CacheKeyOf(FileName));
  return it == FCacheRpts.end() ? nullptr : it->second.get();
}

std::string TDesignReport::GetRootPath(int32_t OwnerType, TDoc* Doc) {
  std::vector<std::string> aliases;
  SplitStrToList(aliases, TrimStr(RegSysIni().ReadString("System", "DocVerAlias", kDefaultAlias)) + ",", ',');

  std::string base;
  if (OwnerType == kOwnerSystem) {
    base = ReportFolder();
  } else {
    base = platform::ToLocalPath(Bindings().Get<BReportCfgFolder>()(OwnerType));
  }
  std::string path = ExpandDirName(base);

  std::string key;
  if (Doc) {
    key = Doc->GetAttrib("CostType");
    if (key.empty()) key = Doc->GetAttrib("DocVer");
  }
  if (key.empty()) {
    path += kDefaultFolderKey;
  } else {
    for (const std::string& line : aliases) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos && SameTextAscii(std::string_view(line).substr(0, eq), key)) {
        path += platform::ToLocalPath(line.substr(eq + 1));
        break;
      }
    }
  }
  return ExpandDirName(path);
}
