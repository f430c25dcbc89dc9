#include "doc/model/DataPage.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/core/crypto/PacketCipher.h"
#include "base/core/records/DataPacket.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/records/RecordFields.h"
#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/FileStream.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/ZStreams.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/PageSaver.h"
#include "macro/lang/Express.h"
#include "doc/model/PageScript.h"
#include "macro/lang/Macro.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"

namespace {

// Page streams of a version above this carry Tag, attributes and view rate.
constexpr int32_t kVersionWithAttribs = 221;
// ... from this on the macro list.
constexpr int32_t kVersionWithMacro = 200;
// Records inside pages of this version or below were written without their version.
constexpr int32_t kVersionWithPacketVersions = 100;

constexpr std::string_view kPageTemplateTag = "GCMB100";

// The inflated body of a compressed page record is capped like every inflate.
constexpr int64_t kPageRecordInflateLimit = kDefaultInflateLimit;

}  // namespace

std::unique_ptr<TMacro> NewPageMacro(const TDoc* doc) {
  return std::make_unique<TSupperMacro>(XmlCacheOf(doc));
}

// -- Construction -----------------------------------------------------------------------------

TDataPageBase::TDataPageBase(TDoc* doc) : FParentDoc(doc) {
  Head.FileID = std::string(kPageFileID);
  SetMinVersion(kPageMinVersion);
}

TMacro& TDataPageBase::Macro() const {
  // Made when first asked (most pages of a bid file's documents never run a macro); a page may
  // be reached from two threads, and only one makes it.
  std::call_once(FMacroMade, [this] {
    FMacro = NewPageMacro(FParentDoc);
    // The page's macro finds unknown names through the page, its document and its project.
    auto* self = const_cast<TDataPageBase*>(this);
    FMacro->SetOnGetFunc([self](TExpress&, const std::string& name, TVarList& params, Variant& value,
                                bool& exist) { exist = self->ResolveFunc(name, params, value); });
    FMacro->SetOnGetValue([self](TExpress&, const std::string& name, Variant& value, bool& exist) {
      exist = self->ResolveValue(name, value);
    });
    if (std::exchange(FEmptyListDue, false)) FMacro->SetMacros({});
  });
  return *FMacro;
}

TDataPageBase::~TDataPageBase() = default;

TObject* TDataPageBase::CreateInstance(TObject* owner) {
  return new TDataPageBase(ObjectAs<TDoc>(owner));
}

// -- Status and attributes --------------------------------------------------------------------

void TDataPageBase::SetStatusBit(TPageStatusBit bit, bool on) noexcept {
  if (on)
    FStatus |= 1u << bit;
  else
    FStatus &= ~(1u << bit);
}

void TDataPageBase::SetStatusSetBit(int bit, bool value) {
  const uint32_t mask = 1u << (static_cast<unsigned>(bit) % 32);
  const bool old = (FStatusSet & mask) != 0;
  FStatusSet = value ? (FStatusSet | mask) : (FStatusSet & ~mask);
  if (old != value) StatusSetChanged(bit, value);
}

bool TDataPageBase::GetStatusSetBit(int bit) const noexcept {
  return (FStatusSet >> (static_cast<unsigned>(bit) % 32)) & 1;
}

namespace {

// The position of the attribute line of `name` (ignoring letter case), or npos.
size_t FindAttrib(const std::vector<std::string>& lines, std::string_view name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t eq = line.find('=');
    if (eq != std::string::npos && platform::SameTextAscii(std::string_view(line).substr(0, eq), name))
      return i;
  }
  return std::string::npos;
}

}  // namespace

void SetAttribLine(std::vector<std::string>& lines, std::string_view name, std::string_view value) {
  const std::string key = UpperCaseAscii(name);
  size_t at = FindAttrib(lines, key);
  if (value.empty()) {
    if (at != std::string::npos) lines.erase(lines.begin() + static_cast<ptrdiff_t>(at));
    return;
  }
  std::string line = key + "=" + std::string(value);
  if (at != std::string::npos)
    lines[at] = std::move(line);
  else
    lines.push_back(std::move(line));
}

