#include "biddata/model/BidRecords.h"

#include <cmath>

#include "base/core/text/NumberHelpers.h"
#include "platform/AsciiCase.h"

namespace {

// The Xh field of a bill-of-quantities row keeps its place at column 0; the adjusted amount
// Tzhje keeps its place in the count at 93 but shows in no column.
constexpr std::string_view kQdbUnshown = "Tzhje";

// A resource's comparison key: every character at or below the blank dropped, ASCII letters
// lower-cased.
std::string SameKey(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') out += platform::LowerAscii(c);
  return out;
}

// The tolerance of two market prices of the same resource.
constexpr double kSamePriceTolerance = 0.01;

}  // namespace

// -- TClflRec -----------------------------------------------------------------------------------

void TClflRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TClflRec>(0); }

std::string TClflRec::GetValue(int32_t col) const { return CellThenFieldValue(col); }

std::string TClflRec::GetDspValue(int32_t col) const { return CellThenFieldDspValue(col); }

void TClflRec::SetValue(int32_t col, const std::string& text) { CellThenFieldSetValue(col, text); }

// -- TPbMxbRec ----------------------------------------------------------------------------------

void TPbMxbRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TPbMxbRec>(1); }

std::string TPbMxbRec::GetValue(int32_t col) const {
  return col == 0 ? std::to_string(row) : CellThenFieldValue(col);
}

std::string TPbMxbRec::GetDspValue(int32_t col) const {
  return col == 0 ? std::to_string(row) : CellThenFieldDspValue(col);
}

void TPbMxbRec::SetValue(int32_t col, const std::string& text) {
  if (col == 0) TGenTblBaseRec::SetValue(col, text);  // the line number ignores writes
  else CellThenFieldSetValue(col, text);
}

// -- TRcjRec ------------------------------------------------------------------------------------

void TRcjRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TRcjRec>(0); }

std::string TRcjRec::GetValue(int32_t col) const { return CellThenFieldValue(col); }

std::string TRcjRec::GetDspValue(int32_t col) const { return CellThenFieldDspValue(col); }

void TRcjRec::SetValue(int32_t col, const std::string& text) { CellThenFieldSetValue(col, text); }

std::unique_ptr<TStrRec> TRcjRec::NewChild() const {
  auto child = std::make_unique<TPbMxbRec>();
  child->SetOwner(const_cast<TRcjRec*>(this));
  return child;
}

bool TRcjRec::CheckIsSame(const TRcjRec& other) const {
  return SameKey(Cldm) == SameKey(other.Cldm) && SameKey(Clmc + Gg) == SameKey(other.Clmc + other.Gg) &&
         SameKey(Dw) == SameKey(other.Dw) &&
         std::fabs(StrToFloatSafe(Scj) - StrToFloatSafe(other.Scj)) < kSamePriceTolerance;
}

// -- TClmx --------------------------------------------------------------------------------------

TClmx::TClmx() { SetNewRecordClass<TQdbRec>(); }

std::string TClmx::GetKey(const TDataPacket* packet) const {
  const auto* rec = ObjectAs<TQdbRec>(packet);
  return rec ? rec->Xmbm.str() : std::string();
}

// -- TQdbRec ------------------------------------------------------------------------------------

TQdbRec::TQdbRec() = default;
TQdbRec::~TQdbRec() = default;

TClmx& TQdbRec::Clmx() const {
  if (!FClmx) FClmx = std::make_unique<TClmx>();
  return *FClmx;
}

int32_t TQdbRec::ClmxCount() const noexcept { return FClmx ? FClmx->Count() : 0; }

void TQdbRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TQdbRec>(0, {kQdbUnshown}); }

std::string TQdbRec::GetValue(int32_t col) const {
  std::string text;
  GetFieldText(col, text);
  return text;
}

std::string TQdbRec::GetDspValue(int32_t col) const { return GetValue(col); }

void TQdbRec::SetValue(int32_t col, const std::string& text) { SetFieldText(col, text); }

std::unique_ptr<TStrRec> TQdbRec::NewChild() const {
  auto child = std::make_unique<TRcjRec>();
  child->SetOwner(const_cast<TQdbRec*>(this));
  return child;
}

void TQdbRec::Clear() {
  std::string xh = std::move(Xh);
  TFieldRecord::Clear();
  Xh = std::move(xh);
  FCosts.Reset();
  if (FClmx) FClmx->Clear();
}
