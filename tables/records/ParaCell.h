// TParaCell: one parameter or free cell of a row: the text of the cell (a formula or literal
// for number cells, a boolean word for check cells), the number last computed for it and a
// 16-bit type word (low byte the data type, high byte eight flags). The bid rows and the
// general rows hold their cells as TParaCell. Beside it the boolean words of check cells.
//
// Cell stream (no packet head): string Express, double Value, u16 Type. XML: the elements
// "Express", "Value", "Type" (zero and empty values left out), no packet elements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/records/RecordFields.h"

// Data types of a cell (low byte of Type); every other value is text.
inline constexpr uint8_t kCellNumber = 1;
inline constexpr uint8_t kCellCheck = 3;
// Flags of a cell (flag n is bit 8 + n of Type).
inline constexpr int kCellFlagTotal = 0;       // a totalled column
inline constexpr int kCellFlagEvalFailed = 4;  // the last evaluation of Express failed

class TParaCell : public TDataPacket {
  LUMTREX_CLASS(TParaCell, TDataPacket)
public:
  TParaCell() = default;
  // A cell of the data type `dtype`.
  explicit TParaCell(uint8_t dtype) { SetDType(dtype); }

  using Self = TParaCell;
  template <class V>
  static void Fields(V& v) {
    v.Elem("Express", &Self::Express);
    v.Elem("Value", &Self::FValue);
    v.Elem("Type", &Self::Type);
  }

  // The cell stream: no packet head.
  void SaveToStream(TStream& stream) const override;
  // Reads the three fields; a short stream raises EReadError and leaves the cell unchanged.
  void LoadFromStream(TStream& stream) override;
  // From a cell: Express, Value and Type, then the packet part.
  void AssignFrom(const TDataPacket* source) override;
  // Empty: Express "", Value 0, Type 0 (and the packet part).
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  // Express "", Value 0, Type 0.
  void Empty() noexcept;
  double Value() const noexcept { return FValue; }
  // Stores the number and sets Express to its text with at most 4 decimals, trailing zeros
  // and a trailing point dropped.
  void SetValue(double value);
  // Stores a computed number and leaves Express (the formula it came from) alone.
  void SetComputedValue(double value) noexcept { FValue = value; }
  // The data type: the low byte of Type.
  uint8_t DType() const noexcept { return static_cast<uint8_t>(Type & 0xFF); }
  // Replaces the low byte of Type and keeps the flags.
  void SetDType(uint8_t dtype) noexcept {
    Type = static_cast<uint16_t>((Type & 0xFF00u) | dtype);
  }
  // Flag n (taken modulo 8).
  bool TypeFlag(int n) const noexcept { return (Type >> (8 + (n & 7))) & 1u; }
  void SetTypeFlag(int n, bool on) noexcept;

  // Writing Express sets the text alone.
  std::string Express;
  uint16_t Type = 0;

protected:
  void SwapContent(TDataPacket& fresh) noexcept override;

private:
  double FValue = 0;
};

// True when the upper-cased text is one of the true words: "TRUE", "T", "Y", "YES", "RIGHT",
// "0", "是", "对", "正确".
bool IsTrueWord(std::string_view text);
// The partner of a true or false word at the same position ("TRUE" <-> "FALSE", "是" <->
// "否", ...); "False" for any other text.
std::string ToggleBoolWord(std::string_view text);
