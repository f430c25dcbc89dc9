#include "PrintMan/reports/ReportItems.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <new>
#include <unordered_map>

#include "base/core/text/TextHelpers.h"
#include "platform/Exception.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlDom.h"

struct TPrintTreeRowBlocks::TBlock {
  // The rows not yet deleted, plus one while a scope still carves rows out of the block.
  std::atomic<uint32_t> Live{1};
  uint32_t Used = 0;
  uint32_t Capacity = 0;
};

namespace {

// Every row lies behind a head naming the block it was carved from (none: a heap block of its
// own), so that deleting it needs to know nothing else.
struct alignas(16) TRowHead {
  TPrintTreeRowBlocks::TBlock* Block;
};
static_assert(alignof(TPrintTreeTblRec) <= alignof(TRowHead));

constexpr size_t kRowSlot = (sizeof(TRowHead) + sizeof(TPrintTreeTblRec) + 15) / 16 * 16;
constexpr size_t kBlockHead = (sizeof(TPrintTreeRowBlocks::TBlock) + 15) / 16 * 16;
// Blocks grow from a few rows to about 64 KB: a small load wastes little, a large one makes
// few allocations, and no block is large enough to be mapped from the system on its own.
constexpr uint32_t kFirstCapacity = 8;
constexpr uint32_t kMaxCapacity = static_cast<uint32_t>(65536 / kRowSlot);

thread_local TPrintTreeRowBlocks* tRowBlocks = nullptr;

void ReleaseBlock(TPrintTreeRowBlocks::TBlock* block) noexcept {
  if (block->Live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block->~TBlock();
    ::operator delete(static_cast<void*>(block));
  }
}

// The extension of a file name with its dot ("\" and "/" separate folders); empty when none.
std::string_view ExtensionOf(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace

TReportDataType TemplateTypeOfFile(std::string_view fileName) {
  std::string_view ext = ExtensionOf(fileName);
  if (platform::SameTextAscii(ext, ".pRpt")) return rptDesign;
  if (platform::SameTextAscii(ext, ".uRpt")) return rptUserDesign;
  return rptNone;
}

// -- TPrintTreeTblRec -----------------------------------------------------------------------------

TPrintTreeTblRec::TPrintTreeTblRec() { SetMinVersion(kVersion); }

void* TPrintTreeTblRec::operator new(size_t size) {
  if (size == sizeof(TPrintTreeTblRec) && tRowBlocks) return tRowBlocks->Carve();
  auto* head = static_cast<TRowHead*>(::operator new(sizeof(TRowHead) + size));
  head->Block = nullptr;
  return head + 1;
}

void TPrintTreeTblRec::operator delete(void* row, size_t) noexcept {
  if (!row) return;
  TRowHead* head = static_cast<TRowHead*>(row) - 1;
  if (head->Block) ReleaseBlock(head->Block);
  else ::operator delete(static_cast<void*>(head));
}

TPrintTreeRowBlocks::TPrintTreeRowBlocks() noexcept : FOuter(tRowBlocks), FNextCapacity(kFirstCapacity) {
  tRowBlocks = this;
}

TPrintTreeRowBlocks::~TPrintTreeRowBlocks() {
  tRowBlocks = FOuter;
  if (FBlock) ReleaseBlock(FBlock);
}

void* TPrintTreeRowBlocks::Carve() {
  if (!FBlock || FBlock->Used == FBlock->Capacity) {
    const uint32_t capacity = FNextCapacity;
    void* memory = ::operator new(kBlockHead + capacity * kRowSlot);
    if (FBlock) ReleaseBlock(FBlock);
    FBlock = new (memory) TBlock;
    FBlock->Capacity = capacity;
    FNextCapacity = std::min(capacity * 2, kMaxCapacity);
  }
  auto* head = reinterpret_cast<TRowHead*>(reinterpret_cast<std::byte*>(FBlock) + kBlockHead +
                                           size_t{FBlock->Used} * kRowSlot);
  ++FBlock->Used;
  FBlock->Live.fetch_add(1, std::memory_order_relaxed);
  head->Block = FBlock;
  return head + 1;
}

void TPrintTreeTblRec::SaveToStream(TStream& stream) const {
  TAdvStrRec::SaveToStream(stream);
  StreamWriteStr(stream, ReportName);
  StreamWriteStr(stream, PrintDef);
  StreamWriteStr(stream, RefTable);
  StreamWriteBool(stream, DefaultSel);
  StreamWriteInt(stream, PrintTblType);
  StreamWriteBool(stream, Enabled);
  StreamWriteBool(stream, Splitter);
  StreamWriteStr(stream, DocGUID);
  StreamWriteBool(stream, IsMenu);
  StreamWriteStr(stream, PrintDefEx);
  StreamWriteStr(stream, FileName);
  StreamWriteStr(stream, RootDir);
}

void TPrintTreeTblRec::LoadFromStream(TStream& stream) {
  TAdvStrRec::LoadFromStream(stream);
  StreamReadStr(stream, ReportName);
  StreamReadStr(stream, PrintDef);
  StreamReadStr(stream, RefTable);
  StreamReadBool(stream, DefaultSel);
  StreamReadInt(stream, PrintTblType);
  StreamReadBool(stream, Enabled);
  StreamReadBool(stream, Splitter);
  StreamReadStr(stream, DocGUID);
  StreamReadBool(stream, IsMenu);
  const int32_t version = LoadVersion();
  if (version > 300) StreamReadStr(stream, PrintDefEx);
  if (version > 301) StreamReadStr(stream, FileName);
  if (version > 1002) StreamReadStr(stream, RootDir);
}

void TPrintTreeTblRec::AssignFrom(const TDataPacket* source) {
  TFieldRecord::AssignFrom(source);
  if (const auto* from = ObjectAs<TPrintTreeTblRec>(source); from && from != this) {
    UsedTag = from->UsedTag;
    Doc = from->Doc;
    IsGroup = from->IsGroup;
  }
}

void TPrintTreeTblRec::ResetWorkFields() noexcept {
  UsedTag = false;
  IsGroup = false;
  Doc = nullptr;
  GroupIndex = -1;
  GroupType = kOwnerSystem;
  SelNum = 0;
  OrderKey = -1;
  FFileNameEx.clear();
}

void TPrintTreeTblRec::Clear() {
  TFieldRecord::Clear();
  ResetWorkFields();
}

std::string TPrintTreeTblRec::GetValue(int32_t col) const {
  if (col == 0) return std::to_string(row);
  if (col == 1) return ReportName;
  return {};
}

std::string TPrintTreeTblRec::GetDspValue(int32_t col) const { return GetValue(col); }

void TPrintTreeTblRec::SetValue(int32_t col, const std::string& text) {
  if (col == 1) ReportName = text;
}

bool TPrintTreeTblRec::EnableEdit(int32_t col) { return col == 1 && GroupType == kOwnerPrivate; }

int32_t TPrintTreeTblRec::ShowRows() const {
  if (IsGroup) return 0;
  if (TreeContext && GroupIndex >= 0 && GroupIndex != TreeContext->CurGroupIndex) return 0;
  return TAdvStrRec::ShowRows();
}

const std::string& TPrintTreeTblRec::FileNameEx() const {
  FFileNameEx = RootDir + FileName;
  return FFileNameEx;
}

TReportDataType TPrintTreeTblRec::ReportDataType() const {
  if (ReportName == kSplitCaption) return rptSplit;
  if (TReportDataType t = TemplateTypeOfFile(FileNameEx()); t != rptNone) return t;
  if (!RefTable.empty()) return rptFunc;
  if (!RootDir.empty()) return rptMenu;
  return rptNone;
}

// -- TSavedOrder ---------------------------------------------------------------------------------

TSavedOrder::TRow TSavedOrder::RowOf(const TPrintTreeTblRec& rec) {
  return TRow{rec.DocGUID, rec.ReportName, rec.PrintDef, rec.CheckBox,
              rec.rtype == dtData && (!rec.RefTable.empty() || !rec.FileName.empty())};
}

void TSavedOrder::Reserve(size_t rows) { FRows.reserve(rows); }

TSavedOrder::TText TSavedOrder::Keep(std::string_view text) {
  if (FText.size() + text.size() > UINT32_MAX) throw EReadError("报表顺序过大");
  TText kept{static_cast<uint32_t>(FText.size()), static_cast<uint32_t>(text.size())};
  FText.append(text);
  return kept;
}

void TSavedOrder::Add(const TPrintTreeTblRec& rec) {
  const TRow row = RowOf(rec);
  TEntry entry;
  // The rows of one document follow each other: its GUID is kept once.
  if (!FRows.empty() && Text(FRows.back().DocGUID) == row.DocGUID) entry.DocGUID = FRows.back().DocGUID;
  else entry.DocGUID = Keep(row.DocGUID);
  entry.ReportName = Keep(row.ReportName);
  entry.PrintDef = Keep(row.PrintDef);
  entry.CheckBox = row.CheckBox;
  entry.Report = row.Report;
  FRows.push_back(entry);
}

TSavedOrder::TRow TSavedOrder::Row(size_t i) const {
  const TEntry& entry = FRows[i];
  return TRow{Text(entry.DocGUID), Text(entry.ReportName), Text(entry.PrintDef), entry.CheckBox, entry.Report};
}

// -- TReportItem --------------------------------------------------------------------------------

void TReportItem::SaveToStream(TStream& stream) const {
  TDataPacket::SaveToStream(stream);
  StreamWriteStr(stream, Caption);
  StreamWriteInt(stream, Deep);
  StreamWriteStr(stream, PrintDef);
  StreamWriteStr(stream, PrintDefEx);
  StreamWriteStr(stream, XgTable);
  StreamWriteBool(stream, HzTable);
  StreamWriteStr(stream, EnableFun);
  StreamWriteStr(stream, Memo);
  StreamWriteBool(stream, SubHzTable);
}

void TReportItem::LoadFromStream(TStream& stream) {
  TDataPacket::LoadFromStream(stream);
  StreamReadStr(stream, Caption);
  StreamReadInt(stream, Deep);
  StreamReadStr(stream, PrintDef);
  StreamReadStr(stream, PrintDefEx);
  StreamReadStr(stream, XgTable);
  StreamReadBool(stream, HzTable);
  StreamReadStr(stream, EnableFun);
  StreamReadStr(stream, Memo);
  StreamReadBool(stream, SubHzTable);
}

// -- Lists --------------------------------------------------------------------------------------

TReportItems::TReportItems() { SetNewRecordClass<TReportItem>(); }

TPrintReportDef::TPrintReportDef() { SetNewRecordClass<TReportGroup>(); }

// -- The folder list file -------------------------------------------------------------------------

void ReadReportList(TReportItems& items, std::string_view bytes) {
  const std::string text = DecodeTextFile(bytes);
  // A file marked as UTF-8 whose bytes are not is not well formed: read on, its texts would be
  // no text the program can show or write again.
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
    if (const size_t bad = platform::FirstInvalidUtf8(text); bad != std::string_view::npos)
      throw Exception("XML格式错误：不是UTF-8编码的文字，在第" + std::to_string(bad + kUtf8Mark.size() + 1) + "字节");
  platform::XmlDocument document;
  document.LoadText(text);
  if (!document.DocumentElement() || document.DocumentElement().Name() != items.GetXMLRootName())
    throw Exception("不是报表目录文件");
  items.SetXMLText(text);
}

namespace {

// The element holding the items of a list's XML form.
platform::XmlNode ItemsElement(const platform::XmlDocument& document) {
  platform::XmlNode root = document.DocumentElement();
  return root ? root.FindChild("FDataList") : platform::XmlNode();
}

}  // namespace

std::string MergedReportListFile(const TReportItems& items, std::string_view oldBytes) {
  platform::XmlDocument fresh;
  fresh.LoadText(items.XMLText());
  // Laid out as the list's own XML file writer lays it out, so an unchanged list compares
  // equal to the file.
  auto bytesOf = [](const platform::XmlDocument& document) { return document.Bytes() + "\r\n"; };
  const std::string alone = bytesOf(fresh);
  platform::XmlDocument old;
  if (oldBytes.empty()) return alone;
  try {
    old.LoadBytes(oldBytes);
  } catch (const std::exception&) {
    return alone;  // a damaged file is replaced
  }
  // The old items by caption, each caption's in file order: each new item takes the first old
  // one of its caption not yet taken.
  std::unordered_map<std::string_view, std::deque<platform::XmlNode>> olds;
  if (platform::XmlNode list = ItemsElement(old))
    for (platform::XmlNode n = list.FirstChild(); n; n = n.NextSibling())
      if (n.IsElement()) olds[n.AttributeValue("Caption")].push_back(n);
  if (platform::XmlNode list = ItemsElement(fresh)) {
    for (platform::XmlNode n = list.FirstChild(); n; n = n.NextSibling()) {
      if (!n.IsElement()) continue;
      const auto match = olds.find(n.AttributeValue("Caption"));
      if (match == olds.end() || match->second.empty()) continue;
      const platform::XmlNode kept = match->second.front();
      match->second.pop_front();
      for (platform::XmlAttribute a = kept.FirstAttribute(); a; a = a.Next())
        if (!n.HasAttribute(a.Name())) n.SetAttribute(a.Name(), a.Value());
      for (platform::XmlNode c = kept.FirstChild(); c; c = c.NextSibling())
        if (!c.IsElement() || !n.FindChild(c.Name())) n.AppendCopy(c);
    }
  }
  // What the old file held is kept only while the file written still reads as the list: a name
  // in an old file whose bytes are not in the encoding it states cannot be written in this
  // file's, and the file would no longer read. The list alone is written then.
  std::string merged = bytesOf(fresh);
  try {
    TReportItems back;
    ReadReportList(back, merged);
    if (back.Count() == items.Count()) return merged;
  } catch (const std::exception&) {
  }
  return alone;
}
