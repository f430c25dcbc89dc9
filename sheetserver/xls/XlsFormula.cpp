#include "sheetserver/xls/XlsFormula.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/text/CodePage.h"
#include "sheetserver/xls/BiffRecords_p.h"
#include "sheetserver/book/TextRules.h"
#include "sheetserver/book/XmlText.h"

namespace sheetserver {

// ---- references of a workbook -----------------------------------------------------------------

TXlsReferences::TXlsReferences(const TWorkbook& book) {
  for (size_t i = 0; i < book.SheetCount(); ++i) FSheets.try_emplace(UpperText(book.Sheet(i).Name()), static_cast<int>(i));
  for (size_t i = 0; i < book.Names.size() && i < 0xFFFF; ++i)
    FNames.try_emplace(UpperText(book.Names[i].Name), static_cast<uint16_t>(i + 1));
}

int TXlsReferences::FindSheet(std::string_view name) const {
  auto it = FSheets.find(UpperText(name));
  return it == FSheets.end() ? -1 : it->second;
}

uint16_t TXlsReferences::FindName(std::string_view name) const {
  auto it = FNames.find(UpperText(name));
  return it == FNames.end() ? 0 : it->second;
}

uint16_t TXlsReferences::EntryOf(int sheet) {
  auto [it, added] = FEntryOfSheet.try_emplace(sheet, static_cast<uint16_t>(FEntries.size()));
  if (added) FEntries.push_back(sheet);
  return it->second;
}

namespace {

// ---- tokens -----------------------------------------------------------------------------------

// Token classes: what an operand is asked for; added to the tokens that have a class.
enum TClass : uint8_t { clsRef = 0x20, clsValue = 0x40, clsArray = 0x60 };

enum : uint8_t {
  ptgFunc = 0x01,
  ptgFuncVar = 0x02,
  ptgAdd = 0x03,
  ptgSub = 0x04,
  ptgMul = 0x05,
  ptgDiv = 0x06,
  ptgPower = 0x07,
  ptgConcat = 0x08,
  ptgLt = 0x09,
  ptgLe = 0x0A,
  ptgEq = 0x0B,
  ptgGe = 0x0C,
  ptgGt = 0x0D,
  ptgNe = 0x0E,
  ptgUplus = 0x12,
  ptgUminus = 0x13,
  ptgPercent = 0x14,
  ptgParen = 0x15,
  ptgMissArg = 0x16,
  ptgStr = 0x17,
  ptgAttr = 0x19,
  ptgErr = 0x1C,
  ptgBool = 0x1D,
  ptgInt = 0x1E,
  ptgNum = 0x1F,
  ptgName = 0x03,  // with a class
  ptgRef = 0x04,   // with a class
  ptgArea = 0x05,  // with a class
  ptgRef3d = 0x1A,
  ptgArea3d = 0x1B,
};
// Tokens only read: ptgExp, ptgTbl, ptgIsect, ptgUnion, ptgRange without a class; the rest
// with one (0x20 added).
enum : uint8_t { ptgExp = 0x01, ptgTbl = 0x02, ptgIsect = 0x0F, ptgUnion = 0x10, ptgRange = 0x11 };
enum : uint8_t {
  ptgArray = 0x00,
  ptgMemArea = 0x06,
  ptgMemErr = 0x07,
  ptgMemNoMem = 0x08,
  ptgMemFunc = 0x09,
  ptgRefErr = 0x0A,
  ptgAreaErr = 0x0B,
  ptgRefN = 0x0C,
  ptgAreaN = 0x0D,
  ptgNameX = 0x19,
  ptgRefErr3d = 0x1C,
  ptgAreaErr3d = 0x1D,
};
enum : uint8_t { attrChoose = 0x04, attrSum = 0x10 };
enum : uint8_t { attrVolatile = 0x01, attrIf = 0x02, attrSkip = 0x08 };

// The last 0-based row and column of a sheet in the binary format.
constexpr int32_t kLastRow = 65535;
constexpr int32_t kLastCol = 255;
constexpr int kMaxFormulaDepth = 128;
constexpr size_t kMaxArgs = 30;
constexpr size_t kMaxTextLength = 255;

struct TFunction {
  const char* Name;
  uint16_t Id;
  uint8_t MinArgs, MaxArgs;
  TClass Returns;
  const char* Params;  // the class of each parameter (R, V, A); the last one stands for the rest
  bool Volatile;
};

// The functions the compiler knows, with their numbers in the binary format.
constexpr TFunction kFunctions[] = {
    {"COUNT", 0, 0, 30, clsValue, "R", false},       {"IF", 1, 2, 3, clsValue, "VRR", false},
    {"ISNA", 2, 1, 1, clsValue, "V", false},          {"ISERROR", 3, 1, 1, clsValue, "V", false},
    {"SUM", 4, 0, 30, clsValue, "R", false},          {"AVERAGE", 5, 1, 30, clsValue, "R", false},
    {"MIN", 6, 1, 30, clsValue, "R", false},          {"MAX", 7, 1, 30, clsValue, "R", false},
    {"ROW", 8, 0, 1, clsValue, "R", false},           {"COLUMN", 9, 0, 1, clsValue, "R", false},
    {"NA", 10, 0, 0, clsValue, "", false},            {"NPV", 11, 2, 30, clsValue, "VR", false},
    {"STDEV", 12, 1, 30, clsValue, "R", false},       {"DOLLAR", 13, 1, 2, clsValue, "V", false},
    {"FIXED", 14, 1, 3, clsValue, "V", false},        {"SIN", 15, 1, 1, clsValue, "V", false},
    {"COS", 16, 1, 1, clsValue, "V", false},          {"TAN", 17, 1, 1, clsValue, "V", false},
    {"ATAN", 18, 1, 1, clsValue, "V", false},         {"PI", 19, 0, 0, clsValue, "", false},
    {"SQRT", 20, 1, 1, clsValue, "V", false},         {"EXP", 21, 1, 1, clsValue, "V", false},
    {"LN", 22, 1, 1, clsValue, "V", false},           {"LOG10", 23, 1, 1, clsValue, "V", false},
    {"ABS", 24, 1, 1, clsValue, "V", false},          {"INT", 25, 1, 1, clsValue, "V", false},
    {"SIGN", 26, 1, 1, clsValue, "V", false},         {"ROUND", 27, 2, 2, clsValue, "V", false},
    {"LOOKUP", 28, 2, 3, clsValue, "VR", false},      {"INDEX", 29, 2, 4, clsRef, "RV", false},
    {"REPT", 30, 2, 2, clsValue, "V", false},         {"MID", 31, 3, 3, clsValue, "V", false},
    {"LEN", 32, 1, 1, clsValue, "V", false},          {"VALUE", 33, 1, 1, clsValue, "V", false},
    {"TRUE", 34, 0, 0, clsValue, "", false},          {"FALSE", 35, 0, 0, clsValue, "", false},
    {"AND", 36, 1, 30, clsValue, "R", false},         {"OR", 37, 1, 30, clsValue, "R", false},
    {"NOT", 38, 1, 1, clsValue, "V", false},          {"MOD", 39, 2, 2, clsValue, "V", false},
    {"VAR", 46, 1, 30, clsValue, "R", false},         {"TEXT", 48, 2, 2, clsValue, "V", false},
    {"PV", 56, 3, 5, clsValue, "V", false},           {"FV", 57, 3, 5, clsValue, "V", false},
    {"PMT", 59, 3, 5, clsValue, "V", false},          {"IRR", 62, 1, 2, clsValue, "RV", false},
    {"RAND", 63, 0, 0, clsValue, "", true},           {"MATCH", 64, 2, 3, clsValue, "VRR", false},
    {"DATE", 65, 3, 3, clsValue, "V", false},         {"TIME", 66, 3, 3, clsValue, "V", false},
    {"DAY", 67, 1, 1, clsValue, "V", false},          {"MONTH", 68, 1, 1, clsValue, "V", false},
    {"YEAR", 69, 1, 1, clsValue, "V", false},         {"WEEKDAY", 70, 1, 2, clsValue, "V", false},
    {"HOUR", 71, 1, 1, clsValue, "V", false},         {"MINUTE", 72, 1, 1, clsValue, "V", false},
    {"SECOND", 73, 1, 1, clsValue, "V", false},       {"NOW", 74, 0, 0, clsValue, "", true},
    {"ROWS", 76, 1, 1, clsValue, "R", false},         {"COLUMNS", 77, 1, 1, clsValue, "R", false},
    {"OFFSET", 78, 3, 5, clsRef, "RV", true},         {"SEARCH", 82, 2, 3, clsValue, "V", false},
    {"ATAN2", 97, 2, 2, clsValue, "V", false},        {"ASIN", 98, 1, 1, clsValue, "V", false},
    {"ACOS", 99, 1, 1, clsValue, "V", false},         {"HLOOKUP", 101, 3, 4, clsValue, "VRRV", false},
    {"VLOOKUP", 102, 3, 4, clsValue, "VRRV", false},  {"ISREF", 105, 1, 1, clsValue, "R", false},
    {"LOG", 109, 1, 2, clsValue, "V", false},         {"CHAR", 111, 1, 1, clsValue, "V", false},
    {"LOWER", 112, 1, 1, clsValue, "V", false},       {"UPPER", 113, 1, 1, clsValue, "V", false},
    {"PROPER", 114, 1, 1, clsValue, "V", false},      {"LEFT", 115, 1, 2, clsValue, "V", false},
    {"RIGHT", 116, 1, 2, clsValue, "V", false},       {"EXACT", 117, 2, 2, clsValue, "V", false},
    {"TRIM", 118, 1, 1, clsValue, "V", false},        {"REPLACE", 119, 4, 4, clsValue, "V", false},
    {"SUBSTITUTE", 120, 3, 4, clsValue, "V", false},  {"CODE", 121, 1, 1, clsValue, "V", false},
    {"FIND", 124, 2, 3, clsValue, "V", false},        {"ISERR", 126, 1, 1, clsValue, "V", false},
    {"ISTEXT", 127, 1, 1, clsValue, "V", false},      {"ISNUMBER", 128, 1, 1, clsValue, "V", false},
    {"ISBLANK", 129, 1, 1, clsValue, "V", false},     {"T", 130, 1, 1, clsValue, "R", false},
    {"N", 131, 1, 1, clsValue, "R", false},           {"DATEVALUE", 140, 1, 1, clsValue, "V", false},
    {"INDIRECT", 148, 1, 2, clsRef, "V", true},       {"CLEAN", 162, 1, 1, clsValue, "V", false},
    {"COUNTA", 169, 0, 30, clsValue, "R", false},     {"PRODUCT", 183, 0, 30, clsValue, "R", false},
    {"FACT", 184, 1, 1, clsValue, "V", false},        {"ISNONTEXT", 190, 1, 1, clsValue, "V", false},
    {"STDEVP", 193, 1, 30, clsValue, "R", false},     {"VARP", 194, 1, 30, clsValue, "R", false},
    {"TRUNC", 197, 1, 2, clsValue, "V", false},       {"ISLOGICAL", 198, 1, 1, clsValue, "V", false},
    {"LENB", 211, 1, 1, clsValue, "V", false},        {"ROUNDUP", 212, 2, 2, clsValue, "V", false},
    {"ROUNDDOWN", 213, 2, 2, clsValue, "V", false},   {"RANK", 216, 2, 3, clsValue, "VRV", false},
    {"ADDRESS", 219, 2, 5, clsValue, "V", false},     {"DAYS360", 220, 2, 3, clsValue, "V", false},
    {"TODAY", 221, 0, 0, clsValue, "", true},         {"MEDIAN", 227, 1, 30, clsValue, "R", false},
    {"SUMPRODUCT", 228, 1, 30, clsValue, "A", false}, {"COMBIN", 276, 2, 2, clsValue, "V", false},
    {"EVEN", 279, 1, 1, clsValue, "V", false},        {"FLOOR", 285, 2, 2, clsValue, "V", false},
    {"CEILING", 288, 2, 2, clsValue, "V", false},     {"ODD", 298, 1, 1, clsValue, "V", false},
    {"LARGE", 325, 2, 2, clsValue, "RV", false},      {"SMALL", 326, 2, 2, clsValue, "RV", false},
    {"CONCATENATE", 336, 1, 30, clsValue, "V", false}, {"POWER", 337, 2, 2, clsValue, "V", false},
    {"RADIANS", 342, 1, 1, clsValue, "V", false},     {"DEGREES", 343, 1, 1, clsValue, "V", false},
    {"SUBTOTAL", 344, 2, 30, clsValue, "VR", false},  {"SUMIF", 345, 2, 3, clsValue, "RVR", false},
    {"COUNTIF", 346, 2, 2, clsValue, "RV", false},    {"COUNTBLANK", 347, 1, 1, clsValue, "R", false},
    {"HYPERLINK", 359, 1, 2, clsValue, "V", false},   {"AVERAGEA", 361, 1, 30, clsValue, "R", false},
    {"MAXA", 362, 1, 30, clsValue, "R", false},       {"MINA", 363, 1, 30, clsValue, "R", false},
};

const TFunction* FindFunction(std::string_view name) {
  const std::string upper = UpperText(name);
  for (const TFunction& f : kFunctions)
    if (upper == f.Name) return &f;
  return nullptr;
}

// ---- the parsed formula -----------------------------------------------------------------------

// One end of a reference: 0-based row and column (-1 when the form has none), and whether each
// is absolute ("$").
struct TRefEnd {
  int32_t Row = -1, Col = -1;
  bool RowAbs = false, ColAbs = false;
};

struct TNode {
  enum TKind : uint8_t { nkNumber, nkText, nkBoolean, nkError, nkRef, nkName, nkFunc, nkBinary, nkUnary, nkParen, nkMissing };
  TKind Kind = nkNumber;
  uint8_t Op = 0;         // Binary, Unary: the operator's token; Boolean, Error: the value
  uint16_t NameIndex = 0; // Name: its 1-based number
  int32_t Sheet = -1;     // Ref: the sheet named, -1 when none
  bool Area = false;      // Ref: an area (From:To) or a single cell (From)
  TRefEnd From, To;
  double Value = 0;
  std::string Text;       // Text: the literal; Ref: the source text (for messages)
  const TFunction* Function = nullptr;
  std::vector<size_t> Args;
};

// Recursive descent over the grammar of the formula reader (lowest precedence first):
//   compare := concat { ("=" | "<>" | "<" | ">" | "<=" | ">=") concat }
//   concat  := sum { "&" sum }
//   sum     := product { ("+" | "-") product }
//   product := power { ("*" | "/") power }
//   power   := percent { "^" percent }
//   percent := unary { "%" }
//   unary   := ("+" | "-") unary | operand
//   operand := number | text | error | "(" compare ")" | reference | name | function call
//   reference := [sheet "!"] end [":" end]
class TCompiler {
public:
  TCompiler(std::string_view text, TFormulaPlace place, TXlsReferences& refs)
      : F(text), FPlace(place), FRefs(refs) {}

