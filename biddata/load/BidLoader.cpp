#include "biddata/load/BidLoader.h"
#include "biddata/load/BidLoader_p.h"

#include <charconv>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <numeric>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/core/records/RowArena.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "doc/model/SjDoc.h"
#include "biddata/load/BidFuncs.h"
#include "biddata/load/DocUnmounter.h"
#include "biddata/load/LoadRelief.h"
#include "biddata/load/ReadAhead.h"
#include "macro/lang/Express.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsLook.h"
#include "platform/process/MemoryPolicy.h"
#include "platform/process/Processors.h"
#include "platform/text/NumberText.h"
#include "platform/ScopeExit.h"
#include "platform/process/ProcessReads.h"
#include "platform/files/ZipArchive.h"

namespace {

using platform::XmlNode;

constexpr std::string_view kTotalNode = "建设项目";
constexpr std::string_view kSingleNode = "单项工程";
constexpr std::string_view kUnitNode = "单位工程";
constexpr const char* kCaptionsName = "XMLFileInfor.ini";
constexpr const char* kRelateDocGuid = "RELATEDOCGUID";
// How deep per-document files may lead to further per-document files (a file naming itself
// would otherwise load for ever).
constexpr int kMaxDocFileNesting = 4;
// How deep the dictionary may nest.
constexpr int kMaxDictionaryDepth = 64;
// The memory limit of the relief steps, in MB (0 reads the setting).
constexpr int32_t kReliefLimitMB = 1000;

// The load was cancelled.
struct TLoadCancelled {};

// An entry of the archive could not be read: the load fails as an archive that cannot be
// unpacked does.
struct TUnpackFailed {
  std::string Reason;
};

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A whole file, read at once into a buffer that is not cleared first.
struct TFileBytes {
  std::unique_ptr<char[]> Data;
  size_t Size = 0;
  std::string_view View() const { return {Data.get(), Size}; }
};

TFileBytes ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) throw Exception("不能读取文件 " + path);
  TFileBytes bytes;
  bytes.Size = static_cast<size_t>(f.tellg());
  bytes.Data.reset(new char[bytes.Size + 1]);
  f.seekg(0);
  if (!f.read(bytes.Data.get(), static_cast<std::streamsize>(bytes.Size))) throw Exception("不能读取文件 " + path);
  return bytes;
}

std::string FolderOf(const std::string& path) {
  std::string p = platform::ToLocalPath(path);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string WithSlash(std::string folder) {
  folder = platform::ToLocalPath(folder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A plain decimal number ("-12.5"): read at once; everything else goes to the formula engine.
bool PlainNumber(std::string_view text, double& value) {
  size_t i = (text.size() > 1 && text[0] == '-') ? 1 : 0;
  bool digits = false, dot = false;
  for (size_t j = i; j < text.size(); ++j) {
    char c = text[j];
    if (c >= '0' && c <= '9') digits = true;
    else if (c == '.' && !dot) dot = true;
    else return false;
  }
  if (!digits || text.size() > 64) return false;
  // from_chars reads the point whatever the locale (the program's Qt sets the user's).
  std::from_chars(text.data(), text.data() + text.size(), value);
  return true;
}

// The loader runs on the load thread, so its formulas go through an evaluator of that thread
// and never through the program's shared one, which belongs to the GUI thread.
double FormulaValue(std::string_view text) {
  double value = 0;
  if (PlainNumber(text, value)) return value;
  thread_local TExpress evaluator;
  try {
    Variant result;
    if (!evaluator.Cal(TExprTokens(JoinLinesStripBrackets(text)), result)) return 0;
    return result.AsDouble();
  } catch (const std::exception&) {
    return 0;
  }
}

// A number (non-zero true) or "True"/"False" in any case; nullopt for anything else.
std::optional<bool> BoolOf(std::string_view text) {
  if (auto n = platform::TryStrToInt64(text)) return *n != 0;
  double d = 0;
  if (PlainNumber(text, d)) return d != 0;
  if (platform::SameTextAscii(text, "true")) return true;
  if (platform::SameTextAscii(text, "false")) return false;
  return std::nullopt;
}

// Sets a property by its kind; false when the text does not fit a Boolean.
bool SetByKind(IBidLoadRow& row, const TBidProp& prop, std::string_view text) {
  switch (prop.Kind) {
    case TBidPropKind::String: row.SetStrProp(prop, text); return true;
    case TBidPropKind::Integer: row.SetIntProp(prop, platform::TryStrToInt(text).value_or(0)); return true;
    case TBidPropKind::Double: row.SetFloatProp(prop, FormulaValue(text)); return true;
    case TBidPropKind::Boolean:
      if (auto b = BoolOf(text)) {
        row.SetBoolProp(prop, *b);
        return true;
      }
      return false;
    default: return true;
  }
}

// SetRecProp: the property looked up every time; nothing when there is none.
void SetRecProp(IBidLoadRow& row, std::string_view name, std::string_view text) {
  if (TBidProp prop = row.FindProp(name)) SetByKind(row, prop, text);
}

std::string PropText(const IBidLoadRow& row, std::string_view name) {
  TBidProp prop = row.FindProp(name);
  return prop ? row.GetPropText(prop) : std::string();
}

// The documents memory relief unloads, in order: every document but Keep, Keep2 and Keep's
// related-from document, each preceded by the document related to it (none when that is
// Keep2). The candidates are the same documents in groups (a document with its related one),
// without the limit's check.
std::vector<std::vector<TDoc*>> ReliefCandidates(TAllDoc& DocSet, TDoc* Keep, TDoc* Keep2) {
  // The document related to each: the last one whose RELATEDOCGUID names it, found for all at once.
  std::unordered_map<std::string, TDoc*> relatedTo;
  for (int32_t i = 0; i < DocSet.Count(); ++i)
    if (TDoc* d = DocSet.DocByIndex(i))
      if (std::string guid = d->GetAttrib(kRelateDocGuid); !guid.empty()) relatedTo[std::move(guid)] = d;
  const std::string keepRelated = Keep ? Keep->GetAttrib(kRelateDocGuid) : std::string();
  std::vector<std::vector<TDoc*>> groups;
  for (int32_t i = 0; i < DocSet.Count(); ++i) {
    TDoc* d = DocSet.DocByIndex(i);
    if (!d) continue;
    if (Keep && (d == Keep || (Keep2 && d == Keep2))) continue;
    const std::string& id = d->UniqIDStr();
    if (Keep && keepRelated == id) continue;
    const auto found = id.empty() ? relatedTo.end() : relatedTo.find(id);
    TDoc* related = found == relatedTo.end() ? nullptr : found->second;
    if (Keep2 && related == Keep2) continue;
    if (related) groups.push_back({related, d});
    else groups.push_back({d});
  }
  return groups;
}

std::vector<TDoc*> OtherDocsToUnMount(TAllDoc& DocSet, TDoc* Keep, TDoc* Keep2) {
  if (!IsMemoryOverLimit(kReliefLimitMB)) return {};
  std::vector<TDoc*> docs;
  for (const std::vector<TDoc*>& group : ReliefCandidates(DocSet, Keep, Keep2)) docs.insert(docs.end(), group.begin(), group.end());
  return docs;
}

// What makes a captions file no INI text: a NUL byte, a section line without its closing
// bracket, a key line before the first section, or a line that is neither a section, a key
// with "=", a comment nor blank (`why` says which). False for a well-formed (or empty) text.
bool IniTextFault(std::string_view text, std::string& why) {
  if (text.find('\0') != std::string_view::npos) {
    why = "binary data";
    return true;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool inSection = false;
  size_t lineNo = 0;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        why = "line " + std::to_string(lineNo) + ": a section without \"]\"";
        return true;
      }
      inSection = true;
    } else if (line.find('=') == std::string_view::npos || !inSection) {
      why = "line " + std::to_string(lineNo) + (inSection ? ": no \"=\"" : ": a key before any section");
      return true;
    }
  }
  return false;
}

// The value of the first of an element's attributes named `name` (empty when there is none),
// as AttributeValue answers it. A text line has a handful of attributes: looking through them
// costs less than the name index AttributeValue builds for every element it is asked about.
std::string_view FirstAttributeValue(std::span<const platform::XmlAttributeText> attributes, const std::string& name) {
  for (const platform::XmlAttributeText& a : attributes)
    if (platform::HasName(a, name)) return a.Value;
  return {};
}

// An "ATTRIBUTES" child of a dictionary entry, found by its upper-cased name.
bool IsAttributesName(std::string_view name) { return platform::UpperCaseAscii(name) == "ATTRIBUTES"; }

}  // namespace

// -- Codes --------------------------------------------------------------------------------------