std::string GetAttribLine(const std::vector<std::string>& lines, std::string_view name) {
  size_t at = FindAttrib(lines, name);
  if (at == std::string::npos) return {};
  const std::string& line = lines[at];
  return line.substr(line.find('=') + 1);
}

void TDataPageBase::SetAttrib(std::string_view name, std::string_view value) {
  SetAttribLine(FBgAttribs, name, value);
}

std::string TDataPageBase::GetAttrib(std::string_view name) const {
  return GetAttribLine(FBgAttribs, name);
}

// -- Undo -------------------------------------------------------------------------------------

void TDataPageBase::AddUndo(const std::string& hint, const TDataPacket* record) {
  if (!FParentDoc) return;
  TPageSaver& saver = FParentDoc->PageSaver();
  if (record)
    saver.AddUndo(*this, hint, record);
  else
    saver.AddUndo(*this, hint);
  saver.ClearRedo();
  FParentDoc->PostMessageToForm(WM_UNDOCHANGED, 0, 0);
}

void TDataPageBase::RemoveUndo() {
  if (!FParentDoc) return;
  FParentDoc->PageSaver().RemoveUndoTop();
  FParentDoc->PostMessageToForm(WM_UNDOCHANGED, 0, 0);
}

void TDataPageBase::AfterUndoRedo() {
  SetCalculated(false);
  ReCalc();
}

// -- Base behaviour of the virtual operations -------------------------------------------------

bool TDataPageBase::Initial() {
  if (!FMacroLoaded || Macro().Runing() || Macro().GetFuncEnter("INITIAL") == 0) return true;
  Variant result;
  if (Macro().CallFunc("INITIAL", {}, result)) return true;
  return BoxOf(ParentDoc())->MessageBox("忽略初始化宏错:" + Macro().ErrorMessage(), kCaptionError,
                                        TMsgDlgButtons::mbYesNo, TMsgDlgType::mtError) == TModalResult::mrYes;
}

bool TDataPageBase::FisrtAppend() { return true; }

void TDataPageBase::AssignFrom(const TDataPageBase* source) {
  if (!source) return;
  Head.Name = source->Head.Name;
  Head.Attrib = source->Head.Attrib;
  TableName = source->TableName;
  FPrintNum = source->GetPrintNum();
  FPrintFile = source->FPrintFile;
  FStatus = source->FStatus;
  SetMacroList(source->FMacroList);
  FTag = source->FTag;
  FBgAttribs = source->FBgAttribs;
  FViewRate = source->FViewRate;
  if (PacketSwitches.CloneDepth > 0) FUniqID = source->FUniqID;
}

void TDataPageBase::AssignStyle(const TDataPageBase* source) {
  if (!source) return;
  const int group = Group();
  Head.Attrib = source->Head.Attrib;
  FPrintNum = source->GetPrintNum();
  FPrintFile = source->FPrintFile;
  FStatus = source->FStatus;
  FTag = source->FTag;
  SetMacroList(source->FMacroList);
  SetGroup(group);
}

void TDataPageBase::CloneFrom(const TDataPageBase* source) {
  TCloneDepthScope depth;
  AssignFrom(source);
}

void TDataPageBase::CopyMemoBuffer(IMemoManagerBuffer*, IMemoManagerBuffer*, bool) {}

std::unique_ptr<TDataPageBase> TDataPageBase::Clone() {
  auto copy = ClassType().CreateAs<TDataPageBase>(FParentDoc);
  copy->CloneFrom(this);
  return copy;
}

void TDataPageBase::SetChanged(bool changed) {
  FChanged = changed;
  if (FParentDoc) FParentDoc->SetChanged(changed);
  if (changed) PostMessageToForm(WM_PAGECHANGED, FTableType, FTableTypeSub);
  if (OnChanged) OnChanged(this);
}

void TDataPageBase::ClearAll() {}
void TDataPageBase::AppIdle() {}
std::string TDataPageBase::CheckTableData() { return {}; }
TDataPacket* TDataPageBase::GetKeyData(std::string_view) { return nullptr; }