  std::string Compile() {
    SkipBlanks();
    if (AtEnd()) Fail("the formula is empty");
    const size_t root = Compare(0);
    SkipBlanks();
    if (!AtEnd()) Fail("\"" + std::string(F.substr(FPos, 1)) + "\" cannot stand here");
    std::string out;
    if (FVolatile) out += std::string{static_cast<char>(ptgAttr), static_cast<char>(attrVolatile), 0, 0};
    Emit(root, FPlace == TFormulaPlace::Name ? clsRef : clsValue, out);
    if (out.size() > kMaxFormulaTokens) Fail("the formula is too long for the binary format");
    return out;
  }

private:
  [[noreturn]] static void Fail(const std::string& reason) { throw EXlsFormula(reason); }
  bool AtEnd() const { return FPos >= F.size(); }
  char Peek() const { return AtEnd() ? '\0' : F[FPos]; }
  bool SkipBlanks() {
    const size_t start = FPos;
    while (!AtEnd() && (F[FPos] == ' ' || F[FPos] == '\n' || F[FPos] == '\r')) ++FPos;
    return FPos > start;
  }
  bool Take(std::string_view op) {
    SkipBlanks();
    if (F.substr(FPos, op.size()) != op) return false;
    FPos += op.size();
    return true;
  }
  size_t Add(TNode node) {
    FNodes.push_back(std::move(node));
    return FNodes.size() - 1;
  }
  size_t Binary(uint8_t op, size_t left, size_t right) {
    TNode n;
    n.Kind = TNode::nkBinary;
    n.Op = op;
    n.Args = {left, right};
    return Add(std::move(n));
  }
  size_t Unary(uint8_t op, size_t operand) {
    TNode n;
    n.Kind = TNode::nkUnary;
    n.Op = op;
    n.Args = {operand};
    return Add(std::move(n));
  }
  static void Enter(int depth) {
    if (depth > kMaxFormulaDepth) Fail("the formula is nested too deeply");
  }