uint8_t NodeTypeOf(std::string_view text) {
  static constexpr std::pair<std::string_view, uint8_t> kTypes[] = {
      {"DOC", kNodeDoc},       {"TABLE", kNodeTable},   {"TABLEMX", kNodeTableMx},
      {"XMXX", kNodeXmxx},     {"BZSM", kNodeBzsm},     {"ATTRIBUTES", kNodeAttributes},
      {"XMTZMX", kNodeXmtzMx}, {"GZNRMX", kNodeGznrMx}, {"CHILDMX", kNodeChildMx}};
  std::string upper = platform::UpperCaseAscii(text);
  for (const auto& [name, code] : kTypes)
    if (upper == name) return code;
  return kNodeNone;
}

int32_t MxTypeOf(std::string_view text) {
  std::string upper = platform::UpperCaseAscii(text);
  if (upper == "QDFB") return kMxQdfb;
  if (upper == "QDXM") return kMxQdxm;
  if (upper == "DEZM") return kMxDezm;
  if (upper == "DECL") return kMxDecl;
  return kMxNone;
}

// -- Dictionary records -------------------------------------------------------------------------

void TAttributesRec::Clear() {
  TFieldRecord::Clear();
  FLookups.clear();
}

// The lookup is made once per (pair, row class): a pair applied to rows of different classes
// finds each class's own property.
TBidProp TAttributesRec::Rp(const IBidLoadRow& row, const void* cls, bool* looked) {
  if (looked) *looked = false;
  for (const auto& [c, prop] : FLookups)
    if (c == cls) return prop;
  TBidProp prop = row.FindProp(AttrValue);
  FLookups.emplace_back(cls, prop);
  if (looked) *looked = true;
  return prop;
}

TAttributes::TAttributes() { SetNewRecordClass<TAttributesRec>(); }
std::string TAttributes::GetKey(const TDataPacket* packet) const {
  const auto* r = ObjectAs<TAttributesRec>(packet);
  return r ? r->AttrName : std::string();
}

TCurSetObjList::TCurSetObjList() { SetNewRecordClass<TNodeSetRec>(); }
std::string TCurSetObjList::GetKey(const TDataPacket* packet) const {
  const auto* r = ObjectAs<TNodeSetRec>(packet);
  return r ? r->NodeName : std::string();
}
TNodeSetRec* TCurSetObjList::FindNode(std::string_view name) const {
  return static_cast<TNodeSetRec*>(Find(name));
}

void TNodeSetRec::SaveToStream(TStream& stream) const {
  TDataPacket::SaveToStream(stream);
  StreamWriteStr(stream, NodeName);
  StreamWriteInt(stream, NodeType);
  StreamWriteStr(stream, TableName);
  StreamWriteStr(stream, MbName);
  StreamWriteStr(stream, NameAttr);
  StreamWriteInt(stream, MxType);
  StreamWriteStr(stream, ProName);
  ATTRIBUTES.SaveToStream(stream);
  StreamWriteStr(stream, NoTotal);
  StreamWriteStr(stream, DateAttr);
}

void TNodeSetRec::LoadFromStream(TStream& stream) {
  TNodeSetRec fresh;
  fresh.TDataPacket::LoadFromStream(stream);
  int32_t type = 0;
  StreamReadStr(stream, fresh.NodeName);
  StreamReadInt(stream, type);
  StreamReadStr(stream, fresh.TableName);
  StreamReadStr(stream, fresh.MbName);
  StreamReadStr(stream, fresh.NameAttr);
  StreamReadInt(stream, fresh.MxType);
  StreamReadStr(stream, fresh.ProName);
  fresh.ATTRIBUTES.LoadFromStream(stream);
  StreamReadStr(stream, fresh.NoTotal);
  StreamReadStr(stream, fresh.DateAttr);
  fresh.NodeType = static_cast<uint8_t>(type);
  AssignFrom(&fresh);
  SetNode = {};
  ChildNodes.clear();
}

void TNodeSetRec::Clear() {
  TFieldRecord::Clear();
  SetNode = {};
  ChildNodes.clear();
  FPairIndex.clear();
  FSeenAt.clear();
}

void TNodeSetRec::AssignFrom(const TDataPacket* source) {
  TFieldRecord::AssignFrom(source);
  FPairIndex.clear();
  FSeenAt.clear();
  if (const auto* from = ObjectAs<TNodeSetRec>(source); from && from != this) {
    SetNode = from->SetNode;
    ChildNodes = from->ChildNodes;
  }
}

TAttributesRec* TNodeSetRec::PairOf(std::string_view name) {
  if (FPairIndex.size() != static_cast<size_t>(ATTRIBUTES.Count())) {
    FPairIndex.clear();
    for (int32_t i = 0; i < ATTRIBUTES.Count(); ++i) {
      TAttributesRec* pair = ATTRIBUTES.Item(i);
      FPairIndex.emplace_back(pair->AttrName, pair);
    }
  }
  for (const auto& [known, pair] : FPairIndex)
    if (known.size() == name.size() && known == name) return pair;
  return nullptr;
}

TAttributesRec* TNodeSetRec::PairAt(size_t position, std::string_view name) {
  // The pairs may have changed since the answers were kept (PairOf makes its table again then).
  if (FPairIndex.size() != static_cast<size_t>(ATTRIBUTES.Count())) FSeenAt.clear();
  if (position < FSeenAt.size() && FSeenAt[position].Name == name) return FSeenAt[position].Pair;
  TAttributesRec* pair = PairOf(name);
  if (position >= FSeenAt.size()) FSeenAt.resize(position + 1);
  FSeenAt[position].Name.assign(name);
  FSeenAt[position].Pair = pair;
  return pair;
}

// -- Settings -----------------------------------------------------------------------------------

TBidLoadContext::TBidLoadContext(std::string fileName, std::string dictionaryFile, std::string templateFolder, TBidAsk ask)
    : FileName(std::move(fileName)), DictionaryFile(std::move(dictionaryFile)),
      TemplateFolder(WithSlash(std::move(templateFolder))), Ask(std::move(ask)) {}

TModalResult TBidLoadContext::Tell(std::string text, std::string caption, TMsgDlgType type,
                                   TMsgDlgButtons buttons) const {
  if (!Ask) return DefaultMessageBoxAnswer(buttons);
  const platform::TAboveEdge up;  // the opener's code tells the user
  return Ask(TBidNotice{std::move(text), std::move(caption), type, buttons});
}

namespace {
std::atomic<uint64_t> gProjectXmlParses{0};

// A document's internal file: a plain name at the archive's top level.
bool IsPlainFileName(std::string_view file) {
  return !file.empty() && file.find_first_of("/\\") == std::string_view::npos && file != "." && file != "..";
}
}  // namespace

uint64_t ProjectXmlParses() { return gProjectXmlParses.load(); }
void CountProjectXmlParse() { gProjectXmlParses.fetch_add(1); }

// -- The load -----------------------------------------------------------------------------------

// The bid archive, read in place: its entries as unpacking it into a new folder would leave
// them at the folder's top level. A name unpacked twice is the last entry's; a folder entry,
// or the first part of a longer name, is a folder and no file.
class TBidLoader::TImpl::TBidEntries {
public:
  // Opens the archive and refuses it, before anything is read, where unpacking would refuse it:
  // links, names leading outside the folder, sizes or ratios beyond the caps, and a name that
  // would be both a file and a folder. Raises EZipError.
  // The archive the pre-check opened is taken over; without one the file is opened here.
  explicit TBidEntries(const std::string& file, std::unique_ptr<platform::ZipArchive> opened)
      : FZip(opened ? std::move(opened) : std::make_unique<platform::ZipArchive>(file, platform::ZipOpenMode::ReadOnly)) {
    FZip->SetRatioLimit(kBidEntryRatioLimit);
    FZip->CheckEntries();
    std::vector<std::string> files;
    std::unordered_set<std::string> folders;
    FPaths.reserve(FZip->Count());
    for (size_t i = 0; i < FZip->Count(); ++i) {
      const std::string& name = FZip->Name(i);
      const std::string& path = FPaths.emplace_back(platform::ZipArchive::SafeExtractPath(std::string(), name));
      bool folder = platform::ToLocalPath(name).back() == '/';
      for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        folders.insert(path.substr(0, slash));
      if (folder) folders.insert(path);
      else files.push_back(path);
      std::string top = path.substr(0, path.find('/'));
      bool topIsFile = !folder && top.size() == path.size();
      auto [at, added] = FTopIndex.try_emplace(top, FTop.size());
      if (added) FTop.push_back({top, topIsFile ? std::optional<size_t>(i) : std::nullopt});
      else if (topIsFile) FTop[at->second].File = i;
    }
    for (const std::string& path : files)
      if (folders.count(path)) throw platform::EZipError("压缩文件 " + file + " 中的 " + path + " 既是文件又是文件夹");
  }

