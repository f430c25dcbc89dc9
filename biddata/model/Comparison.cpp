#include "biddata/model/Comparison.h"

#include "base/core/streams/Streams.h"
#include "biddata/model/ConfigListFile.h"
#include "doc/model/DataPage.h"
#include "macro/lang/SharedEvaluator.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"

namespace {

constexpr int32_t kCellVersion = 1200;
// Streams above this version carry the text array; above the next one also XValue.
constexpr int32_t kCellArrayVersion = 1100;
constexpr int32_t kCellXValueVersion = 1101;
// The least bytes one stored cell takes (header and fixed fields), for the count checks.
constexpr int64_t kMinComparedCellBytes = 16;

}  // namespace

// -- TDCellData ------------------------------------------------------------------------------

TDCellData::TDCellData() { SetMinVersion(kCellVersion); }

void TDCellData::Setexpression(std::string_view text) {
  Fexpression = text;
  Recalc();
}

void TDCellData::SetTzxs(std::string_view text) {
  FTzxs = text;
  Recalc();
}

void TDCellData::SetDecimalDec(int32_t value) {
  FDecimalDec = value;
  Recalc();
}

// A real cell evaluates its expression (in the owner's context when it has one) and applies
// the factor; an integer cell reads its expression as a number; a text cell keeps its value.
void TDCellData::Recalc() {
  if (FnType == kCellReal) {
    if (FOwnerTable) FValue = platform::TryStrToFloat(FOwnerTable->GetExpValue(Fexpression).AsString()).value_or(0);
    else FValue = CalFormulaOrZero(Fexpression);
    if (!FTzxs.empty()) FValue *= CalFormulaOrZero(FTzxs);
  } else if (FnType == kCellInteger) {
    FValue = platform::TryStrToInt(Fexpression).value_or(0);
  }
}

void TDCellData::SaveToStream(TStream& stream) const {
  TDataPacket::SaveToStream(stream);
  StreamWriteInt(stream, FnType);
  StreamWriteDouble(stream, FValue);
  StreamWriteStr(stream, Fexpression);
  StreamWriteStr(stream, FTzxs);
  StreamWriteInt(stream, FDecimalDec);
  StreamWriteStrings(stream, FExXsArr);
  StreamWriteDouble(stream, FXValue);
}

void TDCellData::LoadFromStream(TStream& stream) {
  TDataPacket::LoadFromStream(stream);
  int32_t type = 0, decimals = 0;
  double value = 0, xValue = FXValue;
  std::string expression, factor;
  std::vector<std::string> texts = FExXsArr;
  StreamReadInt(stream, type);
  StreamReadDouble(stream, value);
  StreamReadStr(stream, expression);
  StreamReadStr(stream, factor);
  StreamReadInt(stream, decimals);
  if (LoadVersion() > kCellArrayVersion) {
    StreamReadStrings(stream, texts);
    texts.resize(1);
  }
  if (LoadVersion() > kCellXValueVersion) StreamReadDouble(stream, xValue);
  FnType = type;
  FValue = value;
  Fexpression = std::move(expression);
  FTzxs = std::move(factor);
  FDecimalDec = decimals;
  FExXsArr = std::move(texts);
  FXValue = xValue;
}

void TDCellData::XMLEnCode(platform::XmlNode element) const {
  TDataPacket::XMLEnCode(element);
  XmlWriteInt(element, "ntype", FnType);
  XmlWriteFloat(element, "value", FValue);
  XmlWriteStr(element, "expression", Fexpression);
  XmlWriteStr(element, "Tzxs", FTzxs);
  XmlWriteInt(element, "DecimalDec", FDecimalDec);
  XmlWriteStrings(element, "ExXsArr", FExXsArr);
  XmlWriteFloat(element, "XValue", FXValue);
}

void TDCellData::XMLDecode(platform::XmlNode element) {
  TDataPacket::XMLDecode(element);
  XmlReadInt(element, "ntype", FnType);
  XmlReadFloat(element, "value", FValue);
  XmlReadStr(element, "expression", Fexpression);
  XmlReadStr(element, "Tzxs", FTzxs);
  XmlReadInt(element, "DecimalDec", FDecimalDec);
  XmlReadStrings(element, "ExXsArr", FExXsArr);
  XmlReadFloat(element, "XValue", FXValue);
}

void TDCellData::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* from = ObjectAs<TDCellData>(source);
  if (!from || from == this) return;
  FnType = from->FnType;
  FValue = from->FValue;
  Fexpression = from->Fexpression;
  FTzxs = from->FTzxs;
  FDecimalDec = from->FDecimalDec;
  FOwnerTable = from->FOwnerTable;
  FExXsArr = from->FExXsArr;
  FXValue = from->FXValue;
}

void TDCellData::Clear() {
  TDataPacket::Clear();
  FnType = kCellText;
  FValue = 0;
  Setexpression("");
  FTzxs.clear();
  FDecimalDec = 2;
  FOwnerTable = nullptr;
  FXValue = 0;
  for (std::string& text : FExXsArr) text.clear();
}