  size_t Compare(int depth) {
    Enter(depth);
    size_t left = Concat(depth);
    for (;;) {
      uint8_t op = Take("<>") ? ptgNe : Take("<=") ? ptgLe : Take(">=") ? ptgGe : Take("=") ? ptgEq
                 : Take("<")  ? ptgLt : Take(">")  ? ptgGt : 0;
      if (!op) return left;
      left = Binary(op, left, Concat(depth));
    }
  }
  size_t Concat(int depth) {
    size_t left = Sum(depth);
    while (Take("&")) left = Binary(ptgConcat, left, Sum(depth));
    return left;
  }
  size_t Sum(int depth) {
    size_t left = Product(depth);
    for (;;) {
      if (Take("+")) left = Binary(ptgAdd, left, Product(depth));
      else if (Take("-")) left = Binary(ptgSub, left, Product(depth));
      else return left;
    }
  }
  size_t Product(int depth) {
    size_t left = Power(depth);
    for (;;) {
      if (Take("*")) left = Binary(ptgMul, left, Power(depth));
      else if (Take("/")) left = Binary(ptgDiv, left, Power(depth));
      else return left;
    }
  }
  size_t Power(int depth) {
    size_t left = PercentExpr(depth);
    while (Take("^")) left = Binary(ptgPower, left, PercentExpr(depth));
    return left;
  }
  size_t PercentExpr(int depth) {
    size_t operand = UnaryExpr(depth);
    while (Take("%")) operand = Unary(ptgPercent, operand);
    return operand;
  }
  size_t UnaryExpr(int depth) {
    Enter(depth);
    if (Take("+")) return Unary(ptgUplus, UnaryExpr(depth + 1));
    if (Take("-")) return Unary(ptgUminus, UnaryExpr(depth + 1));
    const size_t operand = Operand(depth);
    const size_t save = FPos;
    const bool blank = SkipBlanks();
    if (Peek() == ':') Fail("the range operator \":\" is available only between two cell references");
    if (blank && FNodes[operand].Kind == TNode::nkRef && StartsWord())
      Fail("the intersection of references (a blank between them) is not available in the binary format");
    FPos = save;
    return operand;
  }