void TDataPageBase::PutKeyData(std::string_view key, const TDataPacket* source) {
  TDataPacket* record = GetKeyData(key);
  if (!record) return;
  TCloneDepthScope depth;
  record->AssignFrom(source);
}

void TDataPageBase::SetCalculated(bool value) { FCalculated = value; }
void TDataPageBase::ReCalcTable() {}
std::string TDataPageBase::TranslateName(std::string_view name) { return std::string(name); }

bool TDataPageBase::GetReadOnly() const {
  return (FParentDoc && FParentDoc->ReadOnly()) || (Head.Attrib & 1) != 0;
}

void TDataPageBase::SetReadOnly(bool value) {
  Head.Attrib = value ? (Head.Attrib | 1) : (Head.Attrib & ~1);
}

void TDataPageBase::DoAfterReCalc() {}
void TDataPageBase::AfterAloneLoad() {}

void TDataPageBase::SetMacroList(const std::vector<std::string>& lines) {
  if (&lines != &FMacroList) FMacroList = lines;
  CompileMacroList();
}

TDataPageBase* TDataPageBase::GetSubTable(int) { return nullptr; }
int32_t TDataPageBase::GetTableCount() { return 0; }
std::string TDataPageBase::GetPrintFile() const { return FPrintFile; }
int32_t TDataPageBase::GetPrintNum() const { return FPrintNum; }
void TDataPageBase::SetParentDoc(TDoc* doc) { FParentDoc = doc; }
void TDataPageBase::StatusSetChanged(int, bool) {}

IMemoManager* TDataPageBase::GetMemoManager() const {
  if (FMemoManager) return FMemoManager;
  return FParentDoc ? FParentDoc->GetMemoManager() : nullptr;
}

IMemoManager* TDataPageBase::GetAttribManager() const {
  if (FAttribManager) return FAttribManager;
  return FParentDoc ? FParentDoc->GetAttribManager() : nullptr;
}

IMemoManager* TDataPageBase::GetModifyManager() const {
  if (FModifyManager) return FModifyManager;
  return FParentDoc ? FParentDoc->GetModifyManager() : nullptr;
}

bool TDataPageBase::GetAnsText(std::string&) { return false; }
bool TDataPageBase::GetSouText(std::string&) { return false; }

bool TDataPageBase::GetExpText(std::string& text) {
  Variant value;
  if (GetExpValueEx(text, value) != 0) return false;
  text = value.AsString();
  return true;
}

bool TDataPageBase::ExpGetValue(const std::string&, Variant&) { return false; }


void TDataPageBase::AfterLoadHeader() {}
int32_t TDataPageBase::GetCalcLevel() const { return FCalcLevel; }
void TDataPageBase::SetCalcLevel(int32_t value) { FCalcLevel = value; }

// -- Macro ------------------------------------------------------------------------------------

void TDataPageBase::CompileMacroList() {
  // An empty list never compiles (there is no line to run): a page without its interpreter yet
  // compiles it when the interpreter is made.
  FEmptyListDue = FMacroList.empty() && !FMacro;
  if (FEmptyListDue) {
    FMacroLoaded = false;
    FHaveMessageMacro = false;
    return;
  }
  Macro().SetMacros(FMacroList);
  FMacroLoaded = Macro().ErrorNum() == 0;
  FHaveMessageMacro = FMacroLoaded && Macro().GetFuncEnter("OnMessage") != 0;
}

bool TDataPageBase::UpdateMacroList() {
  if (Macro().Runing()) return false;
  CompileMacroList();
  if (FMacroLoaded) RunMacroIfPresent("AFTERCHANGEMACRO");
  return true;
}

bool TDataPageBase::RunMacroIfPresent(std::string_view name) {
  if (!FMacroLoaded || Macro().Runing() || Macro().GetFuncEnter(name) == 0) return false;
  Variant result;
  return Macro().CallFunc(name, {}, result);
}

// -- Messages ---------------------------------------------------------------------------------

bool TDataPageBase::MatchesType(int32_t tagType) const noexcept {
  return FTableType == tagType || (FTableTypeSub & 0xFFFF) == tagType;
}

