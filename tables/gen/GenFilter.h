// Column filters of the general row table: the filter record shown in the filter row under the
// column titles, and the matchers a filtering pass uses (value lists, text or pinyin initials,
// yes/no, conditions over the cell's value).
//
// Stream form of TFilterColData: the packet head, int32 Col, ColHz, ValType, strings DspFilter
// and Filter, boolean byte ChkList, the value list's texts (no check marks), int32 FilterType.
// Its XML form holds the packet elements only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/records/RecordFields.h"

// Kinds of filter (ValType); any other value matches the text.
inline constexpr int32_t kFilterValueList = 1;
inline constexpr int32_t kFilterCondition = 2;
inline constexpr int32_t kFilterYesNo = 3;
// The filter text while a ticked value list is in force.
inline constexpr const char* kFilterTicked = "(过滤)";
// Message that applies a filter record to the table (the record is the message's object).
inline constexpr int32_t GSM_APPLYFILTER = 2100;

class TFilterColData : public TFieldRecord<TFilterColData> {
  LUMTREX_CLASS(TFilterColData, TDataPacket)
public:
  TFilterColData() = default;
  ~TFilterColData() override;

  template <class V>
  static void Fields(V& v) {
    v.Elem("Col", &Self::Col);
    v.Elem("ColHz", &Self::ColHz);
    v.Elem("ValType", &Self::ValType);
    v.Elem("DspFilter", &Self::DspFilter);
    v.Elem("Filter", &Self::Filter);
    v.Elem("ChkList", &Self::ChkList);
    v.Elem("FilterList", &Self::FTexts);
    v.Elem("FilterType", &Self::FilterType);
  }

  // Every field, the value list's texts and check marks.
  void AssignFrom(const TDataPacket* source) override;
  // The texts are read without marks: every value unticked.
  void LoadFromStream(TStream& stream) override;
  // The packet elements only.
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  // The text of the filter row: the ticked values (first two characters each, joined by ","),
  // a condition (a plain number n as ">=n", a range a-b as ">=a and <=b"), "是"/"否" for a yes/no
  // filter, else DspFilter.
  std::string FilterLabel() const;

  // -- The value list: sorted, letter case ignored, no duplicates ---------------------------
  int32_t ValueCount() const noexcept { return static_cast<int32_t>(FTexts.size()); }
  const std::string& Value(int32_t i) const { return FTexts[static_cast<size_t>(i)]; }
  bool Ticked(int32_t i) const { return FMarks[static_cast<size_t>(i)] != 0; }
  void SetTicked(int32_t i, bool on) { FMarks[static_cast<size_t>(i)] = on ? 1 : 0; }
  // The position of the value (letter case ignored); -1 when it is not listed.
  int32_t IndexOfValue(std::string_view text) const;
  // Adds an unticked value unless it is listed; its position.
  int32_t AddValue(std::string_view text);
  void DeleteValue(int32_t i);
  void ClearValues();

  int32_t Col = 0;
  int32_t ColHz = 0;
  int32_t ValType = kFilterValueList;
  std::string DspFilter;
  std::string Filter;
  bool ChkList = false;
  int32_t FilterType = 0;

protected:
  void SwapContent(TDataPacket& fresh) noexcept override;

private:
  std::vector<std::string> FTexts;
  std::vector<uint8_t> FMarks;
};

// A condition filter read once: the label rewritten into a condition over one variable that
// holds the cell's value, prepared for the arithmetic engine. Cell texts are never put into the
// expression text, and the engine reaches no table or script function. A label of nothing but
// comparisons with plain numbers joined by AND (">=10 and <=20", "〉28") is also kept as those
// comparisons, which a number cell meets without the engine.
class TFilterCondition {
public:
  explicit TFilterCondition(std::string_view label);
  ~TFilterCondition();
  TFilterCondition(const TFilterCondition&) = delete;
  TFilterCondition& operator=(const TFilterCondition&) = delete;
  // Whether the cell's text (trimmed; empty reads as "0") satisfies the condition; false when
  // the condition cannot be evaluated.
  bool Passes(std::string_view text) const;
  // For a text whose NumberOf is `number`: whether the comparisons alone decide, with the
  // result; false when the engine must (a label that is not plain, a text that is no number).
  bool Compares(double number, bool& result) const noexcept {
    // The engine orders NaN as equal to everything: such a cell is left to it.
    if (FComparisons.empty() || number != number) return false;
    result = true;
    for (const TComparison& c : FComparisons) {
      switch (c.Op) {
        case '>': result = number > c.Value; break;
        case '<': result = number < c.Value; break;
        case '=': result = number == c.Value; break;
        case 'G': result = number >= c.Value; break;
        default: result = number <= c.Value; break;
      }
      if (!result) break;
    }
    return true;
  }
  // The number a cell's text gives the condition: 0 for an empty text, NaN for a text that is
  // no number.
  static double NumberOf(std::string_view text);
  const std::string& Label() const noexcept { return FLabel; }

private:
  struct TImpl;
  struct TComparison {
    char Op;  // '>', '<', '=', 'G' (>=), 'L' (<=)
    double Value;
  };
  std::string FLabel;
  std::vector<TComparison> FComparisons;  // empty: only the engine decides
  std::unique_ptr<TImpl> FImpl;
};

