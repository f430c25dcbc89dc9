/*
 * Checks that a formula can be read, and rewrites its relative references for a move by rows and
 * columns. The check is a recursive descent that builds no tree: its methods share one position,
 * advance it over what they accept, and throw a fault at the first thing they cannot.
 * FormulaSyntaxFault catches that and turns it into a message. The move does not use the reader;
 * it scans the text once, word by word, and copies whatever is not a relative reference unchanged.
 */
#include "sheetserver/book/FormulaSyntax.h"

#include <cctype>
#include <cstring>

#include "sheetserver/book/Workbook.h"
#include "sheetserver/book/XmlText.h"

namespace sheetserver {
namespace {

// Bounds the recursion, and so the stack used, for parentheses, function arguments and runs of
// signs.
constexpr int kMaxDepth = 128;


// Thrown by Fail and caught in FormulaSyntaxFault, so it never leaves this file. Pos is a 0-based
// byte offset.
struct TFault {
  std::string Reason;
  size_t Pos;
};

// Recursive descent over the grammar (lowest precedence first):
//   expr    := concat { ("=" | "<>" | "<" | ">" | "<=" | ">=") concat }
//   concat  := sum { "&" sum }
//   sum     := product { ("+" | "-") product }
//   product := power { ("*" | "/") power }
//   power   := unary { "^" unary }
//   unary   := ("+" | "-") unary | percent
//   percent := range { "%" }
//   range   := operand { (":" | " ") operand }       (":" and space join references)
//   operand := number | text | error | "(" expr { "," expr } ")" | "{" array "}"
//            | [sheet "!"] word [ "(" [arg] { "," [arg] } ")" ]
class TFormulaReader {
public:
  // Keeps a view, so the text must outlive the reader.
  explicit TFormulaReader(std::string_view s) : F(s) {}

  void Read() {
    SkipBlanks();
    if (AtEnd()) Fail("the formula is empty");
    Expr(0);
    // Expr stops at the first thing that cannot continue an expression, so leftover text, such as
    // the ")" in "1)", is a fault found only here.
    SkipBlanks();
    if (!AtEnd()) Fail("unexpected \"" + std::string(1, F[FPos]) + "\"");
  }

private:
  [[noreturn]] void Fail(const std::string& reason) { throw TFault{reason, FPos}; }
  bool AtEnd() const { return FPos >= F.size(); }
  // The '\0' at the end matches no character of the grammar, so callers can compare without
  // testing for the end first.
  char Peek() const { return AtEnd() ? '\0' : F[FPos]; }
  bool SkipBlanks() {
    size_t start = FPos;
    while (!AtEnd() && (F[FPos] == ' ' || F[FPos] == '\n' || F[FPos] == '\r')) ++FPos;
    return FPos > start;
  }
  // Skips blanks even when the operator is not there; only the operator itself is left unread on
  // failure.
  bool Take(std::string_view op) {
    SkipBlanks();
    if (F.substr(FPos, op.size()) == op) {
      FPos += op.size();
      return true;
    }
    return false;
  }
  void Expect(char c) {
    SkipBlanks();
    if (Peek() != c) Fail(std::string("\"") + c + "\" expected");
    ++FPos;
  }
  void Enter(int depth) {
    if (depth > kMaxDepth) Fail("the formula is nested too deeply");
  }