int32_t TDataPageBase::DispatchMsg(TDataPageBase* sender, TDocMessage& m) {
  switch (m.msg) {
    case DM_WHOAMI:
      m.obj = this;
      return 0;
    case DM_RECALC:
      ReCalc();
      return 0;
    case DM_CALCDONE:
      if (m.p2 < GetCalcLevel() ||
          std::find(FResponse.begin(), FResponse.end(), m.p1) != FResponse.end())
        SetCalculated(false);
      return 0;
    case DM_ANSTEXT:
      if (GetAnsText(m.sp1)) m.p1 = 1;
      return 0;
    case DM_SOUTEXT:
      if (GetSouText(m.sp1)) m.p1 = 1;
      return 0;
    case DM_EXPTEXT:
      if (GetExpText(m.sp1)) m.p1 = 1;
      return 0;
    default:
      return DispatchToMessageMacro(sender, m);
  }
}

int32_t TDataPageBase::DispatchToMessageMacro(TDataPageBase* sender, TDocMessage& m) {
  if (!FHaveMessageMacro) return 0;
  TMacro& macro = Macro();
  intptr_t* ints[] = {&m.p1, &m.p2, &m.p3};
  double* reals[] = {&m.ap1, &m.ap2, &m.ap3};
  std::string* texts[] = {&m.sp1, &m.sp2, &m.sp3};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    macro.AddGloabVar("Msg_P" + n + "$", Variant(static_cast<int32_t>(*ints[i])));
    macro.AddGloabVar("Msg_AP" + n + "$", Variant(*reals[i]));
    macro.AddGloabVar("Msg_SP" + n + "$", Variant(*texts[i]));
  }
  const Variant args[] = {Variant(sender ? sender->TableName : std::string()), Variant(m.msg)};
  Variant result;
  if (!macro.CallFunc("OnMessage", args, result)) return 0;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    *ints[i] = macro.GetGloabVar("Msg_P" + n + "$").AsInteger();
    *reals[i] = macro.GetGloabVar("Msg_AP" + n + "$").AsDouble();
    *texts[i] = macro.GetGloabVar("Msg_SP" + n + "$").AsString();
  }
  return result.AsInteger();
}

int32_t TDataPageBase::SendMsgTo(int32_t tagType, TDocMessage& m) {
  return FParentDoc ? FParentDoc->SendMsgTo(this, tagType, m) : -1;
}

int32_t TDataPageBase::SendMsgToAll(TDocMessage& m) {
  return FParentDoc ? FParentDoc->SendMsgToAll(this, m) : -1;
}

int32_t TDataPageBase::SendMsgToName(std::string_view tableName, TDocMessage& m) {
  return FParentDoc ? FParentDoc->SendMsgToName(this, tableName, m) : -1;
}

int32_t TDataPageBase::SendMsgToTable(TDataPageBase* dest, TDocMessage& m) {
  if (!dest) return -1;
  const int32_t result = dest->DispatchMsg(this, m);
  const int32_t count = dest->GetTableCount();
  for (int32_t i = 0; i < count; ++i)
    if (TDataPageBase* sub = dest->GetSubTable(i)) sub->DispatchMsg(this, m);
  return result;
}

int32_t TDataPageBase::SendMsgToChild(TDataPageBase* sender, int32_t tagType, TDocMessage& m) {
  int32_t result = -1;
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count; ++i) {
    TDataPageBase* sub = GetSubTable(i);
    if (!sub) continue;
    if (sub->MatchesType(tagType) && sub != sender) result = sub->DispatchMsg(sender, m);
    if (sub->GetTableCount() > 0) result = sub->SendMsgToChild(sender, tagType, m);
  }
  return result;
}

int32_t TDataPageBase::SendMsgToParentDoc(TDocMessage& m) {
  return FParentDoc ? FParentDoc->DispatchMsg(this, m) : -1;
}

TDataPageBase* TDataPageBase::TableByName(std::string_view name) {
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count; ++i)
    if (TDataPageBase* sub = GetSubTable(i); sub && platform::SameTextAscii(sub->TableName, name))
      return sub;
  return nullptr;
}