// -- TZivGenContrastBaseRec --------------------------------------------------------------------

namespace {

std::unique_ptr<TDCellData> CopyCell(const TDCellData& cell) {
  auto copy = std::make_unique<TDCellData>();
  copy->AssignFrom(&cell);
  return copy;
}

void WriteCells(TStream& stream, const TZivGenContrastBaseRec::TCells& cells) {
  StreamWriteInt(stream, static_cast<int32_t>(cells.size()));
  for (const auto& cell : cells) cell->SaveToStream(stream);
}

void ReadCells(TStream& stream, TZivGenContrastBaseRec::TCells& cells) {
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0 || count > stream.Remaining() / kMinComparedCellBytes)
    throw EReadError("比较单元数目错误: " + std::to_string(count));
  cells.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto cell = std::make_unique<TDCellData>();
    cell->LoadFromStream(stream);
    cells.push_back(std::move(cell));
  }
}

}  // namespace

TZivGenContrastBaseRec::TZivGenContrastBaseRec() = default;
TZivGenContrastBaseRec::~TZivGenContrastBaseRec() = default;

TDCellData* TZivGenContrastBaseRec::GetCellRecByCol(int32_t col) const {
  const auto keys = static_cast<int32_t>(KeyCols.size());
  const auto compared = static_cast<int32_t>(CtaCols.size());
  if (col >= 1 && col <= keys) return KeyCols[static_cast<size_t>(col - 1)].get();
  if (col > keys && col <= keys + compared) return CtaCols[static_cast<size_t>(col - keys - 1)].get();
  return nullptr;
}

std::string TZivGenContrastBaseRec::GetValue(int32_t col) const { return GetDspValue(col); }

std::string TZivGenContrastBaseRec::GetDspValue(int32_t col) const {
  if (col == 0) return std::string(static_cast<size_t>(std::max(deep - 1, 0)), ' ') + std::to_string(row);
  const TDCellData* cell = GetCellRecByCol(col);
  return cell ? cell->expression() : std::string();
}

int32_t TZivGenContrastBaseRec::ShowRows() const { return IsHide ? 0 : TAdvStrRec::ShowRows(); }

void TZivGenContrastBaseRec::SaveToStream(TStream& stream) const {
  TAdvStrRec::SaveToStream(stream);
  WriteCells(stream, KeyCols);
  WriteCells(stream, CtaCols);
}

void TZivGenContrastBaseRec::LoadFromStream(TStream& stream) {
  // The row part and the cells are read into a fresh row and taken over when all were read.
  TZivGenContrastBaseRec fresh;
  fresh.TAdvStrRec::LoadFromStream(stream);
  ReadCells(stream, fresh.KeyCols);
  ReadCells(stream, fresh.CtaCols);
  TAdvStrRec::AssignFrom(&fresh);
  KeyCols = std::move(fresh.KeyCols);
  CtaCols = std::move(fresh.CtaCols);
}

void TZivGenContrastBaseRec::AssignFrom(const TDataPacket* source) {
  const auto* from = ObjectAs<TZivGenContrastBaseRec>(source);
  if (from && from != this) {
    TCells keys, compared;
    for (const auto& cell : from->KeyCols) keys.push_back(CopyCell(*cell));
    for (const auto& cell : from->CtaCols) compared.push_back(CopyCell(*cell));
    KeyCols = std::move(keys);
    CtaCols = std::move(compared);
  }
  TAdvStrRec::AssignFrom(source);
}

void TZivGenContrastBaseRec::Clear() {
  TAdvStrRec::Clear();
  KeyCols.clear();
  CtaCols.clear();
  CtaGuids.clear();
  CtaDetails.clear();
  CurColName.clear();
  RelRec = nullptr;
}

// -- Configuration -----------------------------------------------------------------------------

TZivCtaTablesDefRec::TZivCtaTablesDefRec() {
  CtaTableCols.SetNewRecordClass<TZivCtaTableColsDefRec>();
  KeyTableCols.SetNewRecordClass<TZivCtaTableColsDefRec>();
}

void TZivCtaTablesDefRec::Clear() {
  TFieldRecord::Clear();
  NeedContrast = true;
  NeedConfig = true;
  SortCol = -1;
}

TZivCtaTableManager::TZivCtaTableManager() { SetNewRecordClass<TZivCtaTablesDefRec>(); }

std::string TZivCtaTableManager::GetDefaultFile() const { return SystemConfigFile(kCtaTablesFile); }

TZivCtaTablesDefRec* TZivCtaTableManager::GetRecByTableName(std::string_view tableName,
                                                            std::string_view typeName) const {
  return FindTableEntry<TZivCtaTablesDefRec>(*this, tableName, typeName);
}

TZivCtaTableManager& ZivCtaTableManager() { return SharedConfig<TZivCtaTableManager>(); }

void CreateZivCtaTableManager() { SharedConfigSlot<TZivCtaTableManager>() = std::make_unique<TZivCtaTableManager>(); }

void FreeZivCtaTableManager() { SharedConfigSlot<TZivCtaTableManager>().reset(); }
