#include "PrintMan/reports/CellNames.h"

#include <limits>

#include "base/core/text/NumberHelpers.h"

namespace printman {

namespace {

constexpr bool IsUpper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Adds one base-26 letter or one decimal digit; false once the number no longer fits an int.
bool Accumulate(int& value, int base, int digit) noexcept {
  constexpr int kMax = std::numeric_limits<int>::max();
  if (value > (kMax - digit) / base) return false;
  value = value * base + digit;
  return true;
}

}  // namespace

std::string ColumnLetters(int col) {
  std::string letters;
  while (col > 0) {
    const int digit = (col - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + digit));
    col = (col - 1) / 26;
  }
  return letters;
}

std::string CellName(int col, int row) { return ColumnLetters(col) + std::to_string(row); }

TCellPos ReadCellName(std::string_view name) {
  int col = 0, row = 0;
  bool colOk = true, rowOk = true;
  size_t i = 0;
  for (; i < name.size() && IsUpper(name[i]); ++i) colOk = colOk && Accumulate(col, 26, name[i] - 'A' + 1);
  for (; i < name.size() && IsDigit(name[i]); ++i) rowOk = rowOk && Accumulate(row, 10, name[i] - '0');
  return {colOk ? col : 0, rowOk ? row : 0};
}

bool ParseExactCellName(std::string_view name, TCellPos& pos) {
  size_t letters = 0;
  while (letters < name.size() && IsUpper(name[letters])) ++letters;
  if (letters == 0 || letters == name.size() || name[letters] == '0') return false;
  for (size_t i = letters; i < name.size(); ++i)
    if (!IsDigit(name[i])) return false;
  const TCellPos read = ReadCellName(name);
  if (read.Col == 0 || read.Row == 0) return false;
  pos = read;
  return true;
}

Variant CellTextValue(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  auto digitsAndPoints = [&] {
    while (i < n && (IsDigit(text[i]) || text[i] == '.')) ++i;
  };
  bool number = n > 0 && (text[0] == '+' || text[0] == '-' || text[0] == '.' || IsDigit(text[0]));
  if (number) {
    i = 1;
    digitsAndPoints();
    if (i < n && text[i] == 'E') {
      ++i;
      if (i < n && (text[i] == '+' || text[i] == '-' || IsDigit(text[i]))) {
        ++i;
        while (i < n && IsDigit(text[i])) ++i;
      } else {
        number = false;
      }
    }
    number = number && i == n;
  }
  if (!number) return Variant(text);
  return Variant(StrToFloatSafe(text));
}

}  // namespace printman