TDataPageBase* TDataPageBase::TableByType(int32_t type) {
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count; ++i)
    if (TDataPageBase* sub = GetSubTable(i); sub && sub->FTableType == type) return sub;
  return nullptr;
}

// -- Recalculation ----------------------------------------------------------------------------

void TDataPageBase::ReCalc() {
  if (FCalculating) return;
  FCalculating = true;
  auto reset = platform::ScopeExit([this] { FCalculating = false; });
  if (FCalculated) return;
  BeforeReCalc();
  RunMacroIfPresent("RECALC");
  ReCalcTable();
  SendCalcDoneMsg();
  RunMacroIfPresent("AFTERRECALC");
  DoAfterReCalc();
  SetCalculated(true);
}

namespace {

void AnnounceCalc(TDataPageBase& page, int32_t code) {
  TDocMessage& m = page.FMessage;
  m = TDocMessage();
  m.msg = code;
  m.p1 = page.ChangeMsg();
  m.p2 = page.ChangeLevel() >= 0 ? page.ChangeLevel() : page.CalcLevel();
  page.SendMsgToAll(m);
}

}  // namespace

void TDataPageBase::BeforeReCalc() {
  if (FChangeMsg != 0 || GetCalcLevel() >= 0) AnnounceCalc(*this, DM_BEFORERECALC);
  if (GetCalcLevel() >= 0 && FParentDoc) {
    std::vector<TDataPageBase*> list;
    FParentDoc->GetCalcList(list, GetCalcLevel());
    for (TDataPageBase* page : list) page->ReCalc();
  }
}

void TDataPageBase::SendCalcDoneMsg() {
  if (FChangeMsg != 0 || GetCalcLevel() >= 0) AnnounceCalc(*this, DM_CALCDONE);
}

// -- Stream form ------------------------------------------------------------------------------

namespace {

// Fields 1 to 10 of the page stream form, as stored.
struct TPageStreamHead {
  std::string FileID, Name, TableName, PrintFile;
  int32_t Version = 0, Attrib = 0, Status = 0, Type = 0, Sub = 0, PrintNum = 0;

  // Reads fields 2 to 10 (after the tag); raises EReadError when the stream ends early.
  void ReadAfterTag(TStream& s) {
    StreamReadInt(s, Version);
    StreamReadStr(s, Name);
    StreamReadInt(s, Attrib);
    StreamReadStr(s, TableName);
    StreamReadInt(s, Status);
    StreamReadInt(s, Type);
    StreamReadInt(s, Sub);
    StreamReadStr(s, PrintFile);
    StreamReadInt(s, PrintNum);
  }
};

}  // namespace

void TDataPageBase::SaveToStream(TStream& s) const {
  // The version written is always above 100, so the page's records are written with their
  // packet versions, as a reader of that version reads them; a page read from an old stream
  // (version 100 or below) leaves the switch off behind it.
  PacketSwitches.PacketVersionInStream = true;
  StreamWriteStr(s, Head.FileID);
  StreamWriteInt(s, std::max(FVersion, Head.Version));
  StreamWriteStr(s, Head.Name);
  StreamWriteInt(s, Head.Attrib);
  StreamWriteStr(s, TableName);
  StreamWriteInt(s, static_cast<int32_t>(FStatus));
  StreamWriteInt(s, FTableType);
  StreamWriteInt(s, FTableTypeSub);
  StreamWriteStr(s, FPrintFile);
  StreamWriteInt(s, FPrintNum);
  StreamWriteInt(s, FTag);
  std::string attribs;
  for (const std::string& line : FBgAttribs) attribs += line + "\r\n";
  StreamWriteStr(s, attribs);
  StreamWriteInt(s, FViewRate);
  StreamWriteStrings(s, FMacroList);
  StreamWriteStr(s, FUniqID);
  StreamWriteStr(s, FRems);
}