  // The entry FindFileNoCase finds in the unpacked folder: the name itself, else the first top
  // name differing from it only in ASCII case. nullopt when there is none or it is a folder.
  std::optional<size_t> FindFile(std::string_view name) const {
    if (auto it = FTopIndex.find(std::string(name)); it != FTopIndex.end()) return FTop[it->second].File;
    for (const TTop& top : FTop)
      if (platform::SameTextAscii(top.Name, name)) return top.File;
    return std::nullopt;
  }

  // The entry's path in the unpacked folder ("./a" and "a" are both "a").
  const std::string& Name(size_t index) const { return FPaths[index]; }
  // The entry's inflated size, as its directory states it.
  int64_t Size(size_t index) const { return static_cast<int64_t>(FZip->Info(index).Size); }
  // The inflated sizes of the file entries but `except`, one by one.
  std::vector<int64_t> FileSizesBut(size_t except) const {
    std::vector<int64_t> sizes;
    for (const TTop& top : FTop)
      if (top.File && *top.File != except) sizes.push_back(Size(*top.File));
    return sizes;
  }

  // Parses the entry into `doc` (see ReadBidXml), or takes it as it was read ahead (`recycle`
  // is then left as it is). A damaged entry, or one inflating beyond the caps, ends the load as
  // an archive that cannot be unpacked.
  void ReadXml(size_t index, platform::XmlDocument& doc, platform::XmlDocument* recycle, size_t partBytes = 0) {
    try {
      if (FAhead && FAhead->Holds(index)) {
        doc = FAhead->Take();
        return;
      }
      // The archive is read by one thread at a time.
      if (FAhead) FAhead->Wait();
      ReadBidXml(*FZip, index, doc, recycle, partBytes);
    } catch (const platform::EZipError& e) {
      throw TUnpackFailed{e.what()};
    }
  }
  // Starts reading the entry ahead into the memory of `recycle` (see TReadAhead); false when
  // it cannot be.
  bool ReadAhead(size_t index, platform::XmlDocument&& recycle, size_t partBytes) {
    if (!FAhead) {
      FAhead = std::make_unique<TReadAhead>(
          [this](size_t entry, platform::XmlDocument& doc, platform::XmlDocument* into, const std::atomic<bool>& stop) {
            ReadBidXml(*FZip, entry, doc, into, FAheadPartBytes, &stop);
          });
    }
    FAhead->Wait();
    FAheadPartBytes = partBytes;
    return FAhead->Start(index, std::move(recycle));
  }
  // The text of the entry read ahead and not taken yet, in bytes, once its read is done.
  size_t ReadAheadTextBytes() noexcept { return FAhead ? FAhead->HeldTextBytes() : 0; }

private:
  struct TTop {
    std::string Name;
    std::optional<size_t> File;  // the entry, when the name is a file
  };
  std::unique_ptr<platform::ZipArchive> FZip;
  std::vector<std::string> FPaths;  // of each entry
  std::vector<TTop> FTop;  // in archive order
  std::unordered_map<std::string, size_t> FTopIndex;
  size_t FAheadPartBytes = 0;
  std::unique_ptr<TReadAhead> FAhead;  // last: its read ends before the archive closes
};

bool BidLoadReadsAhead(TBidReadAhead mode) {
  switch (mode) {
    case TBidReadAhead::On: return true;
    case TBidReadAhead::Off: return false;
    case TBidReadAhead::Auto: break;
  }
  return platform::AllowedProcessors() >= 2;
}

TBidLoader::TBidLoader() : FImpl(std::make_unique<TImpl>()) {}
TBidLoader::~TBidLoader() = default;

bool TBidLoader::Load(TBidLoadContext& context, TAllDoc& SjDoc, bool NeedCheck, const std::atomic<bool>* cancel) {
  return FImpl->Load(context, SjDoc, NeedCheck, cancel);
}

bool TBidLoader::Load(TBidLoadContext&& context, TAllDoc& SjDoc, bool NeedCheck, const std::atomic<bool>* cancel) {
  return FImpl->Load(context, SjDoc, NeedCheck, cancel);
}

const std::vector<std::string>& TBidLoader::Notes() const noexcept { return FImpl->FNotes; }
const std::vector<std::string>& TBidLoader::NotLoaded() const noexcept { return FImpl->FNotLoaded; }

TBidLoader::TImpl::TImpl() = default;
TBidLoader::TImpl::~TImpl() = default;

void TBidLoader::TImpl::Note(std::string text) { FNotes.push_back(std::move(text)); }

void TBidLoader::TImpl::CheckCancel() const {
  if (FCancel && FCancel->load(std::memory_order_relaxed)) throw TLoadCancelled{};
  // Called for every node: the rows the load builds come in huge pages as the heap grows.
  platform::AdviseHugeHeapPages();
}

bool TBidLoader::TImpl::Load(TBidLoadContext& context, TAllDoc& SjDoc, bool NeedCheck, const std::atomic<bool>* cancel) {
  // Every table of every unit project reads its settings as it is made: the settings files are
  // looked at once for the whole load.
  platform::SettingsLookOnce looks;
  FNeedCheck = NeedCheck;
  FCancel = cancel;
  FAsk = context.Ask;
  FSchemaCheck = context.SchemaCheck;
  FWorkingSetProbe = context.WorkingSetProbe ? context.WorkingSetProbe : BWorkingSetProbe::Default();
  FActiveChildDoc = context.ActiveChildDoc;
  FXmlPartBytes = context.XmlPartBytes;
  FReadAheadOn = BidLoadReadsAhead(context.ReadAhead);
  auto noAsk = platform::ScopeExit([this] {
    FAsk = nullptr;
    FSchemaCheck.reset();
    FWorkingSetProbe = nullptr;
    FActiveChildDoc = nullptr;
    row_arena::SetHugeBatches(false);
  });
  FNotes.clear();
  FNotLoaded.clear();
  FProName.clear();  // each load starts with an empty ProName slot
  FXmtzProp = FGznrProp = FQdTypeProp = {};
  FKnownNames = {};
  FKnownCount = FNextKnown = 0;
  FWalkDepths.clear();
  FPendingText = {};
  EmptySlots();
  FCurDoc = nullptr;
  FCurTable = nullptr;

  // The archive stays open for the load; its entries are read from it as they are needed.
  FEntries.reset();
  try {
    FEntries = std::make_unique<TBidEntries>(context.FileName, std::move(context.Archive));
  } catch (const std::exception& e) {
    Note(std::string("解压失败: ") + e.what());
    Tell("解压失败！", kCaptionError, TMsgDlgType::mtError);
    return false;
  }
  bool result = false;
  {
    auto cleanup = platform::ScopeFail([this] {
      // The rows read so far keep their texts, as they would have line by line.
      try {
        FlushFeatureText();
      } catch (...) {
        FPendingText = {};
      }
      FUnmounter.reset();  // the document being unloaded is finished, the others stay
      ReleaseLoadState();
    });
    try {
      result = Run(context, SjDoc);
    } catch (const TLoadCancelled&) {
      Note("加载已取消");
      result = false;
    } catch (const TUnpackFailed& e) {
      Note("解压失败: " + e.Reason);
      Tell("解压失败！", kCaptionError, TMsgDlgType::mtError);
      result = false;
    }
    FlushFeatureText();
    // The set is the caller's again only when no document is being unloaded.
    if (FUnmounter) FUnmounter->Wait();
    FUnmounter.reset();
  }
  ReleaseLoadState();
  EmptySlots();
  FCurDoc = nullptr;
  FCurTable = nullptr;
  return result;
}

// The DOMs, the dictionary and the prototypes live for one load only.
void TBidLoader::TImpl::ReleaseLoadState() {
  FSinglePrototype.reset();
  FUnitPrototype.reset();
  FRetiredXml.clear();
  FDocNesting = 0;
  FDocXml.Clear();
  FProjectDom.Clear();
  FDictDom.Clear();
  FDictionary.reset();
  FCurDoc = nullptr;
  FCurTable = nullptr;
  FEntries.reset();
  FRelief.reset();
  FCaptions.reset();
}

