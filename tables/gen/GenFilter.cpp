#include "tables/gen/GenFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/core/text/ConditionText.h"
#include "base/core/text/PyCode.h"
#include "base/core/text/TextHelpers.h"
#include "macro/lang/Express.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"

// -- TFilterColData -----------------------------------------------------------------------------

TFilterColData::~TFilterColData() = default;

void TFilterColData::AssignFrom(const TDataPacket* source) {
  TFieldRecord::AssignFrom(source);
  if (const auto* from = ObjectAs<TFilterColData>(source); from && from != this) FMarks = from->FMarks;
  FMarks.resize(FTexts.size(), 0);
}

void TFilterColData::LoadFromStream(TStream& stream) {
  TFieldRecord::LoadFromStream(stream);
  FMarks.assign(FTexts.size(), 0);
}

void TFilterColData::XMLEnCode(platform::XmlNode element) const { TDataPacket::XMLEnCode(element); }

void TFilterColData::XMLDecode(platform::XmlNode element) { TDataPacket::XMLDecode(element); }

void TFilterColData::SwapContent(TDataPacket& fresh) noexcept {
  TFieldRecord::SwapContent(fresh);
  FMarks.swap(static_cast<TFilterColData&>(fresh).FMarks);
}

namespace {
bool LessText(const std::string& a, std::string_view b) { return platform::CompareTextAscii(a, b) < 0; }
}  // namespace

int32_t TFilterColData::IndexOfValue(std::string_view text) const {
  const auto it = std::lower_bound(FTexts.begin(), FTexts.end(), text, LessText);
  if (it == FTexts.end() || platform::CompareTextAscii(*it, text) != 0) return -1;
  return static_cast<int32_t>(it - FTexts.begin());
}

int32_t TFilterColData::AddValue(std::string_view text) {
  const auto it = std::lower_bound(FTexts.begin(), FTexts.end(), text, LessText);
  const auto at = it - FTexts.begin();
  if (it != FTexts.end() && platform::CompareTextAscii(*it, text) == 0) return static_cast<int32_t>(at);
  FTexts.insert(it, std::string(text));
  FMarks.insert(FMarks.begin() + at, 0);
  return static_cast<int32_t>(at);
}

void TFilterColData::DeleteValue(int32_t i) {
  FTexts.erase(FTexts.begin() + i);
  FMarks.erase(FMarks.begin() + i);
}

void TFilterColData::ClearValues() {
  FTexts.clear();
  FMarks.clear();
}

namespace {
// The first `n` characters (code points) of a UTF-8 text.
std::string_view FirstChars(std::string_view text, int n) {
  size_t i = 0;
  for (int k = 0; k < n && i < text.size(); ++k) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}
}  // namespace

std::string TFilterColData::FilterLabel() const {
  if (ChkList) {
    std::string label;
    for (size_t i = 0; i < FTexts.size(); ++i) {
      if (!FMarks[i]) continue;
      if (!label.empty()) label += ',';
      label += FirstChars(FTexts[i], 2);
    }
    return label;
  }
  if (ValType == kFilterCondition)
    return IsNumericStr(Filter) ? ">=" + Filter : MakeRangeCondition(Filter, "-");
  if (ValType == kFilterYesNo) {
    const std::string upper = platform::UpperCaseAscii(Filter);
    if (upper == "T") return "是";
    if (upper == "F") return "否";
    return upper;
  }
  return DspFilter;
}

// -- Conditions -----------------------------------------------------------------------------------

namespace {
// The one variable of a condition; no "AND" or "OR" inside, since conditions are cut there.
constexpr const char* kCellVar = "FLTCELL";

// The arithmetic engine of a condition: the constants and the one variable, no functions.
class TConditionEngine final : public TExpress {
public:
  Variant Cell;
  bool GetVarValue(const std::string& name, Variant& value) override {
    if (name == kCellVar) {
      value = Cell;
      return true;
    }
    return TExpress::GetVarValue(name, value);
  }
  void GetFuncValue(const std::string&, TVarList&, Variant&) override {}
  const Variant* FindVarSlot(const std::string& name, TNameSlot& slot) override {
    if (name != kCellVar) return nullptr;
    slot.Gen = FSlotKey.Gen;
    slot.Owner = FSlotKey.Scope;
    slot.Value = &Cell;
    return &Cell;
  }
  void GetArrayValue(const std::string&, TVarList&, Variant&) override {}
  bool Test(const TExprTokens& tokens) {
    Variant value;
    int truth = -1;
    if (!CalCondition(tokens, value, truth)) return false;
    if (truth >= 0) return truth == 1;
    try {
      return value.AsBoolean();
    } catch (const std::exception&) {
      return false;
    }
  }
};
}  // namespace

struct TFilterCondition::TImpl {
  TExprTokens Tokens;
  TConditionEngine Engine;
};