void TDataPageBase::LoadFromStream(TStream& s) {
  const int64_t start = s.Position();
  std::string tag;
  StreamReadStr(s, tag);
  if (tag != Head.FileID) {
    s.SetPosition(start);
    throw EReadError("错误的文件类型");
  }
  TPageStreamHead head;
  head.ReadAfterTag(s);  // the class decides its own type: the stored one is dropped
  const int32_t version = head.Version;
  int32_t tag32 = FTag, viewRate = FViewRate;
  std::vector<std::string> attribs = FBgAttribs;
  if (version > kVersionWithAttribs) {
    StreamReadInt(s, tag32);
    std::string text;
    StreamReadStr(s, text);
    attribs = SplitLines(text);
    StreamReadInt(s, viewRate);
  }
  FLoadingVer = version;
  Head.Name = std::move(head.Name);
  Head.Attrib = head.Attrib;
  TableName = std::move(head.TableName);
  FStatus = static_cast<uint32_t>(head.Status);
  FPrintFile = std::move(head.PrintFile);
  FPrintNum = head.PrintNum;
  FTag = tag32;
  FBgAttribs = std::move(attribs);
  FViewRate = viewRate;

  PacketSwitches.PacketVersionInStream = version > kVersionWithPacketVersions;
  AfterLoadHeader();
  if (PacketSwitches.AltHeaderMagic) PacketSwitches.PacketVersionInStream = true;
  if (version >= kVersionWithMacro) {
    std::vector<std::string> lines;
    StreamReadStrings(s, lines);
    SetMacroList(lines);
  }
  if (version >= kPageMinVersion) {
    StreamReadStr(s, FUniqID);
    StreamReadStr(s, FRems);
  } else {
    FUniqID.clear();
  }
  FCalculated = false;
  FChanged = false;
  if (!PacketSwitches.SuppressPageInitial) Initial();
}

void TDataPageBase::TakeOverHeader(const TDataPageBase& fresh) {
  Head.Name = fresh.Head.Name;
  Head.Attrib = fresh.Head.Attrib;
  TableName = fresh.TableName;
  FStatus = fresh.FStatus;
  FPrintFile = fresh.FPrintFile;
  FPrintNum = fresh.FPrintNum;
  FTag = fresh.FTag;
  FBgAttribs = fresh.FBgAttribs;
  FViewRate = fresh.FViewRate;
  FUniqID = fresh.FUniqID;
  FRems = fresh.FRems;
  FLoadingVer = fresh.FLoadingVer;
  SetMacroList(fresh.FMacroList);
  FCalculated = false;
  FChanged = false;
}

// -- XML form ---------------------------------------------------------------------------------

template <class V>
void TDataPageBase::XmlFields(V& v) {
  using Self = TDataPageBase;
  v.Elem("FileID", Nested(&Self::Head, &TTableHead::FileID));
  v.Elem("Version", &Self::FVersion);
  v.Elem("Name", Nested(&Self::Head, &TTableHead::Name));
  v.Elem("Attrib", Nested(&Self::Head, &TTableHead::Attrib));
  v.Elem("TableName", &Self::TableName);
  v.Elem("Status", &Self::FStatus);
  v.Elem("TableType", &Self::FTableType);
  v.Elem("TableTypeSub", &Self::FTableTypeSub);
  v.Elem("PrintFile", &Self::FPrintFile);
  v.Elem("PrintNum", &Self::FPrintNum);
  v.Elem("MacroList", &Self::FMacroList);
  v.Elem("Tag", &Self::FTag);
  v.Elem("Attribs", &Self::FBgAttribs);
  v.Elem("ViewRate", &Self::FViewRate);
}

void TDataPageBase::XMLEnCode(platform::XmlNode e) const {
  record_fields::TXmlWriter<TDataPageBase> v(*this, e);
  XmlFields(v);
}

void TDataPageBase::XMLDecode(platform::XmlNode e) {
  record_fields::TXmlReader<TDataPageBase> v(*this, e);
  XmlFields(v);
}

// -- Files ------------------------------------------------------------------------------------

bool TDataPageBase::SaveToAloneFile(const std::string& fileName, std::string* why) const {
  return WriteAloneFile(fileName, "表格保存失败", nullptr, why);
}

bool TDataPageBase::LoadFromAloneFile(const std::string& fileName, std::string* why) {
  return ReadAloneFile(fileName, [this] { AfterAloneLoad(); }, why);
}