bool TBidLoader::TImpl::Run(TBidLoadContext& context, TAllDoc& sjDoc) {
  std::optional<size_t> project = FEntries->FindFile("Project");
  if (!project) {
    Note("缺少“Project”");
    return false;
  }
  // The dictionary and the captions are files of the installation: one that is missing is said
  // by name, as a missing template is.
  const std::string& dictionary = context.DictionaryFile;
  FMbDir = WithSlash(context.TemplateFolder);
  if (!FileExists(dictionary)) {
    Note("缺少节点字典 " + dictionary);
    Tell("未找到" + dictionary, kCaptionError, TMsgDlgType::mtError);
    return false;
  }
  FProjectEntry = *project;
  const std::vector<int64_t> files = FEntries->FileSizesBut(FProjectEntry);
  FXmlBytesToCome = std::accumulate(files.begin(), files.end(), int64_t{0});
  // The relief plans with the XML of the document files. The last file read gives its text
  // back as it is walked, unless a schema check keeps views into it.
  FRelief = std::make_unique<TLoadRelief>(int64_t{std::max(context.MemoryLimitMB, 0)} * 1024, files,
                                          !(FNeedCheck && FSchemaCheck));
  FCaptionsFile = FolderOf(dictionary) + kCaptionsName;
  FCaptions.reset();
  if (!CaptionsFileUsable(FCaptionsFile)) FCaptionsFile.clear();  // raw values are shown then

  // An unreadable dictionary is an installation fault: the load fails with its reason.
  try {
    FDictDom.LoadBytes(ReadFileBytes(dictionary).View());
  } catch (const std::bad_alloc&) {
    throw;  // out of memory is no fault of the file: the load stops and says so
  } catch (const std::exception& e) {
    Note(std::string("节点字典不能读取: ") + e.what());
    Tell("“" + dictionary + "”不是正确的Xml文件！", kCaptionError, TMsgDlgType::mtError);
    return false;
  }
  BuildDictionary(FDictDom.DocumentElement());

  FSjDoc = &sjDoc;
  if (FNeedCheck && !FSchemaCheck) Note("结构检查不可用");
  // "Project" as the pre-check parsed it; parsed here only when the load runs without one.
  try {
    if (context.Project.DocumentElement()) {
      FProjectDom = std::move(context.Project);
    } else {
      CountProjectXmlParse();
      FEntries->ReadXml(FProjectEntry, FProjectDom, nullptr);
    }
    if (!FProjectDom.DocumentElement()) throw Exception("no document element");
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    Tell("“Project”不是正确的Xml文件！", kCaptionError, TMsgDlgType::mtError);
    return false;
  }
  FSinglePrototype = CreateFromTemplate(FMbDir + std::string(kSingleNode) + ".MBDX");
  FUnitPrototype = CreateFromTemplate(FMbDir + std::string(kUnitNode) + ".MBDX");
  PlanFiles();
  WalkBidNode(FProjectDom.DocumentElement());
  // Each document is finished when the next one begins; the last one is finished here, so that
  // it is numbered and recalculated as every other (its day work groups, say, numbered 1, 2, 3).
  FlushFeatureText();
  AwaitRelief();
  if (FCurDoc) FinishLoadedDoc(FCurDoc);
  FSinglePrototype.reset();
  FUnitPrototype.reset();
  return true;
}

void TBidLoader::TImpl::BuildDictionary(XmlNode root) {
  FDictionary = std::make_unique<TCurSetObjList>();
  for (XmlNode child = root.FirstChild(); child; child = child.NextSibling())
    if (child.IsElement()) BuildNodeSet(child, 0);
}

TNodeSetRec* TBidLoader::TImpl::BuildNodeSet(XmlNode element, int depth) {
  if (TNodeSetRec* known = FDictionary->FindNode(element.Name())) return known;
  if (depth > kMaxDictionaryDepth) return nullptr;
  auto rec = std::make_unique<TNodeSetRec>();
  rec->SetNode = element;
  rec->NodeName = element.Name();
  rec->NodeType = NodeTypeOf(GetAttrText(element, "TYPE"));
  rec->MbName = GetAttrText(element, "MBNAME");
  rec->TableName = GetAttrText(element, "TABLENAME");
  rec->NameAttr = GetAttrText(element, "NAMEATTR");
  rec->MxType = MxTypeOf(GetAttrText(element, "MXTYPE"));
  rec->ProName = GetAttrText(element, "PRONAME");
  rec->NoTotal = GetAttrText(element, "NOTOL");
  rec->DateAttr = GetAttrText(element, "DATEATTR");
  TNodeSetRec* entry = rec.get();
  FDictionary->Add(std::move(rec));  // before the children, so a child of the same name finds it
  for (XmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    if (IsAttributesName(child.Name())) {
      for (auto a = child.FirstAttribute(); a; a = a.Next()) {
        if (entry->ATTRIBUTES.FindPair(a.Name())) continue;  // a repeated name keeps the first
        auto pair = std::make_unique<TAttributesRec>();
        pair->AttrName = a.Name();
        pair->AttrValue = a.Value();
        entry->ATTRIBUTES.Add(std::move(pair));
      }
    } else if (TNodeSetRec* sub = BuildNodeSet(child, depth + 1)) {
      entry->ChildNodes.push_back(sub);
    }
  }
  return entry;
}

// Depth first, a node before its children, without recursion (bid XML may nest deeply). The
// detail depth of every node (GetMxDepth) is carried down the walk instead of being counted
// again from each node up: a node's depth is its parent's, plus one for a TABLEMX entry, and
// 0 at a TABLE entry. With `dropWalked` every node below root whose subtree is done is taken
// out of its document: a file's rows then take over the memory of the nodes they came from, and
// a large file's nodes and all its rows are never held at once.
void TBidLoader::TImpl::WalkBidNode(XmlNode root, bool dropWalked) {
  // The detail depth of each node on the path from root, above what a walk this one runs within
  // (of a nested document's file) holds.
  std::vector<int32_t>& depths = FWalkDepths;
  const size_t depthsFrom = depths.size();
  // The entries of the names looked up last are kept, the oldest giving way.
  auto entryOf = [&](std::string_view name) {
    for (size_t i = 0; i < FKnownCount; ++i)
      if (FKnownNames[i].Name == name) return FKnownNames[i].Entry;
    TKnownName& k = FKnownNames[FNextKnown];
    FNextKnown = (FNextKnown + 1) % FKnownNames.size();
    FKnownCount = std::min(FKnownCount + 1, FKnownNames.size());
    k.Name.assign(name);
    k.Entry = FDictionary->FindNode(name);
    return k.Entry;
  };
  auto depthOf = [&](XmlNode node, int32_t parentDepth) {
    TNodeSetRec* e = node.IsElement() ? entryOf(node.Name()) : nullptr;
    if (e && e->NodeType == kNodeTable) return std::pair{e, int32_t{0}};
    return std::pair{e, parentDepth + (e && e->NodeType == kNodeTableMx ? 1 : 0)};
  };
  XmlNode node = root;
  int32_t parentDepth = root.Parent() ? GetMxDepth(root.Parent()) : 0;
  while (node) {
    CheckCancel();
    auto [entry, depth] = depthOf(node, parentDepth);
    if (entry) {
      FCurMxDepth = depth;
      HandleBidNode(node, *entry);
    }
    if (XmlNode child = node.FirstChild()) {
      depths.push_back(parentDepth);
      parentDepth = depth;
      node = child;
      continue;
    }
    while (node && node != root && !node.NextSibling()) {
      node = node.Parent();
      if (depths.size() > depthsFrom) {
        parentDepth = depths.back();
        depths.pop_back();
      }
    }
    if (!node || node == root) break;
    XmlNode done = node;
    node = node.NextSibling();
    if (dropWalked) done.Parent().RemoveChild(done);
  }
  depths.resize(depthsFrom);
}

// The steps of a file read a part at a time, in document order as WalkBidNode walks the whole
// document below its element: an opened element is handled before what lies below it, and
// each part is checked (by `check`, when given) before it is walked. A part's nodes go at the
// next step.
// Rows come in huge pages (RowArena.h) while more than a few MiB of XML are still to be walked;
// the last ones come page by page, so that the load's peak, which comes with them, holds no
// unused part of a huge page.
void TBidLoader::TImpl::AskRowPages(const platform::XmlDocument& xml) {
  constexpr int64_t kRowPagesTail = int64_t{4} << 20;
  row_arena::SetHugeBatches(FXmlBytesToCome + static_cast<int64_t>(xml.TextBytesToWalk()) > kRowPagesTail);
}

