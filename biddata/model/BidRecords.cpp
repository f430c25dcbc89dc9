#include "biddata/model/BidRecords.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "base/core/records/PacketSwitches.h"
#include "base/core/text/NumberHelpers.h"
#include "platform/text/AsciiCase.h"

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

// Passes one kind of field to a stream visitor: the lazy texts (kLazy) or all the others.
template <class TInner, bool kLazy>
class TSplitFields : public record_fields::TFieldVisitor<TSplitFields<TInner, kLazy>> {
public:
  explicit TSplitFields(TInner& inner) : FInner(inner) {}
  int32_t Version() const { return FInner.Version(); }
  template <record_fields::TKind K, class M>
  void Visit(std::string_view name, M field) {
    if constexpr (rec_props::TIsLazyText<M>::value == kLazy) FInner.template Visit<K>(name, field);
  }

private:
  TInner& FInner;
};

// The text fields of a row (plain and lazy).
template <class M>
constexpr bool kTextField = rec_props::TIsLazyText<M>::value;
template <class R>
constexpr bool kTextField<TFieldStr R::*> = true;

// A row's memory copy keeps its text fields as the row holds them (UTF-8) and passes the other
// fields to the stream visitor: the copy is read back only by this process, so the texts need
// no conversion to code page 936 and back, and keep the characters that code page lacks. R is
// const for writing.
template <class TInner, class R>
class TTextsAsHeld : public record_fields::TFieldVisitor<TTextsAsHeld<TInner, R>> {
public:
  TTextsAsHeld(TInner& inner, R& rec, TStream& stream) : FInner(inner), FRec(rec), FStream(stream) {}
  int32_t Version() const { return FInner.Version(); }
  template <record_fields::TKind K, class M>
  void Visit(std::string_view name, M field) {
    using record_fields::Ref;  // and the lazy texts' own, found by their type
    if constexpr (!kTextField<M>) {
      FInner.template Visit<K>(name, field);
    } else if constexpr (std::is_const_v<R>) {
      StreamWriteAnsiStr(FStream, Ref(FRec, field).view());
    } else {
      StreamReadAnsiStr(FStream, FText);
      Ref(FRec, field) = std::string_view(FText);
    }
  }

private:
  TInner& FInner;
  R& FRec;
  TStream& FStream;
  std::string FText;  // the text being read
};

}  // namespace

// The split visitors give the stream form, so fields kept out of the stream stay out.
template <class TInner, bool kLazy>
struct rec_props::TIsStreamVisitor<TSplitFields<TInner, kLazy>> : rec_props::TIsStreamVisitor<TInner> {};
template <class TInner, class R>
struct rec_props::TIsStreamVisitor<TTextsAsHeld<TInner, R>> : rec_props::TIsStreamVisitor<TInner> {};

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

void TQdbRec::SaveToStream(TStream& stream) const {
  if (!PacketSwitches.MemoryCopy) return TFieldRecord::SaveToStream(stream);
  TGenTblBaseRec::SaveToStream(stream);  // the memory copy form, which LoadRowFromStream tells
  record_fields::TStreamWriter<TQdbRec> writer(*this, stream);
  TTextsAsHeld<decltype(writer), const TQdbRec> held(writer, *this, stream);
  TSplitFields<decltype(held), false> plain(held);
  Fields(plain);
  const bool costs = FCosts.Get() != nullptr;
  StreamWriteBool(stream, costs);
  if (!costs) return;
  TSplitFields<decltype(held), true> lazy(held);
  Fields(lazy);
}

void TQdbRec::LoadFromStream(TStream& stream) {
  const bool memoryCopy = LoadRowFromStream(stream);
  record_fields::TStreamReader<TQdbRec> reader(*this, stream);
  if (!memoryCopy) return Fields(reader);
  TTextsAsHeld<decltype(reader), TQdbRec> held(reader, *this, stream);
  TSplitFields<decltype(held), false> plain(held);
  Fields(plain);
  bool costs = false;
  StreamReadBool(stream, costs);
  FCosts.Reset();
  if (!costs) return;
  TSplitFields<decltype(held), true> lazy(held);
  Fields(lazy);
}

void TQdbRec::Clear() {
  std::string xh = std::move(Xh);
  TFieldRecord::Clear();
  Xh = std::move(xh);
  FCosts.Reset();
  if (FClmx) FClmx->Clear();
}