  bool StartsWord() const {
    const unsigned char c = static_cast<unsigned char>(Peek());
    return c == '\'' || c == '$' || c == '_' || c == '\\' || std::isalnum(c) || c >= 0x80;
  }

  size_t Operand(int depth) {
    SkipBlanks();
    if (AtEnd()) Fail("an operand is missing");
    const char c = Peek();
    if (c == '(') {
      ++FPos;
      TNode n;
      n.Kind = TNode::nkParen;
      n.Args = {Compare(depth + 1)};
      SkipBlanks();
      if (Peek() == ',') Fail("the union of references (\",\" inside parentheses) is not available in the binary format");
      if (Peek() != ')') Fail("\")\" expected");
      ++FPos;
      return Add(std::move(n));
    }
    if (c == '"') return TextLiteral();
    if (c == '#') return ErrorLiteral();
    if (c == '{') Fail("array constants (\"{\") are not available in the binary format");
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return NumberOrRows();
    if (c == '\'') {
      const std::string sheet = QuotedSheet();
      if (Peek() != '!') Fail("\"!\" expected after the sheet name '" + sheet + "'");
      ++FPos;
      return ReferenceOnSheet(sheet);
    }
    if (!StartsWord()) Fail("\"" + std::string(1, c) + "\" cannot stand here");
    const size_t start = FPos;
    const std::string_view word = Word();
    if (Peek() == '!') {
      ++FPos;
      return ReferenceOnSheet(std::string(word));
    }
    if (Peek() == '(') return FunctionCall(word, depth);
    return ReferenceOrName(word, start);
  }

  std::string_view Word() {
    const size_t start = FPos;
    while (!AtEnd()) {
      const unsigned char c = static_cast<unsigned char>(F[FPos]);
      if (std::isalnum(c) || c == '_' || c == '.' || c == '\\' || c == '$' || c >= 0x80) ++FPos;
      else break;
    }
    if (FPos == start) Fail("a name or reference is missing");
    return F.substr(start, FPos - start);
  }

  std::string QuotedSheet() {
    std::string name;
    ++FPos;
    for (;;) {
      if (AtEnd()) Fail("a sheet name is not closed");
      const char c = F[FPos++];
      if (c == '\'') {
        if (Peek() != '\'') return name;
        ++FPos;
      }
      name += c;
    }
  }

  size_t TextLiteral() {
    TNode n;
    n.Kind = TNode::nkText;
    ++FPos;
    for (;;) {
      if (AtEnd()) Fail("a text is not closed");
      const char c = F[FPos++];
      if (c == '"') {
        if (Peek() != '"') break;
        ++FPos;
      }
      n.Text += c;
    }
    if (const size_t length = TXlsText(n.Text).Length(); length > kMaxTextLength)
      Fail("a text of " + std::to_string(length) + " characters is longer than the 255 a formula text takes");
    return Add(std::move(n));
  }

  size_t ErrorLiteral() {
    for (uint8_t code : kCellErrorCodes) {
      const std::string_view text = CellErrorText(code);
      if (F.substr(FPos, text.size()) == text) {
        FPos += text.size();
        TNode n;
        n.Kind = TNode::nkError;
        n.Op = code;
        return Add(std::move(n));
      }
    }
    Fail("unknown error value");
  }