void TDataPageBase::LoadPageFile(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) throw Exception("文件未找到！" + fileName);
  TPacketSwitchGuard switches;
  TMemoryStream memory;
  memory.LoadFromFile(fileName);
  // A template header: "GCMB100", a description, the class ID.
  std::string tag;
  bool header = false;
  try {
    StreamReadStr(memory, tag);
    header = tag == kPageTemplateTag;
  } catch (const EReadError&) {
  }
  if (header) {
    std::string description;
    int32_t classID = 0;
    StreamReadStr(memory, description);
    StreamReadInt(memory, classID);
    if (classID != FTableType) throw Exception("表格类型错误!");
  } else {
    memory.SetPosition(0);
  }
  LoadFromStream(memory);
}

// -- Raw page ---------------------------------------------------------------------------------

TObject* TSaveDataPage::CreateInstance(TObject* owner) {
  return new TSaveDataPage(ObjectAs<TDoc>(owner));
}

void TSaveDataPage::LoadDataStream(TStream& stream, int64_t dataSize) {
  TMemoryStream kept;
  ReadStreamBytes(stream, kept, dataSize);
  kept.SetPosition(0);
  TPageStreamHead head;
  StreamReadStr(kept, head.FileID);
  head.ReadAfterTag(kept);
  DataBytes.assign(kept.View());
  Head.FileID = std::move(head.FileID);
  Head.Version = head.Version;
  Head.Name = std::move(head.Name);
  Head.Attrib = head.Attrib;
  TableName = std::move(head.TableName);
  FStatus = static_cast<uint32_t>(head.Status);
  FTableType = head.Type;
  FTableTypeSub = head.Sub;
  FPrintFile = std::move(head.PrintFile);
  FPrintNum = head.PrintNum;
}

void TSaveDataPage::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(DataBytes.data(), DataBytes.size());
}

void TSaveDataPage::AssignFrom(const TDataPageBase* source) {
  if (const auto* raw = ObjectAs<TSaveDataPage>(source)) {
    DataBytes = raw->DataBytes;
  }
  TDataPageBase::AssignFrom(source);
  if (source) {
    FTableType = source->TableType();
    FTableTypeSub = source->TableTypeSub();
  }
}

// -- Page records -----------------------------------------------------------------------------

void WriteDataPageRecordInPlace(TStream& stream, const TDataPageBase& page, bool compress) {
  const int64_t start = stream.Position();
  StreamWriteInt(stream, page.TableType());
  StreamWriteInt(stream, 0);
  if (compress) {
    TZCompressionStream zip(stream, zcFastest);
    page.SaveToStream(zip);
    zip.Finish();
  } else {
    page.SaveToStream(stream);
  }
  const int64_t end = stream.Position();
  // The size field holds 31 bits: a larger record would read back as another.
  if (end - start - 8 > INT32_MAX) throw EWriteError("报表过大，不能暂存");
  stream.SetPosition(start + 4);
  StreamWriteInt(stream, static_cast<int32_t>(end - start - 8));
  stream.SetPosition(end);
}

void WriteDataPageToStream(TStream& stream, const TDataPageBase* page, bool compress) {
  if (!page) {
    StreamWriteInt(stream, 0);
    return;
  }
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  if (memory && !compress && memory->Position() == memory->Size()) {
    // An uncompressed record appended to memory is written in place.
    const int64_t start = memory->Position();
    try {
      WriteDataPageRecordInPlace(*memory, *page, false);
    } catch (...) {
      memory->SetSize(start);  // nothing of a record that failed stays
      throw;
    }
    return;
  }
  TMemoryStream body;
  page->SaveToStream(body);
  std::string bytes(body.View());
  if (compress) bytes = ZCompressBytes(bytes, zcFastest);
  StreamWriteInt(stream, page->TableType());
  StreamWriteInt(stream, static_cast<int32_t>(bytes.size()));
  stream.WriteBuffer(bytes.data(), bytes.size());
}