void TBidLoader::TImpl::WalkParts(platform::XmlDocument& xml, IBidSchemaPartCheck* check) {
  using TKind = platform::XmlPartStep::TKind;
  for (platform::XmlPartStep step = xml.NextStep(); step.Kind != TKind::End; step = xml.NextStep()) {
    switch (step.Kind) {
      case TKind::Open:
        if (check) check->Open(step.Node);
        CheckCancel();
        if (TNodeSetRec* entry = FDictionary->FindNode(step.Node.Name())) {
          FCurMxDepth = GetMxDepth(step.Node);
          HandleBidNode(step.Node, *entry);
        }
        break;
      case TKind::Part:
        AskRowPages(xml);
        if (check)
          for (XmlNode n = step.Node; n; n = n.NextSibling()) check->Part(n);
        for (XmlNode n = step.Node; n; n = n.NextSibling()) WalkBidNode(n);
        break;
      case TKind::Close:
        if (check) check->Close();
        break;
      case TKind::End: break;
    }
  }
  if (check) check->Finish();
}

// True when the element or one below it is named in the node dictionary; a standard file
// answers at its first elements.
bool TBidLoader::TImpl::HoldsKnownNode(XmlNode root) const {
  XmlNode node = root;
  while (node) {
    if (node.IsElement() && FDictionary->FindNode(node.Name())) return true;
    if (XmlNode child = node.FirstChild()) {
      node = child;
      continue;
    }
    while (node && node != root && !node.NextSibling()) node = node.Parent();
    if (!node || node == root) return false;
    node = node.NextSibling();
  }
  return false;
}

void TBidLoader::TImpl::HandleBidNode(XmlNode element, TNodeSetRec& entry) {
  // Every other node may read or set a row's properties: a run of text lines ends there.
  if (entry.NodeType != kNodeXmtzMx && entry.NodeType != kNodeGznrMx) FlushFeatureText();
  switch (entry.NodeType) {
    case kNodeDoc: HandleDoc(element, entry); break;
    case kNodeTable: HandleTable(element, entry); break;
    case kNodeTableMx: HandleTableMx(element, entry); break;
    case kNodeXmxx: HandleXmxx(element, entry); break;
    case kNodeBzsm: HandleBzsm(element, entry); break;
    case kNodeAttributes: HandleAttributes(element, entry); break;
    case kNodeXmtzMx: HandleFeatureText(element, entry, true); break;
    case kNodeGznrMx: HandleFeatureText(element, entry, false); break;
    case kNodeChildMx: HandleChildMx(element, entry); break;
    default: break;
  }
}

std::unique_ptr<TDoc> TBidLoader::TImpl::CreateFromTemplate(const std::string& path) {
  if (!FileExists(path)) return nullptr;
  // The document a template gives is the caller's until AddDoc.
  std::unique_ptr<TDoc> doc(FSjDoc->CreateNewDoc(path, true));
  if (!doc) Note("模板不能生成文档: " + path);
  else doc->SetCompressType(2);
  return doc;
}

// A document template of the installation that is there and gives no document: the user is told
// once which template and why, and what goes without it (`kind`: the project level it makes).
void TBidLoader::TImpl::TellTemplateFault(const std::string& path, std::string_view kind) {
  if (!FileExists(path)) return;  // a missing one is told by the node that needs it
  std::string why;
  if (LoadTemplateFile(path, nullptr, &why) || why.empty()) why = "不能生成文档";
  TellNotLoaded("文档模板“" + path + "”不能读取（" + why + "），" + std::string(kind) + "没有装入数据！");
}

void TBidLoader::TImpl::TellNotLoaded(std::string text, TMsgDlgType type) {
  if (std::find(FNotLoaded.begin(), FNotLoaded.end(), text) != FNotLoaded.end()) return;
  Tell(text, kCaptionTip, type);
  FNotLoaded.push_back(std::move(text));
}

// How a message names the document of `element`: its kind and name, after the single project
// it lies in, since unit projects of one name stand in several ("单项工程“1#实训楼”中的单位工程“电气工程”").
std::string TBidLoader::TImpl::DocTitle(XmlNode element, std::string_view kind, const std::string& name) const {
  std::string title = std::string(kind) + "“" + name + "”";
  if (kind == kUnitNode)
    for (XmlNode up = element.Parent(); up; up = up.Parent())
      if (up.IsElement() && up.Name() == kSingleNode) return "单项工程“" + GetAttrText(up, "名称") + "”中的" + title;
  return title;
}

// DOC nodes: the total project from its template; single and unit projects as copies of their
// prototypes, filled from their own XML files.
void TBidLoader::TImpl::HandleDoc(XmlNode element, TNodeSetRec& entry) {
  std::string_view name = element.Name();
  std::string tpl = FMbDir + entry.MbName + ".MBDX";
  auto templateMissing = [&] {
    if (FileExists(tpl)) return false;
    FCurDoc = nullptr;
    // Told once a load for each template: a project of many unit projects would otherwise show
    // the same box once for every one of them.
    TellNotLoaded("未找到" + tpl, TMsgDlgType::mtInformation);
    return true;
  };
  if (name == kTotalNode) {
    if (templateMissing()) return;
    std::unique_ptr<TDoc> made = CreateFromTemplate(tpl);
    FCurDoc = nullptr;
    if (!made) {
      TellTemplateFault(tpl, kTotalNode);
      return;
    }
    made->Head.Name = GetAttrText(element, "项目名称");
    made->Level = GetDocNodeLevel(element);
    TDoc* doc = FSjDoc->AddDoc(std::move(made));
    FCurDoc = doc;
    // Failures of the total project's information leave the document as it is. Its XML is the
    // project file, parsed once already: the check reads that, not a second parse of it.
    try {
      FDocXml.Clear();
      if (FNeedCheck) {
        if (FSchemaCheck) {
          FSchemaCheck->ClearFindings();
          FSchemaCheck->RunSchemaCheck(FEntries->Name(FProjectEntry), doc->Head.Name, 0,
                                       FProjectDom.DocumentElement(), FDictionary.get());
        }
      }
      FillXmxxFromAttrs(element, *doc);
    } catch (const TLoadCancelled&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      Note(std::string("总项目信息: ") + e.what());
    }
    return;
  }
  if (name != kSingleNode && name != kUnitNode) {
    FCurDoc = nullptr;
    return;
  }
  bool unit = name == kUnitNode;
  if (unit) {
    AwaitRelief();
    if (FCurDoc) FinishLoadedDoc(FCurDoc);
    RelieveForTheRest(FActiveChildDoc ? FActiveChildDoc() : nullptr);
  }
  if (templateMissing()) return;
  if (!unit) {
    AwaitRelief();
    if (FCurDoc) FinishLoadedDoc(FCurDoc);
    RelieveForTheRest(FActiveChildDoc ? FActiveChildDoc() : nullptr);
  }
  TDoc* prototype = entry.MbName == kSingleNode ? FSinglePrototype.get() : FUnitPrototype.get();
  FCurDoc = nullptr;
  if (!prototype) {
    const std::string_view kind = entry.MbName == kSingleNode ? kSingleNode : kUnitNode;
    Note("缺少原型模板: " + std::string(kind));
    TellTemplateFault(FMbDir + std::string(kind) + ".MBDX", kind);
    return;
  }
  std::unique_ptr<TDoc> made = prototype->Clone();
  made->SetCompressType(2);
  made->Head.Name = GetAttrText(element, "名称");
  std::string file = GetAttrText(element, "文件名称");
  made->Level = GetDocNodeLevel(element);
  TDoc* doc = FSjDoc->AddDoc(std::move(made));
  FCurDoc = doc;

  // The internal file: a plain name at the archive's top level, found ignoring case.
  if (!IsPlainFileName(file)) {
    if (!file.empty()) Note("拒绝内部文件名称: " + file);
    return;
  }
  std::optional<size_t> part = FEntries->FindFile(file);
  if (!part) return;
  if (FDocNesting >= kMaxDocFileNesting) {
    Note("内部文件嵌套过深: " + file);
    return;
  }
  // The previous document's XML is done with once a document of the project tree begins: the
  // next file's text is written into the memory its text took, here or, where the next file is
  // read ahead, on the reading thread. Read ahead, the file is taken as it was read; then the
  // one after it is read ahead while this one is walked.
  platform::XmlDocument xml;
  bool lastReadAhead = false;  // the last file is read ahead while this one is walked
  try {
    FEntries->ReadXml(*part, xml, FDocNesting == 0 ? &FDocXml : nullptr, FXmlPartBytes);
    FXmlBytesToCome -= FEntries->Size(*part);
    if (FDocNesting == 0) {
      if (std::optional<size_t> next = ReadNextAhead(*part))
        lastReadAhead = FXmlBytesToCome - FEntries->Size(*next) <= 0;
    }
    AskRowPages(xml);
    if (FRelief) FRelief->Read(doc, FEntries->Size(*part), static_cast<int64_t>(xml.TextBytes()));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Note(file + ": " + e.what());
    TellNotLoaded(DocTitle(element, name, doc->Head.Name) + "的文件“" + file + "”不能读取（" + e.what() +
                  "），没有装入数据！");
    return;
  }
  // A file read a part at a time is walked so when its document element is one the dictionary
  // knows (the test below then reads nothing more) and the schema check, if it runs, can follow
  // the parts; otherwise it is parsed whole, as it always could be.
  std::unique_ptr<IBidSchemaPartCheck> partCheck;
  if (xml.InParts()) {
    const bool check = FNeedCheck && FSchemaCheck;
    bool inParts = FDictionary->FindNode(xml.DocumentElement().Name()) != nullptr;
    if (inParts && check) {
      partCheck = FSchemaCheck->StartPartCheck(FEntries->Name(*part), doc->Head.Name, unit ? 2 : 1,
                                               xml.DocumentElement(), FDictionary.get());
      inParts = partCheck != nullptr;
    }
    if (!inParts) {
      try {
        xml.LoadWhole();
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        Note(file + ": " + e.what());
        TellNotLoaded(DocTitle(element, name, doc->Head.Name) + "的文件“" + file + "”不能读取（" + e.what() +
                      "），没有装入数据！");
        return;
      }
    }
  }
  XmlNode root = xml.DocumentElement();
  // A file of another kind (well-formed, but neither its document element nor any element below
  // it is one the node dictionary knows) would load as an empty project without a word.
  if (!HoldsKnownNode(root)) {
    const std::string kind(unit ? kUnitNode : kSingleNode);
    const std::string text =
        "“" + file + "”不是数据交换标准的" + kind + "文件，" + kind + "“" + doc->Head.Name + "”没有装入数据！";
    Note(text);
    TellNotLoaded(text);
    return;
  }
  if (FNeedCheck && !xml.InParts()) {
    if (FSchemaCheck)
      FSchemaCheck->RunSchemaCheck(FEntries->Name(*part), doc->Head.Name, unit ? 2 : 1, root, FDictionary.get());
  }
  if (unit) FillXtxxFromAttrs(root, *doc);
  else FillXmxxFromAttrs(root, *doc);
  ++FDocNesting;
  auto leave = platform::ScopeExit([this] { --FDocNesting; });
  if (xml.InParts()) {
    // Rows copy what they take; only the schema check keeps views into earlier parts' text. The
    // last file read gives its text back page by page as it is walked, since no file is read
    // into that memory after it and the load's peak comes with it. So does the file walked
    // while the last one is read ahead: its text and the last one's would otherwise both be
    // held where the rows are nearly all built. An earlier file keeps its block for the text of
    // the file after next: given back, it would only be faulted in again page by page, at more
    // cost in time than the memory it saved for a while is worth.
    if (!partCheck && (FXmlBytesToCome <= 0 || lastReadAhead)) xml.ReleaseDoneText(true);
    // A fault the scan could not see turns up in the part that holds it: the rows before it
    // are loaded, and the user is told that the rest is not.
    try {
      WalkParts(xml, partCheck.get());
    } catch (const platform::EXmlParseError& e) {
      Note(file + ": " + e.what());
      TellNotLoaded(DocTitle(element, name, doc->Head.Name) + "的文件“" + file + "”不能完整读取（" + e.what() +
                    "），只装入了前面的部分数据！");
    }
  } else {
    // Nodes are dropped as they are done; the text they lay in stays with the document.
    for (XmlNode child = root.FirstChild(); child;) {
      WalkBidNode(child, true);
      XmlNode done = child;
      child = child.NextSibling();
      root.RemoveChild(done);
    }
  }
  // The per-document XML stays until the next document begins: its text block is reused.
  if (FDocNesting == 1) FDocXml = std::move(xml);
  else FRetiredXml.push_back(std::move(xml));
}

