#include "biddata/model/GenTblBaseRec.h"

#include <algorithm>

#include "base/core/records/PacketSwitches.h"
#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"

namespace {

// The fewest bytes a cell and an attribute entry take in a stream: a count that claims more
// than the stream can hold is refused before anything is allocated.
constexpr int64_t kMinCellBytes = 2 + 8 + 2;
constexpr int64_t kMinAttribBytes = 4 + 4 + 2 + 4 * 4 + 2;
// The most cells or attribute entries a row holds in a file.
constexpr int32_t kMaxRowCells = 65536;

[[noreturn]] void RaiseCount(const char* what, int32_t n) {
  throw EReadError(std::string(what) + "数错误: " + std::to_string(n));
}

// A count read: raises unless it is from 0 to kMaxRowCells and the stream can still hold
// that many entries of `minBytes` each.
void CheckCount(TStream& stream, int32_t n, int64_t minBytes, const char* what) {
  if (n < 0 || n > kMaxRowCells || n > stream.Remaining() / minBytes) RaiseCount(what, n);
}

int32_t ReadCount(TStream& stream, int64_t minBytes, const char* what) {
  int32_t n = 0;
  StreamReadInt(stream, n);
  CheckCount(stream, n, minBytes, what);
  return n;
}

// The Boolean display of a check cell: false only for a text that reads false (a number 0
// or "False" in any case); any other text, also an unreadable one, counts as true.
bool CheckCellValue(const std::string& text) {
  if (auto number = platform::TryStrToFloat(text)) return *number != 0;
  return !platform::SameTextAscii(text, "FALSE");
}

// The "＋" and "－" of a subtotal row's first column.
constexpr std::string_view kClosedSign = "＋";
constexpr std::string_view kExpandedSign = "－";

// The decimals of a real cell when the row's columns say nothing of its column.
constexpr int kDefaultCellDecimals = 2;

}  // namespace

TGenTblBaseRec::TGenTblBaseRec() = default;
TGenTblBaseRec::~TGenTblBaseRec() = default;

// -- Property table -----------------------------------------------------------------------------

const TRecPropTable& TGenTblBaseRec::StaticPropTable() {
  static const TRecPropTable table(StaticClass(), nullptr, &BuildPropTable);
  return table;
}

void TGenTblBaseRec::BuildPropTable(TRecPropTable& table) {
  table.AddIntegerMethod(
      "ColCount", [](const TDataPacket& r) { return static_cast<const TGenTblBaseRec&>(r).ColCount(); },
      [](TDataPacket& r, int32_t n) { static_cast<TGenTblBaseRec&>(r).SetColCount(n); });
  table.AddMember<TGenTblBaseRec>("IsCount", &TGenTblBaseRec::IsCount);
  table.AddIntegerMethod(
      "CellCount", [](const TDataPacket& r) { return static_cast<const TGenTblBaseRec&>(r).CellCount(); },
      [](TDataPacket& r, int32_t n) { static_cast<TGenTblBaseRec&>(r).SetCellCount(n); });
  table.AddMember<TGenTblBaseRec>("HideRec", &TGenTblBaseRec::HideRec);
}

std::string TGenTblBaseRec::GetValueByName(std::string_view name) const {
  const TRecProp* prop = PropTable().Find(name);
  return prop ? prop->GetText(*this) : std::string();
}

bool TGenTblBaseRec::SetValueByName(std::string_view name, std::string_view text) {
  const TRecProp* prop = PropTable().Find(name);
  if (!prop) return false;
  prop->SetText(*this, text);
  return true;
}

bool TGenTblBaseRec::GetFieldText(int32_t col, std::string& text) const {
  const TRecProp* prop = PropTable().ByColumn(col);
  if (!prop) return false;
  text = prop->GetText(*this);
  return true;
}

bool TGenTblBaseRec::SetFieldText(int32_t col, const std::string& text) {
  const TRecProp* prop = PropTable().ByColumn(col);
  if (!prop) return false;
  prop->SetText(*this, text);
  return true;
}

std::string TGenTblBaseRec::NumberThenFieldValue(int32_t col) const {
  if (col == 0) return std::to_string(row);
  std::string text;
  GetFieldText(col, text);
  return text;
}

std::string TGenTblBaseRec::CellThenFieldValue(int32_t col) const {
  std::string text = TGenTblBaseRec::GetValue(col);
  GetFieldText(col, text);
  return text;
}

std::string TGenTblBaseRec::CellThenFieldDspValue(int32_t col) const {
  std::string text = TGenTblBaseRec::GetDspValue(col);
  GetFieldText(col, text);
  return text;
}

void TGenTblBaseRec::CellThenFieldSetValue(int32_t col, const std::string& text) {
  TGenTblBaseRec::SetValue(col, text);
  SetFieldText(col, text);
}

// -- Cells and attribute entries ------------------------------------------------------------------

TParaCell* TGenTblBaseRec::GetVarCell(int32_t col) const {
  const int32_t last = GetLastFixedCol();
  if (col <= last || col > last + ColCount()) return nullptr;
  return FCols[static_cast<size_t>(col - last - 1)].get();
}