namespace {
std::string_view TrimView(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One comparison of a plain label: an operator, then a number of digits with at most one point
// between digits (15 digits at most, so that it reads exactly as the engine reads it).
bool ReadComparison(std::string_view part, char& op, double& value) {
  part = TrimView(part);
  if (part.size() >= 2 && (part[0] == '>' || part[0] == '<') && part[1] == '=') {
    op = part[0] == '>' ? 'G' : 'L';
    part.remove_prefix(2);
  } else if (!part.empty() && (part[0] == '>' || part[0] == '<' || part[0] == '=')) {
    op = part[0];
    part.remove_prefix(1);
  } else {
    return false;
  }
  part = TrimView(part);
  size_t digits = 0;
  size_t i = 0;
  while (i < part.size() && IsDigit(part[i])) ++i, ++digits;
  if (digits == 0) return false;
  if (i < part.size() && part[i] == '.') {
    const size_t point = i++;
    while (i < part.size() && IsDigit(part[i])) ++i, ++digits;
    if (i == point + 1) return false;
  }
  if (i != part.size() || digits > 15) return false;
  const auto number = platform::TryStrToFloat(part);
  if (!number) return false;
  value = *number;
  return true;
}

// The comparisons of a label made of nothing but comparisons with numbers joined by AND (the
// engine cuts a condition at AND wherever it stands); none for any other label.
template <class TComparison>
std::vector<TComparison> PlainComparisons(std::string_view label) {
  std::string text = platform::UpperCaseAscii(ReplaceAllStr(ReplaceAllStr(label, "〉", ">"), "〈", "<"));
  std::vector<TComparison> out;
  std::string_view rest = text;
  while (true) {
    const size_t at = rest.find("AND");
    TComparison c{};
    if (!ReadComparison(rest.substr(0, at), c.Op, c.Value)) return {};
    out.push_back(c);
    if (at == std::string_view::npos) return out;
    rest.remove_prefix(at + 3);
  }
}
}  // namespace

TFilterCondition::TFilterCondition(std::string_view label)
    : FLabel(label), FComparisons(PlainComparisons<TComparison>(label)), FImpl(std::make_unique<TImpl>()) {
  FImpl->Tokens = TExprTokens(ExpandConditionText(kCellVar, label));
}

TFilterCondition::~TFilterCondition() = default;

double TFilterCondition::NumberOf(std::string_view text) {
  const std::string_view trimmed = TrimView(text);
  if (trimmed.empty()) return 0.0;
  const auto number = platform::TryStrToFloat(trimmed);
  return number ? *number : std::numeric_limits<double>::quiet_NaN();
}

bool TFilterCondition::Passes(std::string_view text) const {
  bool result = false;
  if (Compares(NumberOf(text), result)) return result;
  const std::string_view trimmed = TrimView(text);
  if (trimmed.empty()) {
    FImpl->Engine.Cell = Variant(0.0);
  } else if (const auto value = platform::TryStrToFloat(trimmed)) {
    FImpl->Engine.Cell = Variant(*value);
  } else {
    FImpl->Engine.Cell = Variant(std::string(trimmed));
  }
  return FImpl->Engine.Test(FImpl->Tokens);
}

// -- Text keys ----------------------------------------------------------------------------------

void TFilterRowKeys::Resize(size_t rows) {
  if (rows < FKeys.size()) {
    for (size_t i = rows; i < FKeys.size(); ++i)
      if (FKeys[i].Kept) FLive -= Bytes(FKeys[i]);
  }
  FKeys.resize(rows);
  FMarks.resize(rows, 0);
  if (FNumbers) FNums.resize(rows, 0.0);
}

void TFilterRowKeys::Store(size_t row, std::string_view text) {
  TKey& k = FKeys[row];
  if (k.Kept) FLive -= Bytes(k);
  k.Off = static_cast<uint32_t>(FTexts.size());
  k.Len = static_cast<uint32_t>(text.size());
  k.InitLen = 0;
  FTexts.append(text);
  if (FNumbers) {
    FNums[row] = TFilterCondition::NumberOf(text);
  } else {
    const size_t lowerAt = FTexts.size();
    FTexts.append(text);
    for (size_t i = lowerAt; i < FTexts.size(); ++i) FTexts[i] = platform::LowerAscii(FTexts[i]);
    FScratch.clear();
    TPyCode::GetPyStart(std::string_view(FTexts).substr(lowerAt), true, FScratch);
    FTexts.append(FScratch);
    k.InitLen = static_cast<uint32_t>(FScratch.size());
  }
  FMarks[row] = kMarkCurrent;
  k.Kept = true;
  FLive += Bytes(k);
}

void TFilterRowKeys::Compact() {
  if (FTexts.size() <= 2 * FLive + 65536) return;
  std::string packed;
  packed.reserve(FLive);
  for (size_t i = FKeys.size(); i-- > 0;) {
    TKey& k = FKeys[i];
    if (!k.Kept) continue;
    const size_t at = packed.size();
    packed.append(FTexts, k.Off, Bytes(k));
    k.Off = static_cast<uint32_t>(at);
  }
  FTexts.swap(packed);
}

bool MatchTextKey(std::string_view lowerPattern, std::string_view lower, std::string_view initials, char separator) {
  if (lowerPattern.empty() || lower.empty()) return false;
  return MatchTextParts(lowerPattern, lower, separator, true) > 0 ||
         MatchTextParts(lowerPattern, initials, separator, true) > 0;
}

void StoreFilterTicks(TFilterColData& filter, const std::vector<bool>& ticks) {
  size_t ticked = 0;
  const int32_t n = filter.ValueCount();
  for (int32_t i = 0; i < n; ++i) {
    const bool on = static_cast<size_t>(i) < ticks.size() && ticks[static_cast<size_t>(i)];
    filter.SetTicked(i, on);
    if (on) ++ticked;
  }
  if (ticked > 0 && ticked < static_cast<size_t>(n)) {
    filter.ChkList = true;
    filter.Filter = kFilterTicked;
    return;
  }
  filter.ChkList = false;
  filter.Filter.clear();
  for (int32_t i = 0; i < n; ++i) filter.SetTicked(i, true);
}