void TBidLoader::TImpl::HandleTable(XmlNode element, TNodeSetRec& entry) {
  FCurTable = nullptr;
  if (!FCurDoc) return;
  FCurTable = TableOf(FCurDoc, entry.TableName);
  FCurTableDoc = FCurDoc;
  if (!FCurTable) return;
  EmptySlots();
  const int32_t type = FCurTable->BidTableType();
  // A fee table with a map turns every bid attribute into a row.
  if (entry.ATTRIBUTES.Count() > 0 && entry.SetNode && type == kBidTblGenFyb) {
    if (XmlNode map = entry.SetNode.FindChild("ATTRIBUTES")) {
      std::string p1 = GetAttrText(map, "属性名");
      std::string p2 = GetAttrText(map, "属性值");
      for (auto a = element.FirstAttribute(); a; a = a.Next()) {
        std::unique_ptr<IBidLoadRow> row = FCurTable->NewLoadRow();
        if (!row) break;
        SetRecProp(*row, p1, a.Name());
        SetRecProp(*row, p2, a.Value());
        RegisterRow(FCurTable->AppendLoadRow(std::move(row)));
      }
    }
  }
  std::string s;
  for (auto a = element.FirstAttribute(); a; a = a.Next()) {
    s.append(a.Name()).append("=").append(a.Value()).append(",");
    FCurTable->SetTableAttrib(a.Name(), a.Value());
    if (a.Name() == "合计" && type == kBidTblGcsjFrame) {
      IBidLoadTable* items = FCurTable->SubTable(TBidSubTable::QdmxTable);
      std::unique_ptr<IBidLoadRow> row = items ? items->NewLoadRow() : nullptr;
      if (!row) continue;
      SetRecProp(*row, "Xmmc", element.Name());
      SetRecProp(*row, "Zhhj", a.Value());
      row->SetLevel(1);
      SetRecProp(*row, "QdType", "0");
      RegisterRow(items->AppendLoadRow(std::move(row)));
    }
  }
  if (!s.empty()) FCurTable->SetTableAttrib("TABLESJDATA", s);
}

void TBidLoader::TImpl::HandleTableMx(XmlNode element, TNodeSetRec& entry) {
  if (!FCurTable) return;
  const int32_t d = FCurMxDepth;
  const int32_t type = FCurTable->BidTableType();
  IBidLoadTable* maker = nullptr;
  int32_t level = -1;  // -1: as NewRecord made it
  bool qdType = false;
  switch (type) {
    case kBidTblGcsjFrame: maker = FCurTable->SubTable(TBidSubTable::QdmxTable); level = d + 1; qdType = true; break;
    case kBidTblQdXmmxb: maker = FCurTable; level = d; qdType = true; break;
    case kBidTblClInfoFrame: maker = FCurTable->SubTable(TBidSubTable::Clb); level = d; break;
    case kBidTblRcjhzb:
    case kBidTblGenFyb: maker = FCurTable; level = d; break;
    case kBidTblZyQdHzb:
    case kBidTblPsClHzb:
    case kBidTblGcTzb: maker = FCurTable; break;
    case kBidTblZhdjjsbFrame: maker = FCurTable->SubTable(TBidSubTable::Zhdjjsfl); level = d; break;
    case kBidTblPsqdclFrame: maker = FCurTable->SubTable(TBidSubTable::QdmxTable); level = d; qdType = true; break;
    case kBidTblDeepGcxxFrame: {
      std::unique_ptr<IBidLoadRow> data = FCurTable->NewLoadXxData();
      if (!data) return;
      data->SetLevel(2);
      SetRecProps(*data, element, entry);
      FCurTable->AddLoadXxData(*data);
      return;
    }
    default: return;
  }
  if (!maker) return;
  std::unique_ptr<IBidLoadRow> row = maker->NewLoadRow();
  if (!row) return;
  SetRecProps(*row, element, entry);
  if (level >= 0) row->SetLevel(level);
  if (qdType) {
    // Every bill row is given its kind: the property is looked up once per row class.
    if (FQdTypeProp.RowClass != row->RowClass()) FQdTypeProp = {row->RowClass(), row->FindProp("QdType")};
    // An integer property takes the number itself: the same value its text would give.
    if (FQdTypeProp.Prop.Kind == TBidPropKind::Integer) row->SetIntProp(FQdTypeProp.Prop, entry.MxType);
    else if (FQdTypeProp.Prop) SetByKind(*row, FQdTypeProp.Prop, std::to_string(entry.MxType));
  }
  if (type == kBidTblGenFyb && FCurTable->BidTableName() == "Q_LXXM" && PropText(*row, "Mc1").empty())
    SetRecProp(*row, "Mc1", element.Name());
  RegisterRow(maker->AppendLoadRow(std::move(row)));
}