namespace {

// zlib inflates a byte to at most this many.
constexpr int64_t kMostInflateRatio = 1032;

// The inflated body of a compressed record as it is read. Its size is not stored: the stream
// answers the most the record can inflate to, so that the counts a page checks against the bytes
// left hold it to that (a looser check than against the bytes it holds: for records this process
// wrote itself).
class TRecordInflater final : public TZDecompressionStream {
public:
  TRecordInflater(TStream& source, int64_t size)
      : TZDecompressionStream(source, std::min(kPageRecordInflateLimit, size * kMostInflateRatio)),
        FMost(std::min(kPageRecordInflateLimit, size * kMostInflateRatio)) {}
  int64_t Size() override { return std::max(FMost, TZDecompressionStream::Size()); }

private:
  int64_t FMost;
};

}  // namespace

TPageRecordBody::TPageRecordBody(TStream& stream, bool compressed, bool alone) {
  StreamReadInt(stream, FClassID);
  if (FClassID == 0) return;
  StreamReadInt(stream, FSize);
  if (FSize < 0) throw EReadError("错误的文件类型");
  // The record's bytes, read within the stated size so a page that reads too little or too much
  // cannot move the stream off the next record: a record in memory where it lies, without a copy.
  FBody = &FRaw;
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream); memory && FSize <= memory->Remaining()) {
    const int64_t at = memory->Position();
    FInPlace.emplace(memory->View().substr(static_cast<size_t>(at), static_cast<size_t>(FSize)));
    memory->SetPosition(at + FSize);
    FBody = &*FInPlace;
  } else if (alone && FSize == stream.Remaining()) {
    FBody = &stream;
  } else {
    ReadStreamBytes(stream, FRaw, FSize);
    FRaw.SetPosition(0);
  }
  FCompressed = compressed && FSize > 0;
}

TStream& TPageRecordBody::Body() {
  // A compressed body is inflated as it is read, never whole in memory.
  if (FCompressed && !FInflater) FInflater = std::make_unique<TRecordInflater>(*FBody, FSize);
  return FInflater ? *FInflater : *FBody;
}

TPageRecordBody::~TPageRecordBody() = default;

std::unique_ptr<TDataPageBase> ReadDataPageFromStream(TStream& stream, TDoc* doc, bool compressed,
                                                      bool alone) {
  TPageRecordBody record(stream, compressed, alone);
  if (record.ClassID() == 0) return nullptr;
  std::unique_ptr<TDataPageBase> page = GlobalObjManager().CreateTable(record.ClassID(), doc);
  if (!page && record.Size() < 1) throw EReadError("错误的文件类型");
  // The body inflated whole: the page's counts are checked against the bytes it really holds.
  TMemoryStream inflated;
  TStream* body = &record.Stored();
  if (record.Compressed()) {
    ZDecompressStream(*body, inflated, kPageRecordInflateLimit);
    inflated.SetPosition(0);
    body = &inflated;
  }
  if (page) {
    page->LoadFromStream(*body);
    return page;
  }
  auto rawPage = std::make_unique<TSaveDataPage>(doc);
  rawPage->LoadDataStream(*body, body->Size());
  return rawPage;
}

std::unique_ptr<TDataPageBase> NewPageOfType(std::string_view typeName, const TClassInfo& base, TDoc* doc,
                                             const std::string& name, const std::optional<std::string>& label,
                                             const std::optional<std::string>& printFile, bool visible) {
  TClassRef cls = GlobalObjManager().GetByName(typeName);
  if (!cls || !cls->CanCreate() || !cls->InheritsFrom(base) ||
      !cls->InheritsFrom(TDataPageBase::StaticClass()))
    return nullptr;
  std::unique_ptr<TDataPageBase> page = cls->CreateAs<TDataPageBase>(doc);
  if (!page) return nullptr;
  if (!visible) page->SetStatusBit(psIsHide, true);
  page->TableName = name;
  if (label) page->Head.Name = *label;
  if (printFile) page->SetPrintFile(*printFile);
  return page;
}

std::unique_ptr<TDataPageBase> NewPageOfType(std::string_view typeName, const TClassInfo& base,
                                             const std::string& name, const std::string& label,
                                             const std::string& printFile, bool visible) {
  auto given = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional<std::string>(text); };
  return NewPageOfType(typeName, base, nullptr, name, given(label), given(printFile), visible);
}