  // A number; digits followed by ":" and digits are whole rows ("1:3").
  size_t NumberOrRows() {
    const size_t start = FPos;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) ++FPos;
    if (Peek() == ':' && FPos > start) {
      FPos = start;
      return PlainReference(-1, std::string());
    }
    if (Peek() == '.') {
      ++FPos;
      while (std::isdigit(static_cast<unsigned char>(Peek()))) ++FPos;
    }
    if (Peek() == 'E' || Peek() == 'e') {
      const size_t save = FPos++;
      if (Peek() == '+' || Peek() == '-') ++FPos;
      if (std::isdigit(static_cast<unsigned char>(Peek()))) {
        while (std::isdigit(static_cast<unsigned char>(Peek()))) ++FPos;
      } else {
        FPos = save;
      }
    }
    TNode n;
    n.Kind = TNode::nkNumber;
    const auto [end, ec] = std::from_chars(F.data() + start, F.data() + FPos, n.Value);
    if (ec != std::errc() || end != F.data() + FPos || !std::isfinite(n.Value))
      Fail("the number \"" + std::string(F.substr(start, FPos - start)) + "\" cannot be read");
    return Add(std::move(n));
  }

  // Reads one end of a reference ("$A$1", "A1", "$A", "A", "$1", "1"); false when `w` is none.
  static bool ReadEnd(std::string_view w, TRefEnd& e) {
    size_t i = 0;
    e = TRefEnd{};
    const bool colAbs = i < w.size() && w[i] == '$';
    if (colAbs) ++i;
    int64_t col = 0;
    size_t letters = 0;
    while (i < w.size() && std::isalpha(static_cast<unsigned char>(w[i]))) {
      col = col * 26 + (std::toupper(static_cast<unsigned char>(w[i])) - 'A' + 1);
      ++i, ++letters;
    }
    if (letters > 3) return false;
    bool rowAbs = false;
    if (i < w.size() && w[i] == '$') {
      if (letters == 0 && colAbs) return false;  // "$$1"
      rowAbs = true;
      ++i;
    }
    int64_t row = 0;
    size_t digits = 0;
    while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])) && digits < 9) {
      row = row * 10 + (w[i] - '0');
      ++i, ++digits;
    }
    if (i != w.size() || letters + digits == 0 || (rowAbs && digits == 0)) return false;
    if (letters == 0) {  // "$1": the "$" read as a column mark belongs to the row
      rowAbs = colAbs || rowAbs;
    } else {
      e.Col = static_cast<int32_t>(std::min<int64_t>(col - 1, INT32_MAX));
      e.ColAbs = colAbs;
    }
    if (digits > 0) {
      if (row == 0) return false;
      e.Row = static_cast<int32_t>(row - 1);
      e.RowAbs = rowAbs;
    }
    return true;
  }

  static bool IsCell(const TRefEnd& e) { return e.Row >= 0 && e.Col >= 0; }
  static bool IsColumn(const TRefEnd& e) { return e.Row < 0 && e.Col >= 0; }
  static bool IsRow(const TRefEnd& e) { return e.Row >= 0 && e.Col < 0; }

  // A word that is a cell reference, or the start of a column or row range, or else a
  // Boolean or a defined name.
  size_t ReferenceOrName(std::string_view word, size_t start) {
    TRefEnd e;
    if (ReadEnd(word, e) && (IsCell(e) || Peek() == ':')) {
      FPos = start;
      return PlainReference(-1, std::string());
    }
    const std::string upper = UpperText(word);
    if (upper == "TRUE" || upper == "FALSE") {
      TNode n;
      n.Kind = TNode::nkBoolean;
      n.Op = upper == "TRUE" ? 1 : 0;
      return Add(std::move(n));
    }
    const uint16_t index = FRefs.FindName(word);
    if (index == 0) Fail("the name \"" + std::string(word) + "\" is not defined in the workbook");
    TNode n;
    n.Kind = TNode::nkName;
    n.NameIndex = index;
    return Add(std::move(n));
  }

  size_t ReferenceOnSheet(const std::string& sheetName) {
    const int sheet = FRefs.FindSheet(sheetName);
    if (sheet < 0) Fail("there is no sheet \"" + sheetName + "\" in the workbook");
    if (Peek() == '#') Fail("a reference to a deleted place (#REF!) is not available in the binary format");
    return PlainReference(sheet, sheetName + "!");
  }

  // end [":" end] from the position.
  size_t PlainReference(int32_t sheet, std::string source) {
    TNode n;
    n.Kind = TNode::nkRef;
    n.Sheet = sheet;
    const size_t start = FPos;
    if (!ReadEnd(Word(), n.From)) Fail("\"" + std::string(F.substr(start, FPos - start)) + "\" is no reference");
    if (Peek() == ':') {
      ++FPos;
      if (!StartsWord() || !ReadEnd(Word(), n.To))
        Fail("\"" + std::string(F.substr(start, FPos - start)) + "\" is no reference");
      if (IsCell(n.From) != IsCell(n.To) || IsColumn(n.From) != IsColumn(n.To))
        Fail("\"" + std::string(F.substr(start, FPos - start)) + "\" joins ends of different kinds");
      n.Area = true;
    } else if (!IsCell(n.From)) {
      Fail("\"" + std::string(F.substr(start, FPos - start)) + "\" is no reference");
    }
    n.Text = source + std::string(F.substr(start, FPos - start));
    for (const TRefEnd* e : {&n.From, &n.To}) {
      if (e->Row > kLastRow || e->Col > kLastCol)
        Fail("the reference " + n.Text + " lies beyond the 65,536 rows and 256 columns of the binary format");
    }
    return Add(std::move(n));
  }

  size_t FunctionCall(std::string_view name, int depth) {
    const TFunction* function = FindFunction(name);
    if (!function) Fail("the function " + std::string(name) + " is not available in the binary format");
    ++FPos;  // "("
    TNode n;
    n.Kind = TNode::nkFunc;
    n.Function = function;
    SkipBlanks();
    if (Peek() == ')') {
      ++FPos;
    } else {
      for (;;) {
        SkipBlanks();
        if (Peek() == ',' || Peek() == ')') {
          TNode missing;
          missing.Kind = TNode::nkMissing;
          n.Args.push_back(Add(std::move(missing)));
        } else {
          n.Args.push_back(Compare(depth + 1));
        }
        SkipBlanks();
        if (Peek() == ',') {
          ++FPos;
          continue;
        }
        if (Peek() != ')') Fail("\")\" expected after the arguments of " + std::string(function->Name));
        ++FPos;
        break;
      }
    }
    if (n.Args.size() < function->MinArgs || n.Args.size() > function->MaxArgs)
      Fail(std::string(function->Name) + " takes " + std::to_string(function->MinArgs) +
           (function->MinArgs == function->MaxArgs ? "" : " to " + std::to_string(function->MaxArgs)) +
           " arguments, not " + std::to_string(n.Args.size()));
    FVolatile = FVolatile || function->Volatile;
    return Add(std::move(n));
  }

  // ---- tokens ----------------------------------------------------------------------------------

  static void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  }
  static uint16_t ColumnField(const TRefEnd& e, int32_t col) {
    return static_cast<uint16_t>(col | (e.ColAbs ? 0 : 0x4000) | (e.RowAbs ? 0 : 0x8000));
  }

  void EmitRef(const TNode& n, uint8_t cls, std::string& out) {
    if (n.Sheet < 0 && FPlace == TFormulaPlace::Name)
      Fail("the reference " + n.Text + " in a defined name needs its sheet");
    const bool area = n.Area;
    uint8_t token = static_cast<uint8_t>((n.Sheet >= 0 ? (area ? ptgArea3d : ptgRef3d) : (area ? ptgArea : ptgRef)) | cls);
    out.push_back(static_cast<char>(token));
    if (n.Sheet >= 0) Put16(out, FRefs.EntryOf(n.Sheet));
    if (!area) {
      Put16(out, static_cast<uint16_t>(n.From.Row));
      Put16(out, ColumnField(n.From, n.From.Col));
      return;
    }
    TRefEnd from = n.From, to = n.To;
    if (IsColumn(from)) {  // whole columns: every row, held absolute
      from.Row = 0, to.Row = kLastRow;
      from.RowAbs = to.RowAbs = true;
    } else if (IsRow(from)) {  // whole rows: every column
      from.Col = 0, to.Col = kLastCol;
      from.ColAbs = to.ColAbs = true;
    }
    Put16(out, static_cast<uint16_t>(from.Row));
    Put16(out, static_cast<uint16_t>(to.Row));
    Put16(out, ColumnField(from, from.Col));
    Put16(out, ColumnField(to, to.Col));
  }

  // The class an argument is asked for: its parameter's, or an array where the call itself
  // is asked for one.
  static uint8_t ArgClass(const TFunction& f, size_t i, uint8_t callClass) {
    const size_t count = std::strlen(f.Params);
    const char p = count == 0 ? 'V' : f.Params[std::min(i, count - 1)];
    const uint8_t cls = p == 'R' ? clsRef : p == 'A' ? clsArray : clsValue;
    return callClass == clsArray && cls == clsValue ? uint8_t{clsArray} : cls;
  }

  void EmitCall(const TNode& n, uint8_t cls, std::string& out) {
    const TFunction& f = *n.Function;
    const uint8_t callClass = cls == clsArray ? uint8_t{clsArray} : (f.Returns == clsRef && cls == clsRef) ? uint8_t{clsRef} : uint8_t{clsValue};
    const size_t argc = n.Args.size();
    if (f.Id == 1) {  // IF jumps over the branch it does not take
      Emit(n.Args[0], ArgClass(f, 0, callClass), out);
      std::string branches[2];
      for (size_t i = 1; i < argc; ++i) Emit(n.Args[i], ArgClass(f, i, callClass), branches[i - 1]);
      out += {static_cast<char>(ptgAttr), static_cast<char>(attrIf)};
      Put16(out, static_cast<uint16_t>(branches[0].size() + 4));
      out += branches[0];
      out += {static_cast<char>(ptgAttr), static_cast<char>(attrSkip)};
      Put16(out, static_cast<uint16_t>(branches[1].size() + 4 - 1));
      out += branches[1];
    } else {
      for (size_t i = 0; i < argc; ++i) Emit(n.Args[i], ArgClass(f, i, callClass), out);
    }
    if (f.MinArgs == f.MaxArgs) {
      out.push_back(static_cast<char>(ptgFunc | callClass));
    } else {
      out.push_back(static_cast<char>(ptgFuncVar | callClass));
      out.push_back(static_cast<char>(argc));
    }
    Put16(out, f.Id);
  }

  void Emit(size_t index, uint8_t cls, std::string& out) {
    const TNode& n = FNodes[index];
    const uint8_t operandClass = cls == clsArray ? clsArray : clsValue;
    switch (n.Kind) {
      case TNode::nkNumber:
        if (n.Value >= 0 && n.Value <= 65535 && n.Value == std::floor(n.Value)) {
          out.push_back(static_cast<char>(ptgInt));
          Put16(out, static_cast<uint16_t>(n.Value));
        } else {
          out.push_back(static_cast<char>(ptgNum));
          char bytes[8];
          StoreF64(bytes, n.Value);
          out.append(bytes, 8);
        }
        return;
      case TNode::nkText: {
        const TXlsText text(n.Text);
        TBiffBuffer b;
        b.U8(ptgStr);
        AppendShortText(b, text);
        out += b.Bytes;
        return;
      }
      case TNode::nkBoolean:
      case TNode::nkError:
        out.push_back(static_cast<char>(n.Kind == TNode::nkBoolean ? ptgBool : ptgErr));
        out.push_back(static_cast<char>(n.Op));
        return;
      case TNode::nkMissing:
        out.push_back(static_cast<char>(ptgMissArg));
        return;
      case TNode::nkRef:
        EmitRef(n, cls, out);
        return;
      case TNode::nkName:
        out.push_back(static_cast<char>(ptgName | cls));
        Put16(out, n.NameIndex);
        Put16(out, 0);
        return;
      case TNode::nkFunc:
        EmitCall(n, cls, out);
        return;
      case TNode::nkBinary:
        Emit(n.Args[0], operandClass, out);
        Emit(n.Args[1], operandClass, out);
        out.push_back(static_cast<char>(n.Op));
        return;
      case TNode::nkUnary:
        Emit(n.Args[0], operandClass, out);
        out.push_back(static_cast<char>(n.Op));
        return;
      case TNode::nkParen:
        Emit(n.Args[0], cls, out);
        out.push_back(static_cast<char>(ptgParen));
        return;
    }
  }

  std::string_view F;
  size_t FPos = 0;
  TFormulaPlace FPlace;
  TXlsReferences& FRefs;
  std::vector<TNode> FNodes;
  bool FVolatile = false;
};

}  // namespace