void TBidLoader::TImpl::HandleXmxx(XmlNode element, TNodeSetRec& entry) {
  if (FCurDoc) {
    FCurTable = TableOf(FCurDoc, entry.TableName.empty() ? "Q_XMXX" : entry.TableName);
    if (FCurTable) {
      const bool heading = entry.NoTotal != "1";
      const int32_t rowLevel = heading ? 2 : 1;
      const int32_t type = FCurTable->BidTableType();
      IBidLoadTable* target = type == kBidTblDeepGcxxFrame ? FCurTable->SubTable(TBidSubTable::GcxxTbl)
                              : type == kBidTblDeepGcxx     ? FCurTable
                                                            : nullptr;
      auto newRow = [&](int32_t level) -> IBidLoadRow* {
        std::unique_ptr<IBidLoadRow> row = target->NewLoadRow();
        if (!row) return nullptr;
        row->SetLevel(level);
        return target->AppendLoadRow(std::move(row));
      };
      if (target) {
        IBidLoadRow* filling = nullptr;
        if (heading) {
          IBidLoadRow* head = newRow(1);
          if (head) SetRecProp(*head, "Mc1", element.Name());
          if (type == kBidTblDeepGcxx) filling = head;
        }
        // 25012 starts a row with every even attribute, 25013 with every odd one (its first
        // attribute fills the heading row's second pair).
        const int32_t startParity = type == kBidTblDeepGcxxFrame ? 0 : 1;
        int32_t i = 0;
        for (auto a = element.FirstAttribute(); a; a = a.Next(), ++i) {
          std::string caption = Caption(a.Name(), a.Value());
          if (i % 2 == startParity) {
            filling = newRow(rowLevel);
            if (!filling) continue;
            SetRecProp(*filling, "Mc1", a.Name());
            SetRecProp(*filling, "Value1", caption);
          } else if (filling) {
            SetRecProp(*filling, "Mc2", a.Name());
            SetRecProp(*filling, "Value2", caption);
          }
        }
      }
    }
  }
  EmptySlots();
}

void TBidLoader::TImpl::HandleBzsm(XmlNode element, TNodeSetRec& entry) {
  if (!FCurDoc) return;
  FCurTable = TableOf(FCurDoc, "Q_XMXX");
  if (FCurTable && FCurTable->BidTableType() == kBidTblDeepGcxxFrame)
    FCurTable->SetNotes(GetAttrText(element, entry.NameAttr));
}

void TBidLoader::TImpl::HandleAttributes(XmlNode element, TNodeSetRec& entry) {
  IBidLoadRow* row = Slot(FCurMxDepth + 1);
  if (!row) return;
  SetRecProps(*row, element, entry);
  FProName = entry.ProName;
}

// XMTZMX (features) and GZNRMX (work content) append a text to the row of their level.
void TBidLoader::TImpl::HandleFeatureText(XmlNode element, TNodeSetRec& entry, bool features) {
  IBidLoadRow* row = Slot(FCurMxDepth + 1);
  if (!row || FProName.empty()) return;
  // Runs for every feature and work-content line: the texts are viewed in the XML, and the
  // property is looked up once per row class.
  auto notBlank = [](std::string_view v) {
    return std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) > 32; });
  };
  std::string& t = FLineText;  // its memory serves every line
  t.clear();
  const auto attributes = platform::ReadAttributeTexts(element, FAttrTexts);
  for (int32_t i = 0; i < entry.ATTRIBUTES.Count(); ++i) {
    const std::string& name = entry.ATTRIBUTES.Item(i)->AttrName;
    std::string_view v = name.empty() ? std::string_view() : FirstAttributeValue(attributes, name);
    if (!features) {
      t += v;
    } else if (notBlank(v)) {
      if (!t.empty()) t += "：";
      t += v;
    }
  }
  if (t.empty()) return;
  TFeatureProp& cached = features ? FXmtzProp : FGznrProp;
  if (cached.RowClass != row->RowClass()) cached = {row->RowClass(), row->FindProp(features ? "Xmtz" : "Gznr")};
  const TBidProp& prop = cached.Prop;
  if (!prop) return;
  // Lines go on a line of their own after the text the row has. A text property keeps its text
  // as set, so the lines of a run are gathered here and set once; any other kind reads back what
  // its setter made of the text, and gets every line at once as before.
  TPendingText& pending = FPendingText;
  if (pending.Row != row || pending.Prop.Index != prop.Index || prop.Kind != TBidPropKind::String) {
    FlushFeatureText();
    pending.Row = row;
    pending.Prop = prop;
    pending.Text = row->GetPropText(prop);
  }
  if (!pending.Text.empty()) pending.Text += '\r';
  pending.Text += t;
  if (prop.Kind != TBidPropKind::String) FlushFeatureText();
}

void TBidLoader::TImpl::FlushFeatureText() {
  TPendingText& pending = FPendingText;
  if (!pending.Row) return;
  IBidLoadRow* row = std::exchange(pending.Row, nullptr);
  row->SetStrProp(pending.Prop, pending.Text);
  pending.Text.clear();
}

void TBidLoader::TImpl::HandleChildMx(XmlNode element, TNodeSetRec& entry) {
  if (!FCurTable) return;
  const int32_t k = FCurMxDepth;
  IBidLoadRow* parent = k > 0 ? Slot(k) : nullptr;
  if (!parent) return;
  IBidLoadTable* maker = nullptr;
  switch (FCurTable->BidTableType()) {
    case kBidTblClInfoFrame: maker = FCurTable->SubTable(TBidSubTable::Pbmxb); break;
    case kBidTblZhdjjsbFrame: maker = FCurTable->SubTable(TBidSubTable::Zhdjjsb); break;
    case kBidTblPsqdclFrame: maker = FCurTable->SubTable(TBidSubTable::ClmxTable); break;
    default: return;
  }
  std::unique_ptr<IBidLoadRow> child = maker ? maker->NewLoadRow() : nullptr;
  if (!child) return;
  SetRecProps(*child, element, entry);
  parent->AddLoadChild(std::move(child));
}

int32_t TBidLoader::TImpl::GetMxDepth(XmlNode element) const {
  int32_t depth = 0;
  for (XmlNode n = element; n && n.IsElement(); n = n.Parent()) {
    TNodeSetRec* e = FDictionary->FindNode(n.Name());
    if (!e) continue;
    if (e->NodeType == kNodeTable) break;
    if (e->NodeType == kNodeTableMx) ++depth;
  }
  return depth;
}

int32_t TBidLoader::TImpl::GetDocNodeLevel(XmlNode element) const {
  int32_t level = 0;
  for (XmlNode n = element.Parent(); n && n.IsElement(); n = n.Parent()) {
    TNodeSetRec* e = FDictionary->FindNode(n.Name());
    if (e && e->NodeType == kNodeDoc) ++level;
  }
  return level;
}

void TBidLoader::TImpl::SetRecProps(IBidLoadRow& row, XmlNode element, TNodeSetRec& entry) {
  // Most attributes of a bid element are not in the entry's map: their names are compared as
  // the document holds them, and only the values of mapped ones are measured.
  const auto attributes = platform::ReadAttributeTexts(element, FAttrTexts);
  const void* rowClass = row.RowClass();
  const size_t kept = entry.KeptCount();
  for (size_t position = 0; position < attributes.size(); ++position) {
    const platform::XmlAttributeText& a = attributes[position];
    TAttributesRec* pair =
        position < kept ? entry.KeptPairAt(position, a) : entry.PairAt(position, std::string_view(a.Name));
    if (!pair || a.Value[0] == '\0') continue;
    const std::string_view text = a.Value;
    bool looked = false;
    TBidProp prop = pair->Rp(row, rowClass, &looked);
    if (!prop) {
      // A dictionary pair naming no field of the rows it fills: said once per row class.
      if (looked) Note("字段“" + pair->AttrValue + "”不存在: " + entry.NodeName + "@" + pair->AttrName);
      continue;
    }
    if (!SetByKind(row, prop, text))
      Note("“" + std::string(text) + "”不是逻辑值: " + entry.NodeName + "@" + std::string(a.Name));
  }
}

// Rows above level 16 are kept in their table but have no slot; the load notes them once per
// table node.
void TBidLoader::TImpl::RegisterRow(IBidLoadRow* row) {
  if (!row) return;
  int32_t level = row->Level();
  if (level >= 1 && level <= kLevelSlots) {
    FSlots[level] = row;
  } else if (!FLevelNoted) {
    FLevelNoted = true;
    Note("行级次超过16，不登记: " + std::to_string(level));
  }
}

IBidLoadRow* TBidLoader::TImpl::Slot(int32_t level) const {
  return level >= 1 && level <= kLevelSlots ? FSlots[level] : nullptr;
}

void TBidLoader::TImpl::EmptySlots() {
  FSlots.fill(nullptr);
  FLevelNoted = false;
}