  void Expr(int depth) {
    Enter(depth);
    Concat(depth);
    for (;;) {
      // The two-character operators are tried first. Were "<" tried before "<>", "A1<>B1" would
      // leave ">B1" to be read as an operand and fail.
      if (Take("<>") || Take("<=") || Take(">=") || Take("=") || Take("<") || Take(">")) Concat(depth);
      else return;
    }
  }
  void Concat(int depth) {
    Sum(depth);
    while (Take("&")) Sum(depth);
  }
  void Sum(int depth) {
    Product(depth);
    while (Take("+") || Take("-")) Product(depth);
  }
  void Product(int depth) {
    Power(depth);
    while (Take("*") || Take("/")) Power(depth);
  }
  // The operands are unary terms, so a sign binds tighter than the power: "-2^2" is read as
  // (-2)^2.
  void Power(int depth) {
    Unary(depth);
    while (Take("^")) Unary(depth);
  }
  void Unary(int depth) {
    Enter(depth);
    // Each sign goes one level deeper, so a long run of signs meets the depth limit instead of
    // exhausting the stack.
    if (Take("+") || Take("-")) return Unary(depth + 1);
    Percent(depth);
  }
  void Percent(int depth) {
    Range(depth);
    // The loop needs no body, since Take moves the position; "50%%" is accepted.
    while (Take("%")) {
    }
  }
  void Range(int depth) {
    bool reference = Operand(depth);
    for (;;) {
      size_t save = FPos;
      // A blank is an operator only between two operands that may be references, as in "A1:B5
      // B2:C3". Elsewhere it is mere spacing, so whether one was skipped has to be remembered.
      bool blank = SkipBlanks();
      if (Peek() == ':') {
        ++FPos;
        SkipBlanks();
        reference = Operand(depth);
      } else if (blank && reference && StartsOperand()) {
        reference = Operand(depth);  // intersection of two references
      } else {
        FPos = save;
        return;
      }
    }
  }
  bool StartsOperand() const {
    char c = Peek();
    return c == '\'' || c == '$' || c == '_' || c == '\\' || std::isalnum(static_cast<unsigned char>(c)) ||
           static_cast<unsigned char>(c) >= 0x80;
  }

  // Reads one operand; true when it can stand for a reference (a word or a parenthesis).
  bool Operand(int depth) {
    SkipBlanks();
    char c = Peek();
    if (AtEnd()) Fail("an operand is missing");
    if (c == '(') {
      ++FPos;
      // Commas inside plain parentheses join references, as in "(A1:B2,C3)".
      Expr(depth + 1);
      while (Take(",")) Expr(depth + 1);
      Expect(')');
      return true;
    }
    if (c == '"') {
      Text();
      return false;
    }
    if (c == '#') {
      for (uint8_t code : kCellErrorCodes)
        if (const char* e = CellErrorText(code); F.substr(FPos, std::strlen(e)) == e) {
          FPos += std::strlen(e);
          return true;  // #REF! may stand where a reference does
        }
      Fail("unknown error value");
    }
    if (c == '{') {
      ++FPos;
      ArrayConstant();
      return false;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      // The start is kept so that the return can tell bare digits from other numbers: "1" may
      // begin "1:3", while "1.5" has a character that is no digit before FPos and cannot.
      size_t start = FPos;
      Number();
      // Whole rows ("1:3") are references made of numbers.
      return F.find_first_not_of("0123456789", start) >= FPos;
    }
    if (c == '\'') {
      QuotedSheet();
      // No blanks are skipped here: the "!" must follow the closing quote directly.
      if (Peek() != '!') Fail("\"!\" expected after a sheet name");
      ++FPos;
      Word();
      return true;
    }
    if (!StartsOperand()) Fail("unexpected \"" + std::string(1, c) + "\"");
    Word();
    if (Peek() == '!') {  // the word was a sheet name
      ++FPos;
      if (AtEnd()) Fail("a reference is missing after \"!\"");
      // An error value may follow the sheet name, as in "Sheet1!#REF!"; the branch for "#" above
      // reads it.
      if (Peek() == '#') return Operand(depth);
      Word();
      return true;
    }
    // The parenthesis must touch the name. In "SUM (A1)" the word ends the operand, and the
    // parenthesis is then reported as unexpected.
    if (Peek() == '(') {  // a function call
      ++FPos;
      SkipBlanks();
      if (Peek() == ')') {
        ++FPos;
        return true;
      }
      for (;;) {
        SkipBlanks();
        // An argument may be left out. In "IF(A1,,2)" the second pass finds a comma at once, reads
        // no expression and goes on to the 2.
        if (Peek() != ',' && Peek() != ')') Expr(depth + 1);
        SkipBlanks();
        if (Peek() == ',') {
          ++FPos;
          continue;
        }
        Expect(')');
        // A call counts as a possible reference, because functions such as INDEX can return one.
        return true;
      }
    }
    return true;
  }