std::string CompileXlsFormula(std::string_view formula, TFormulaPlace place, TXlsReferences& refs) {
  if (!formula.empty() && formula[0] == '=') formula.remove_prefix(1);
  return TCompiler(formula, place, refs).Compile();
}

namespace {

// The operators by token, ORDER: ptgAdd .. ptgRange.
constexpr std::string_view kBinaryOperators[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
static_assert(std::size(kBinaryOperators) == static_cast<size_t>(ptgRange) - static_cast<size_t>(ptgAdd) + 1);

const TFunction* FunctionById(uint16_t id) {
  static const auto table = [] {
    std::vector<const TFunction*> byId(512, nullptr);
    for (const TFunction& f : kFunctions) byId[f.Id] = &f;
    return byId;
  }();
  return id < table.size() ? table[id] : nullptr;
}

// Reads tokens off the formula's bytes onto a stack of texts; any fault makes Run false.
class TDecompiler {
public:
  TDecompiler(std::string_view tokens, const TXlsFormulaNames& names, int32_t row, int32_t col)
      : F(tokens), FNames(names), FRow(row), FCol(col) {}

  std::string Run() {
    while (FPos < F.size())
      if (!Token()) return "";
    return FStack.size() == 1 ? FStack.back() : "";
  }

private:
  bool Has(size_t n) const { return F.size() - FPos >= n; }
  uint8_t U8() { return static_cast<uint8_t>(F[FPos++]); }
  uint16_t U16() {
    const uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(F[FPos]) | static_cast<uint8_t>(F[FPos + 1]) << 8);
    FPos += 2;
    return v;
  }
  bool Pop(std::string& out) {
    if (FStack.empty()) return false;
    out = std::move(FStack.back());
    FStack.pop_back();
    return true;
  }

  // One end of a reference: its column and row fields, relative ends moved from the cell when
  // `offsets` (shared formulas).
  std::string End(uint16_t rowField, uint16_t colField, bool offsets, bool withRow, bool withCol) const {
    const bool rowRel = (colField & 0x8000) != 0, colRel = (colField & 0x4000) != 0;
    int32_t r = rowField, c = colField & 0xFF;
    if (offsets && rowRel) r = (FRow + static_cast<int16_t>(rowField)) & 0xFFFF;
    if (offsets && colRel) c = (FCol + static_cast<int8_t>(colField & 0xFF)) & 0xFF;
    std::string out;
    if (withCol) {
      if (!colRel) out += '$';
      AppendColumnName(out, c);
    }
    if (withRow) {
      if (!rowRel) out += '$';
      AppendInt(out, int64_t{r} + 1);
    }
    return out;
  }

  std::string Area(uint16_t r1, uint16_t r2, uint16_t c1, uint16_t c2, bool offsets) const {
    const bool relRows = (c1 & 0x8000) || (c2 & 0x8000);
    if (!offsets && !relRows && r1 == 0 && r2 == 0xFFFF)  // whole columns
      return End(r1, c1, false, false, true) + ":" + End(r2, c2, false, false, true);
    const bool relCols = (c1 & 0x4000) || (c2 & 0x4000);
    if (!offsets && !relCols && (c1 & 0xFF) == 0 && (c2 & 0xFF) == 0xFF)  // whole rows
      return End(r1, c1, false, true, false) + ":" + End(r2, c2, false, true, false);
    return End(r1, c1, offsets, true, true) + ":" + End(r2, c2, offsets, true, true);
  }

  bool Sheet(uint16_t entry, std::string& prefix) const {
    if (entry >= FNames.EntrySheets.size() || FNames.EntrySheets[entry].empty()) return false;
    prefix = QuotedSheetName(FNames.EntrySheets[entry]) + "!";
    return true;
  }

  bool Call(const TFunction& f, size_t argc) {
    if (FStack.size() < argc) return false;
    std::string text = std::string(f.Name) + "(";
    for (size_t i = FStack.size() - argc; i < FStack.size(); ++i) {
      if (i > FStack.size() - argc) text += ',';
      text += FStack[i];
    }
    FStack.resize(FStack.size() - argc);
    FStack.push_back(text + ")");
    return true;
  }

  bool Token() {
    const uint8_t ptg = U8();
    if (ptg >= ptgAdd && ptg <= ptgRange) {
      std::string b, a;
      if (!Pop(b) || !Pop(a)) return false;
      FStack.push_back(a + std::string(kBinaryOperators[ptg - ptgAdd]) + b);
      return true;
    }
    if (ptg < 0x20) return Plain(ptg);
    return Classed(ptg & 0x1F);
  }

  bool Plain(uint8_t ptg) {
    std::string a;
    switch (ptg) {
      case ptgUplus:
      case ptgUminus:
        if (!Pop(a)) return false;
        FStack.push_back((ptg == ptgUplus ? "+" : "-") + a);
        return true;
      case ptgPercent:
        if (!Pop(a)) return false;
        FStack.push_back(a + "%");
        return true;
      case ptgParen:
        if (!Pop(a)) return false;
        FStack.push_back("(" + a + ")");
        return true;
      case ptgMissArg:
        FStack.emplace_back();
        return true;
      case ptgStr: {
        if (!Has(2)) return false;
        const size_t count = U8();
        const bool wide = (U8() & 1) != 0;
        if (!Has(count * (wide ? 2 : 1))) return false;
        std::u16string units(count, u'\0');
        for (size_t i = 0; i < count; ++i) units[i] = wide ? U16() : U8();
        std::string text = "\"";
        for (char c : platform::Utf16ToUtf8(units)) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        FStack.push_back(text + "\"");
        return true;
      }
      case ptgAttr: {
        if (!Has(3)) return false;
        const uint8_t kind = U8();
        const uint16_t data = U16();
        if (kind & attrChoose) {
          if (!Has(2 * (size_t{data} + 1))) return false;
          FPos += 2 * (size_t{data} + 1);
        }
        if (kind & attrSum) {
          if (!Pop(a)) return false;
          FStack.push_back("SUM(" + a + ")");
        }
        return true;
      }
      case ptgErr:
      case ptgBool: {
        if (!Has(1)) return false;
        const uint8_t v = U8();
        FStack.push_back(ptg == ptgBool ? (v ? "TRUE" : "FALSE") : CellErrorText(v));
        return true;
      }
      case ptgInt: {
        if (!Has(2)) return false;
        std::string text;
        AppendInt(text, U16());
        FStack.push_back(text);
        return true;
      }
      case ptgNum: {
        if (!Has(8)) return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(U8()) << (8 * i);
        double v;
        std::memcpy(&v, &bits, 8);
        if (!std::isfinite(v)) return false;
        std::string text;
        AppendNumber(text, v);
        FStack.push_back(text);
        return true;
      }
      default:
        return false;  // ptgExp, ptgTbl and the extended tokens
    }
  }

  bool Classed(uint8_t base) {
    std::string prefix;
    switch (base) {
      case ptgFunc: {
        if (!Has(2)) return false;
        const TFunction* f = FunctionById(U16());
        return f && f->MinArgs == f->MaxArgs && Call(*f, f->MinArgs);
      }
      case ptgFuncVar: {
        if (!Has(3)) return false;
        const size_t argc = U8() & 0x7F;
        const uint16_t id = U16();
        const TFunction* f = (id & 0x8000) ? nullptr : FunctionById(id);
        return f && argc >= f->MinArgs && argc <= f->MaxArgs && Call(*f, argc);
      }
      case ptgName: {
        if (!Has(4)) return false;
        const uint16_t index = U16();
        FPos += 2;
        if (index == 0 || index > FNames.Names.size() || FNames.Names[index - 1].empty()) return false;
        FStack.push_back(FNames.Names[index - 1]);
        return true;
      }
      case ptgRef:
      case ptgRefN: {
        if (!Has(4)) return false;
        const uint16_t r = U16(), c = U16();
        FStack.push_back(End(r, c, base == ptgRefN, true, true));
        return true;
      }
      case ptgArea:
      case ptgAreaN: {
        if (!Has(8)) return false;
        const uint16_t r1 = U16(), r2 = U16(), c1 = U16(), c2 = U16();
        FStack.push_back(Area(r1, r2, c1, c2, base == ptgAreaN));
        return true;
      }
      case ptgRef3d: {
        if (!Has(6)) return false;
        const uint16_t entry = U16(), r = U16(), c = U16();
        if (!Sheet(entry, prefix)) return false;
        FStack.push_back(prefix + End(r, c, false, true, true));
        return true;
      }
      case ptgArea3d: {
        if (!Has(10)) return false;
        const uint16_t entry = U16(), r1 = U16(), r2 = U16(), c1 = U16(), c2 = U16();
        if (!Sheet(entry, prefix)) return false;
        FStack.push_back(prefix + Area(r1, r2, c1, c2, false));
        return true;
      }
      case ptgRefErr:
      case ptgAreaErr:
      case ptgRefErr3d:
      case ptgAreaErr3d: {
        const size_t size = base == ptgRefErr ? 4 : base == ptgAreaErr ? 8 : base == ptgRefErr3d ? 6 : 10;
        if (!Has(size)) return false;
        FPos += size;
        FStack.emplace_back("#REF!");
        return true;
      }
      case ptgMemArea:
      case ptgMemErr:
      case ptgMemNoMem:
        if (!Has(6)) return false;
        FPos += 6;  // the sub-expression that follows gives the operand
        return true;
      case ptgMemFunc:
        if (!Has(2)) return false;
        FPos += 2;
        return true;
      default:
        return false;  // array constants, external names
    }
  }

  std::string_view F;
  size_t FPos = 0;
  const TXlsFormulaNames& FNames;
  int32_t FRow, FCol;
  std::vector<std::string> FStack;
};

}  // namespace

std::string DecompileXlsFormula(std::string_view tokens, const TXlsFormulaNames& names, int32_t row, int32_t col) {
  try {
    return TDecompiler(tokens, names, row, col).Run();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace sheetserver