void TBidLoader::TImpl::FillXmxxFromAttrs(XmlNode element, TDoc& doc) {
  IBidLoadTable* frame = TableOf(&doc, "Q_XMXX");
  if (!frame || frame->BidTableType() != kBidTblDeepGcxxFrame) return;
  IBidLoadTable* info = frame->SubTable(TBidSubTable::GcxxTbl);
  if (!info) return;
  IBidLoadRow* row = nullptr;
  int32_t i = 0;
  for (auto a = element.FirstAttribute(); a; a = a.Next(), ++i) {
    std::string caption = Caption(a.Name(), a.Value());
    if (i % 2 == 0) {
      std::unique_ptr<IBidLoadRow> made = info->NewLoadRow();
      row = nullptr;
      if (!made) continue;
      made->SetLevel(2);
      SetRecProp(*made, "Mc1", a.Name());
      SetRecProp(*made, "Value1", caption);
      row = info->AppendLoadRow(std::move(made));
    } else if (row) {
      SetRecProp(*row, "Mc2", a.Name());
      SetRecProp(*row, "Value2", caption);
    }
  }
}

// The unit project's own attributes go to "Q_XTXX" when the document has it, else to its
// project-feature table "Q_XMXX" (the name the standard unit document gives that table).
void TBidLoader::TImpl::FillXtxxFromAttrs(XmlNode element, TDoc& doc) {
  IBidLoadTable* table = TableOf(&doc, "Q_XTXX");
  if (!table || table->BidTableType() != kBidTblGcTzb) table = TableOf(&doc, "Q_XMXX");
  if (!table || table->BidTableType() != kBidTblGcTzb) return;
  for (auto a = element.FirstAttribute(); a; a = a.Next()) {
    std::unique_ptr<IBidLoadRow> row = table->NewLoadRow();
    if (!row) return;
    SetRecProp(*row, "Mc", a.Name());
    SetRecProp(*row, "Nr", Caption(a.Name(), a.Value()));
    table->AppendLoadRow(std::move(row));
  }
}

void TBidLoader::TImpl::FinishLoadedDoc(TDoc* doc) {
  if (!doc) return;
  for (int i = 0; i < doc->PageCount(); ++i) {
    TDataPageBase* page = doc->Page(i);
    if (!page) continue;
    page->ReCalc();
    if (auto* table = dynamic_cast<IBidLoadTable*>(page)) table->FinishLoad();
  }
}

// At a document boundary: the finished documents the rest of the load needs the memory of
// (TLoadRelief), oldest first, each after the document related to it; `keep` and what goes
// with it stay, and so does the document of the current table, which the next document's rows
// may still reach (its rows are in the level slots). Feature lines waiting for their row are
// written first.
void TBidLoader::TImpl::RelieveForTheRest(TDoc* keep) {
  if (!FRelief || !FRelief->On()) return;
  FlushFeatureText();
  // The relief plans with what a load reading one file at a time holds at a boundary, the rows
  // and the text block of the file before: the text of a file read ahead is left out.
  const auto aheadKb = static_cast<int64_t>(FEntries->ReadAheadTextBytes() / 1024);
  const int64_t workingSetKb = std::max<int64_t>(0, FWorkingSetProbe() - aheadKb);
  std::vector<TDoc*> docs = FRelief->Plan(workingSetKb, [&] {
    std::vector<std::vector<TDoc*>> groups = ReliefCandidates(*FSjDoc, keep, nullptr);
    if (FCurTable)
      std::erase_if(groups, [current = FCurTableDoc](const std::vector<TDoc*>& group) {
        return std::find(group.begin(), group.end(), current) != group.end();
      });
    return groups;
  });
  if (docs.empty()) return;
  // Once documents are unloaded the load reads one file at a time again, as the relief plans.
  FReadAheadOn = false;
  Relieve(std::move(docs));
  // The unloaded documents' memory comes back as the unloading thread gets through them; where
  // the next file's rows could take the process past its limit before that, the load waits.
  if (FRelief->NearLimit(workingSetKb)) AwaitRelief();
}

// The document files in the order the project tree reaches them, for reading ahead.
void TBidLoader::TImpl::PlanFiles() {
  FPlannedFiles.clear();
  FPlannedAt = 0;
  if (!FReadAheadOn) return;
  for (platform::XmlElementWalker walker(FProjectDom.DocumentElement()); walker.Next();) {
    const std::string_view name = walker.Name();
    if (name != kSingleNode && name != kUnitNode) continue;
    const std::string file = GetAttrText(walker.Node(), "文件名称");
    if (IsPlainFileName(file))
      if (std::optional<size_t> part = FEntries->FindFile(file)) FPlannedFiles.push_back(*part);
  }
}

// Once the file `current` of the project tree is read, the next one is read ahead into the
// memory of the file before it, which the load is done with; without a next one that memory
// goes. The entry being read ahead, if any.
std::optional<size_t> TBidLoader::TImpl::ReadNextAhead(size_t current) {
  std::optional<size_t> next;
  if (FReadAheadOn) {
    const auto from = FPlannedFiles.begin() + static_cast<std::ptrdiff_t>(FPlannedAt);
    if (const auto at = std::find(from, FPlannedFiles.end(), current); at != FPlannedFiles.end()) {
      FPlannedAt = static_cast<size_t>(at - FPlannedFiles.begin()) + 1;
      if (FPlannedAt < FPlannedFiles.size()) next = FPlannedFiles[FPlannedAt];
    }
  }
  if (next && FEntries->ReadAhead(*next, std::move(FDocXml), FXmlPartBytes)) return next;
  FDocXml.Clear();
  return std::nullopt;
}

// The documents go to the unmounting thread, which a load starts the first time it needs one.
// Every document handed over is finished: the load never comes back to its pages. Each has its
// GUID (UniqIDStr makes it when first asked), so the two threads never both write one.
void TBidLoader::TImpl::Relieve(std::vector<TDoc*> docs) {
  if (docs.empty()) return;
  for (TDoc* d : docs) d->UniqIDStr();
  if (!FUnmounter) {
    try {
      FUnmounter = std::make_unique<TDocUnmounter>();
    } catch (const std::system_error&) {
      // No thread to be had: the documents are unloaded here and now.
      for (TDoc* d : docs) d->UnMountData();
      return;
    }
  }
  FUnmounter->Unmount(docs);
}

// What the previous document boundary handed over is unloaded before the next one hands over
// more: at most one boundary's documents wait for their memory copies while the load goes on.
void TBidLoader::TImpl::AwaitRelief() {
  if (FUnmounter) FUnmounter->Wait();
}

TModalResult TBidLoader::TImpl::Tell(std::string text, std::string caption, TMsgDlgType type) const {
  if (!FAsk) return TModalResult::mrOk;
  return FAsk(TBidNotice{std::move(text), std::move(caption), type, TMsgDlgButtons::mbOK});
}

bool TBidLoader::TImpl::CaptionsFileUsable(const std::string& path) {
  if (!FileExists(path)) {
    Note("缺少说明文件 " + path);
    Tell("未找到" + path, kCaptionTip, TMsgDlgType::mtInformation);
    return false;
  }
  std::string why;
  try {
    if (IniTextFault(ReadFileBytes(path).View(), why)) {
      Note("说明文件不能读取: " + path + ": " + why);
      Tell("“" + path + "”不是正确的INI文件！", kCaptionError, TMsgDlgType::mtError);
      return false;
    }
  } catch (const Exception& e) {
    Note(e.what());
    Tell("“" + path + "”不是正确的INI文件！", kCaptionError, TMsgDlgType::mtError);
    return false;
  }
  return true;
}

std::string TBidLoader::TImpl::Caption(std::string_view name, std::string_view value) {
  if (FCaptionsFile.empty()) return std::string(value);
  // A private INI object, which reads the file once for the load (each unit project's
  // attributes ask it): settings read meanwhile by other threads are not disturbed.
  if (!FCaptions) FCaptions = std::make_unique<platform::IniFile>(FCaptionsFile, platform::IniFile::FolderOnWrite::MustExist,
                                                                 platform::IniFile::Reads::Once);
  return FCaptions->ReadString(name, value, value);
}

IBidLoadTable* TBidLoader::TImpl::TableOf(TDoc* doc, std::string_view name) const {
  if (!doc || name.empty()) return nullptr;
  return dynamic_cast<IBidLoadTable*>(doc->TableByNameEx(name));
}

// -- Entry points -------------------------------------------------------------------------------

bool LoadBidData(TBidLoadContext context, TAllDoc& SjDoc, bool NeedCheck) {
  TBidLoader loader;
  return loader.Load(context, SjDoc, NeedCheck);
}

void UnMountOtherDocs(TAllDoc& DocSet, TDoc* Keep, TDoc* Keep2) {
  for (TDoc* d : OtherDocsToUnMount(DocSet, Keep, Keep2)) d->UnMountData();
}