  void Word() {
    size_t start = FPos;
    while (!AtEnd()) {
      unsigned char c = static_cast<unsigned char>(F[FPos]);
      if (std::isalnum(c) || c == '_' || c == '.' || c == '\\' || c == '$' || c >= 0x80) ++FPos;
      else break;
    }
    if (FPos == start) Fail("a name or reference is missing");
    std::string_view word = F.substr(start, FPos - start);
    // A "$" is allowed only as the mark of an absolute reference, not within a name. Going back to
    // the start makes the message point at the whole word.
    if (word.find('$') != std::string_view::npos && !IsAbsoluteReference(word)) {
      FPos = start;
      Fail("a reference is malformed");
    }
  }
  // $A$1, A$1, $A1, $A (a column) or $1 (a row).
  static bool IsAbsoluteReference(std::string_view w) {
    // Judges the shape alone, not the sheet's bounds. For "A$1" it counts one letter, a row mark
    // and one digit, which passes; "A$" has a row mark without digits and "$$1" a row mark without
    // letters, so both fail.
    size_t i = 0;
    if (i < w.size() && w[i] == '$') ++i;
    size_t letters = 0;
    while (i < w.size() && std::isalpha(static_cast<unsigned char>(w[i]))) ++i, ++letters;
    if (letters > 3) return false;
    bool rowMarked = i < w.size() && w[i] == '$';
    if (rowMarked) {
      if (letters == 0) return false;
      ++i;
    }
    size_t digits = 0;
    while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) ++i, ++digits;
    return i == w.size() && letters + digits > 0 && (!rowMarked || digits > 0);
  }
  void Text() {
    ++FPos;
    for (;;) {
      if (AtEnd()) Fail("a text is not closed");
      // A doubled quote stands for one quote inside the text, so only a quote with no second one
      // after it closes the text.
      if (F[FPos++] == '"') {
        if (Peek() == '"') ++FPos;
        else return;
      }
    }
  }
  void QuotedSheet() {
    ++FPos;
    for (;;) {
      if (AtEnd()) Fail("a sheet name is not closed");
      if (F[FPos++] == '\'') {
        if (Peek() == '\'') ++FPos;
        else return;
      }
    }
  }
  void Number() {
    // Digits on both sides of the point count together, so "5." and ".5" pass and a lone "."
    // fails.
    size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) ++FPos, ++digits;
    if (Peek() == '.') {
      ++FPos;
      while (std::isdigit(static_cast<unsigned char>(Peek()))) ++FPos, ++digits;
    }
    if (digits == 0) Fail("a number is malformed");
    if (Peek() == 'E' || Peek() == 'e') {
      // An "E" without digits after it is not an exponent: the position returns to it and the
      // number ends before it.
      size_t save = FPos++;
      if (Peek() == '+' || Peek() == '-') ++FPos;
      if (!std::isdigit(static_cast<unsigned char>(Peek()))) {
        FPos = save;
        return;
      }
      while (std::isdigit(static_cast<unsigned char>(Peek()))) ++FPos;
    }
  }
  // array := constant { ("," | ";") constant } "}"
  void ArrayConstant() {
    for (;;) {
      // Commas and semicolons are treated alike. A constant is required on each pass, so "{}" and
      // "{1,}" are refused.
      SkipBlanks();
      if (Take("-") || Take("+")) SkipBlanks();
      char c = Peek();
      if (c == '"') Text();
      else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') Number();
      else if (c == '#' || std::isalpha(static_cast<unsigned char>(c))) {
        size_t start = FPos;
        while (!AtEnd() && F[FPos] != ',' && F[FPos] != ';' && F[FPos] != '}' && F[FPos] != ' ') ++FPos;
        std::string word(F.substr(start, FPos - start));
        // Upper case lets "true" or "#n/a" match whatever case they were typed in.
        for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        bool known = word == "TRUE" || word == "FALSE";
        uint8_t code;
        known = known || CellErrorOfText(word, code);
        if (!known) {
          FPos = start;
          Fail("an array constant may hold only numbers, texts, TRUE, FALSE and error values");
        }
      } else Fail("an array constant is malformed");
      SkipBlanks();
      if (Peek() == ',' || Peek() == ';') {
        ++FPos;
        continue;
      }
      Expect('}');
      return;
    }
  }