const TCellAttribs* TGenTblBaseRec::GetCellAttribs(int32_t i) const {
  if (i < 0 || i >= FCellCount) return nullptr;
  const auto index = static_cast<size_t>(i);
  return index < FCellAttrs.size() && FCellAttrs[index] ? FCellAttrs[index].get() : &TCellAttribs::Default();
}

TCellAttribs* TGenTblBaseRec::GetCellAttribs(int32_t i) {
  if (i < 0 || i >= FCellCount) return nullptr;
  const auto index = static_cast<size_t>(i);
  if (index >= FCellAttrs.size()) FCellAttrs.resize(index + 1);
  if (!FCellAttrs[index]) FCellAttrs[index] = std::make_unique<TCellAttribs>();
  return FCellAttrs[index].get();
}

void TGenTblBaseRec::SetColCount(int32_t n) {
  if (n < 0) n = 0;
  FCols.resize(static_cast<size_t>(n));
  for (auto& cell : FCols)
    if (!cell) cell = std::make_unique<TParaCell>();
}

void TGenTblBaseRec::SetCellCount(int32_t n) {
  FCellCount = std::max(n, 0);
  if (FCellAttrs.size() > static_cast<size_t>(FCellCount)) FCellAttrs.resize(static_cast<size_t>(FCellCount));
}

// Rows without entries, nearly all of them, are only read: a load clears every row's entries.
void TGenTblBaseRec::ClearAttrs() {
  if (!FCellAttrs.empty()) FCellAttrs.clear();
}