// The texts a filter last tested, by row position, packed for a pass over many rows: each row's
// trimmed text lies in one shared buffer (for a text filter followed by its lower-cased form
// and pinyin initials), with a small fixed entry per row saying where; apart from those, the
// text read as a number (a condition's keys) and the result with the pattern generation it was
// found for. A changed text is appended; Compact drops the texts no row refers to.
class TFilterRowKeys {
public:
  struct TKey {
    uint32_t Off = 0;
    uint32_t Len = 0;
    uint32_t InitLen = 0;
    bool Kept = false;
  };
  // `numbers`: the keys of a condition (numbers kept), else of a text filter (initials kept).
  explicit TFilterRowKeys(bool numbers = false) : FNumbers(numbers) {}
  bool Numbers() const noexcept { return FNumbers; }
  size_t Count() const noexcept { return FKeys.size(); }
  void Resize(size_t rows);
  // Whether the row's text was read since the rows last changed (see Unverify).
  bool Current(size_t row) const noexcept { return (FMarks[row] & kMarkCurrent) != 0; }
  // Every row's text may be stale: each is compared again before it is used.
  void Unverify() noexcept {
    for (uint32_t& mark : FMarks) mark &= ~kMarkCurrent;
  }
  // Keeps `text` for the row unless it is kept already; a new text forgets the row's result.
  void Keep(size_t row, std::string_view text) {
    const TKey& k = FKeys[row];
    if (k.Kept && k.Len == text.size() && (text.empty() || std::char_traits<char>::compare(FTexts.data() + k.Off, text.data(), text.size()) == 0)) {
      FMarks[row] |= kMarkCurrent;
      return;
    }
    Store(row, text);
  }
  std::string_view Text(size_t row) const noexcept {
    const TKey& k = FKeys[row];
    return std::string_view(FTexts).substr(k.Off, k.Len);
  }
  std::string_view Lower(size_t row) const noexcept {
    const TKey& k = FKeys[row];
    return std::string_view(FTexts).substr(k.Off + k.Len, k.Len);
  }
  std::string_view Initials(size_t row) const noexcept {
    const TKey& k = FKeys[row];
    return std::string_view(FTexts).substr(k.Off + 2 * size_t{k.Len}, k.InitLen);
  }
  double Number(size_t row) const noexcept { return FNums[row]; }
  // The row's result when it was found for generation `gen`.
  bool Known(size_t row, uint32_t gen, bool& result) const noexcept {
    const uint32_t mark = FMarks[row];
    result = (mark & kMarkResult) != 0;
    return (mark >> 2) == gen;
  }
  void SetResult(size_t row, uint32_t gen, bool result) noexcept {
    FMarks[row] = (gen << 2) | (FMarks[row] & kMarkCurrent) | (result ? kMarkResult : 0);
  }
  // Rewrites the buffer in the order a pass reads it (last row first) when most of it is stale.
  void Compact();

private:
  void Store(size_t row, std::string_view text);
  size_t Bytes(const TKey& k) const noexcept { return (FNumbers ? 1 : 2) * size_t{k.Len} + k.InitLen; }
  static constexpr uint32_t kMarkResult = 1;
  static constexpr uint32_t kMarkCurrent = 2;
  bool FNumbers;
  std::vector<TKey> FKeys;
  std::vector<uint32_t> FMarks;  // generation << 2 | kMarkCurrent | kMarkResult; generation 0: none
  std::vector<double> FNums;     // condition keys only
  std::string FTexts;
  size_t FLive = 0;  // bytes of FTexts some row refers to
  std::string FScratch;
};

// MatchTextOrPinyin over a row's kept key: `lowerPattern` is the lower-cased pattern.
bool MatchTextKey(std::string_view lowerPattern, std::string_view lower, std::string_view initials, char separator);

// Stores the ticks of a value-list pop-up in the filter: each value's mark := its tick; when
// some but not all values are ticked the list is in force (ChkList, Filter "(过滤)"); otherwise
// the value-list filter is removed and every value marked ticked.
void StoreFilterTicks(TFilterColData& filter, const std::vector<bool>& ticks);