  std::string_view F;
  size_t FPos = 0;
};

}  // namespace

// Returns an empty string for a formula that can be read. The text comes without its leading "=",
// which would be reported as unexpected. Positions in messages count from 1: "1+" lacks an operand
// at position 3.
std::string FormulaSyntaxFault(std::string_view formula) {
  if (formula.size() > kMaxFormulaLength)
    return "The formula is longer than " + std::to_string(kMaxFormulaLength) + " characters";
  try {
    TFormulaReader(formula).Read();
    return "";
  } catch (const TFault& f) {
    return "The formula \"" + std::string(formula) + "\" cannot be read: " + f.Reason +
           " at position " + std::to_string(f.Pos + 1);
  }
}

namespace {

bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c >= 0x80; }

// A column ("$AB", "C") or row ("$12", "3") end of a reference: its 0-based number and
// whether it is absolute.
bool ReadColumnPart(std::string_view w, int32_t& col, bool& absolute) {
  // Written even when the word turns out to be no column, so the outputs mean something only after
  // a true result.
  absolute = !w.empty() && w.front() == '$';
  if (absolute) w.remove_prefix(1);
  if (w.empty() || w.size() > 3) return false;
  int32_t c = 0;
  for (char ch : w) {
    if (!std::isalpha(static_cast<unsigned char>(ch))) return false;
    // Base 26 with digits from 1 to 26: "AB" gives 1, then 1 * 26 + 2 = 28, so column 27 counted
    // from 0. Three letters at most keep this far from overflow.
    c = c * 26 + (std::toupper(static_cast<unsigned char>(ch)) - 'A' + 1);
  }
  col = c - 1;
  return col < kMaxCols;
}

bool ReadRowPart(std::string_view w, int32_t& row, bool& absolute) {
  absolute = !w.empty() && w.front() == '$';
  if (absolute) w.remove_prefix(1);
  // Seven digits fit in an int32_t. Row "0" becomes -1 and is refused below.
  if (w.empty() || w.size() > 7) return false;
  int32_t r = 0;
  for (char ch : w) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    r = r * 10 + (ch - '0');
  }
  row = r - 1;
  return row >= 0 && row < kMaxRows;
}

// Splits "$A$1" into its column and row parts.
bool SplitCell(std::string_view w, std::string_view& colPart, std::string_view& rowPart) {
  // Stepping over a leading "$" keeps it with the column, so "$A$1" splits into "$A" and "$1". For
  // "$1" the column part is a bare "$", which ReadColumnPart then refuses.
  size_t i = (!w.empty() && w[0] == '$') ? 1 : 0;
  while (i < w.size() && std::isalpha(static_cast<unsigned char>(w[i]))) ++i;
  colPart = w.substr(0, i);
  rowPart = w.substr(i);
  return !colPart.empty() && !rowPart.empty();
}

// Appends a column or row end moved by `delta` unless absolute; false when it leaves the sheet.
bool AppendMoved(std::string& out, int32_t value, bool absolute, int32_t delta, bool column) {
  // The sum is taken in 64 bits, so no delta can overflow it before the bounds test.
  const int64_t moved = absolute ? value : int64_t{value} + delta;
  if (moved < 0 || moved >= (column ? kMaxCols : kMaxRows)) return false;
  if (absolute) out += '$';
  if (column) AppendColumnName(out, static_cast<int32_t>(moved));
  else AppendInt(out, moved + 1);
  return true;
}

}  // namespace