namespace {

std::string DefaultAttribBytesFor(bool withVersion) {
  TPacketSwitchGuard guard;
  PacketSwitches.PacketVersionInStream = withVersion;
  TMemoryStream s;
  TCellAttribs::Default().SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// The stream form of a default attribute entry, written for every entry a row does not keep;
// packet streams carry their version or not as the calling thread's switch says.
const std::string& DefaultAttribBytes() {
  static const std::string bytes[2] = {DefaultAttribBytesFor(false), DefaultAttribBytesFor(true)};
  return bytes[PacketSwitches.PacketVersionInStream ? 1 : 0];
}

}  // namespace

// -- Row operations -----------------------------------------------------------------------------

int32_t TGenTblBaseRec::ShowRows() const { return HideRec ? 0 : TAdvStrRec::ShowRows(); }

std::string TGenTblBaseRec::GetValue(int32_t col) const {
  if (ColCount() <= 0 || col <= GetLastFixedCol()) return {};
  const TParaCell* cell = GetVarCell(col);
  return cell ? cell->Express : std::string();
}

void TGenTblBaseRec::SetValue(int32_t col, const std::string& text) {
  if (TParaCell* cell = GetVarCell(col)) cell->Express = text;
}

std::string_view TGenTblBaseRec::SubtotalSign() const {
  if (rtype != dtTotal) return {};
  if (status == dsClose) return kClosedSign;
  if (status == dsExpand) return kExpandedSign;
  return {};
}

std::string TGenTblBaseRec::GetDspValue(int32_t col) const {
  if (col == 0 && !SubtotalSign().empty()) return std::string(SubtotalSign());
  const TParaCell* cell = GetVarCell(col);
  if (!cell) return {};
  switch (cell->DType()) {
    case kCellNumber: {
      const TTableField* field = FindShowField(col);
      return FormatFloatEx(15, field ? field->DecNum : kDefaultCellDecimals, cell->Value());
    }
    case kCellCheck: return BoolToStrEx(CheckCellValue(cell->Express));
    default: return cell->Express;
  }
}

// -- Packet protocol ------------------------------------------------------------------------------

void TGenTblBaseRec::SaveToStream(TStream& stream) const {
  TAdvStrRec::SaveToStream(stream);
  StreamWriteBool(stream, IsCount);
  StreamWriteInt(stream, ColCount());
  for (const auto& cell : FCols) cell->SaveToStream(stream);
  if (PacketSwitches.MemoryCopy) {
    // Only the entries kept: a bill row has about a hundred, nearly all at their defaults. The
    // count is written as -1 - count, which no file holds, so that form is never taken for the
    // other.
    StreamWriteInt(stream, -1 - CellCount());
    StreamWriteInt(stream, static_cast<int32_t>(FCellAttrs.size()));
    for (const auto& entry : FCellAttrs) {
      StreamWriteBool(stream, entry != nullptr);
      if (entry) entry->SaveToStream(stream);
    }
    return;
  }
  StreamWriteInt(stream, CellCount());
  const std::string& defaultBytes = DefaultAttribBytes();
  for (int32_t i = 0; i < FCellCount; ++i) {
    const auto index = static_cast<size_t>(i);
    if (index < FCellAttrs.size() && FCellAttrs[index]) FCellAttrs[index]->SaveToStream(stream);
    else stream.WriteBuffer(defaultBytes.data(), defaultBytes.size());
  }
}

void TGenTblBaseRec::LoadFromStream(TStream& stream) { LoadRowFromStream(stream); }

bool TGenTblBaseRec::LoadRowFromStream(TStream& stream) {
  TAdvStrRec::LoadFromStream(stream);
  bool isCount = false;
  StreamReadBool(stream, isCount);
  std::vector<std::unique_ptr<TParaCell>> cells(static_cast<size_t>(ReadCount(stream, kMinCellBytes, "单元")));
  for (auto& cell : cells) {
    cell = std::make_unique<TParaCell>();
    cell->LoadFromStream(stream);
  }
  std::vector<std::unique_ptr<TCellAttribs>> entries;
  int32_t entryCount = 0;
  StreamReadInt(stream, entryCount);
  const bool memoryCopy = entryCount < 0 && PacketSwitches.MemoryCopy;
  if (memoryCopy) {
    // A memory copy: the number of entries as -1 - count, then the kept ones, each after a flag.
    entryCount = -1 - entryCount;
    if (entryCount > kMaxRowCells) RaiseCount("单元属性", entryCount);
    const int32_t kept = ReadCount(stream, 1, "单元属性");
    if (kept > entryCount) RaiseCount("单元属性", kept);
    entries.resize(static_cast<size_t>(kept));
    for (auto& entry : entries) {
      bool held = false;
      StreamReadBool(stream, held);
      if (!held) continue;
      entry = std::make_unique<TCellAttribs>();
      entry->LoadFromStream(stream);
    }
  } else {
    CheckCount(stream, entryCount, kMinAttribBytes, "单元属性");
    auto read = std::make_unique<TCellAttribs>();
    for (int32_t i = 0; i < entryCount; ++i) {
      read->LoadFromStream(stream);
      if (read->IsDefault()) continue;
      entries.resize(static_cast<size_t>(i) + 1);
      entries.back() = std::move(read);
      read = std::make_unique<TCellAttribs>();
    }
  }
  IsCount = isCount;
  FCols.swap(cells);
  FCellAttrs.swap(entries);
  FCellCount = entryCount;
  return memoryCopy;
}

void TGenTblBaseRec::AssignFrom(const TDataPacket* source) {
  if (const auto* from = ObjectAs<TGenTblBaseRec>(source); from && from != this) {
    SetColCount(from->ColCount());
    IsCount = from->IsCount;
    SetCellCount(from->CellCount());
    for (size_t i = 0; i < FCols.size(); ++i) FCols[i]->AssignFrom(from->FCols[i].get());
    FCellAttrs.clear();
    FCellAttrs.resize(from->FCellAttrs.size());
    for (size_t i = 0; i < FCellAttrs.size(); ++i)
      if (const TCellAttribs* entry = from->FCellAttrs[i].get()) {
        FCellAttrs[i] = std::make_unique<TCellAttribs>();
        FCellAttrs[i]->AssignFrom(entry);
      }
  }
  TAdvStrRec::AssignFrom(source);
}

void TGenTblBaseRec::Clear() {
  TDataPacket::Clear();
  IsCount = false;
  for (auto& cell : FCols) cell->Empty();
  ClearAttrs();
  HideRec = false;
}

void TGenTblBaseRec::XMLEnCode(platform::XmlNode element) const {
  TAdvStrRec::XMLEnCode(element);
  if (!FCols.empty()) {
    XmlNode cols = XmlAddChild(element, "Cols");
    for (const auto& cell : FCols) cell->XMLEnCode(XmlAddChild(cols, TParaCell::StaticClass().Name()));
  }
  XmlWriteInt(element, "ColCount", ColCount());
  XmlWriteBool(element, "IsCount", IsCount);
  XmlWriteInt(element, "CellCount", CellCount());
}

void TGenTblBaseRec::XMLDecode(platform::XmlNode element) {
  // The row's own elements are read and checked first, so a refused count leaves the row as
  // it was.
  std::vector<std::unique_ptr<TParaCell>> cells;
  if (XmlNode cols = XmlFindChild(element, "Cols"))
    for (XmlNode c = cols.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      if (cells.size() >= static_cast<size_t>(kMaxRowCells)) RaiseCount("单元", kMaxRowCells + 1);
      cells.push_back(std::make_unique<TParaCell>());
      cells.back()->XMLDecode(c);
    }
  int32_t colCount = 0, cellCount = 0;
  bool isCount = false;
  XmlReadInt(element, "ColCount", colCount);
  XmlReadBool(element, "IsCount", isCount);
  XmlReadInt(element, "CellCount", cellCount);
  if (colCount > kMaxRowCells) RaiseCount("单元", colCount);
  if (cellCount > kMaxRowCells) RaiseCount("单元属性", cellCount);
  TAdvStrRec::XMLDecode(element);
  FCols.swap(cells);
  SetColCount(colCount);
  IsCount = isCount;
  SetCellCount(cellCount);
}

void TGenTblBaseRec::SwapContent(TDataPacket& fresh) noexcept {
  TAdvStrRec::SwapContent(fresh);
  auto& other = static_cast<TGenTblBaseRec&>(fresh);
  std::swap(IsCount, other.IsCount);
  std::swap(HideRec, other.HideRec);
  FCols.swap(other.FCols);
  FCellAttrs.swap(other.FCellAttrs);
  std::swap(FCellCount, other.FCellCount);
}