// Walks the text, copying string literals, quoted sheet names and bracketed parts as they are;
// a word followed by "(" (a function) or "!" (a sheet) stays, a cell reference and the ends of
// a column range ("A:C") or row range ("2:5") move.
std::string ShiftFormulaReferences(std::string_view f, int32_t dRow, int32_t dCol) {
  std::string out;
  out.reserve(f.size() + 8);
  size_t i = 0;
  auto copyQuoted = [&](char close) {
    // Starts on the opening mark and copies both marks. A literal that is never closed is copied
    // to the end of the text.
    const size_t start = i++;
    while (i < f.size()) {
      if (f[i] == close) {
        // A doubled quote stays inside the literal, but the first "]" always ends a bracketed
        // part.
        if (close != ']' && i + 1 < f.size() && f[i + 1] == close) {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
    out.append(f.substr(start, i - start));
  };
  auto wordAt = [&](size_t at) {
    size_t j = at;
    while (j < f.size() && IsWordChar(static_cast<unsigned char>(f[j]))) ++j;
    return f.substr(at, j - at);
  };
  while (i < f.size()) {
    const char c = f[i];
    if (c == '"' || c == '\'') {
      copyQuoted(c);
      continue;
    }
    if (c == '[') {
      copyQuoted(']');
      continue;
    }
    if (!IsWordChar(static_cast<unsigned char>(c))) {
      out += c;
      ++i;
      continue;
    }
    // Words are taken whole, so the tail of a longer name is never mistaken for a cell.
    const std::string_view word = wordAt(i);
    const size_t end = i + word.size();
    const char next = end < f.size() ? f[end] : '\0';
    std::string_view colPart, rowPart;
    int32_t a = 0, b = 0;
    bool absA = false, absB = false;
    // Remembers where this reference begins in the output, so that a half-written one can be cut
    // off again.
    const size_t mark = out.size();
    bool moved = true;
    // Tested first because a function name can look like a cell: "LOG10(" would otherwise be split
    // into column LOG and row 10.
    if (next == '(' || next == '!') {
      moved = false;
    } else if (SplitCell(word, colPart, rowPart) && ReadColumnPart(colPart, a, absA) && ReadRowPart(rowPart, b, absB)) {
      // With dRow 1 and dCol 2, "A1" becomes "C2". In "A1:B2" each corner comes through here on
      // its own, and the colon is copied between them.
      if (!AppendMoved(out, a, absA, dCol, true) || !AppendMoved(out, b, absB, dRow, false)) {
        out.resize(mark);
        out += "#REF!";
      }
      i = end;
      continue;
    } else if (next == ':') {
      const std::string_view other = wordAt(end + 1);
      // Both ends must be of one kind. The calls overwrite whatever the cell test above left in a,
      // b and the flags.
      const bool columns = ReadColumnPart(word, a, absA) && ReadColumnPart(other, b, absB);
      const bool rows = !columns && ReadRowPart(word, a, absA) && ReadRowPart(other, b, absB);
      if (columns || rows) {
        // The comma expression adds the colon between the two ends, within the same chain of
        // conditions. With dRow 3, "$2:5" becomes "$2:8".
        if (!AppendMoved(out, a, absA, columns ? dCol : dRow, columns) || !(out += ':', true) ||
            !AppendMoved(out, b, absB, columns ? dCol : dRow, columns)) {
          out.resize(mark);
          // If either end leaves the sheet, one error value replaces the whole range.
          out += "#REF!";
        }
        i = end + 1 + other.size();
        continue;
      }
      // Only the first word is copied; the colon and the word after it get their own passes, so a
      // cell there still moves.
      moved = false;
    } else {
      moved = false;
    }
    if (!moved) out.append(word);
    i = end;
  }
  return out;
}

}  // namespace sheetserver
