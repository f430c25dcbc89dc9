/*
 * Turns the define block of a print macro into a record and turns the record back into macro text.
 * On the way in, GetDefCode strips the block to a small program, Analyse runs it, and the
 * functions ADDPAR, ADDFIELD and ADDVAR append to the lists of the record that FDefaultPrnDef
 * points at, while texts and switches come back through macro globals. On the way out, GenPrintMac
 * copies the macro file line by line and writes both marked blocks afresh from the record. Both
 * directions depend on the same marker lines and on Quoted's escaping, so a format change must be
 * made on both sides.
 */
#include "PrintMan/service/PrintDefs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "macro/lang/FuncTable.h"
#include "macro/lang/Parser.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"

namespace {

using platform::SameTextAscii;

// The lines of a macro file, decoded from the system code page. Raises EFOpenError.
std::vector<std::string> ReadMacroLines(const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(platform::ToLocalPath(fileName));
  return SplitLines(DecodeTextFile(stream.View()));
}

// Blanks around the line are ignored because WriteFieldList indents its markers by two spaces;
// ASCII letter case does not matter either.
bool IsMarker(std::string_view line, std::string_view marker) { return SameTextAscii(TrimStr(line), marker); }

// A text as a macro string literal: a double quote becomes "\'" and a backslash "\\", so the
// literal reads back as the text; a line break becomes a blank, so no text can end the line it
// stands in.
std::string Quoted(std::string_view text) {
  // For example, the text say "hi" comes out as "say \'hi\'" with its outer double quotes.
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"') out += "\\'";
    else if (c == '\\') out += "\\\\";
    else if (c == '\r' || c == '\n') out += ' ';
    else out += c;
  }
  out += '"';
  return out;
}

// A text for a comment line: line breaks become blanks.
std::string OneLine(std::string_view text) {
  // WriteFieldList puts a field name behind ";" with this; a line break left in the name would end
  // the comment and make the rest a macro statement.
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

const char* BoolText(bool value) { return value ? "TRUE" : "FALSE"; }

// At most four decimals, trailing zeros and a trailing point removed.
std::string WidthText(double width) {
  // The fixed format always has a point, and it stops the loop from eating zeros of the whole
  // part: 10 gives "10.0000", then "10.", then "10", while 2.5 gives "2.5".
  std::string text = platform::FloatToStrFixed(width, 4);  // a point whatever the locale
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A tiny negative width such as -0.00001 rounds to "-0.0000" and is stripped down to "-0".
  if (text == "-0") text = "0";
  return text;
}

// Whether a text reads as a plain number: an optional sign, digits, an optional point and
// digits, blanks around allowed.
bool ReadsAsNumber(std::string_view text) {
  std::string t = TrimStr(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "", "-"
  // and "." fail.
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  // Anything left over rejects the text, so "1e5" and "12 mm" are no numbers here.
  return digits > 0 && i == t.size();
}

// Whether a text is one plain macro variable name.
bool IsVarName(const std::string& text) {
  // The first token must be a variable name and the second the end of the text, so "a b" or "a :=
  // 1" is refused.
  TParser parser;
  parser.SetBuf(text);
  return parser.GetWord() == wtVarName && parser.GetWord() == wtNone;
}

// The value of a parameter as a macro literal.
std::string ParamLiteral(const TParRec& par) {
  // Text that is no number becomes 0 for types 1 and 2, so the generated assignment still has a
  // numeric right side. Dates (3) and texts (0) both take the default branch and are written as
  // strings.
  switch (par.Tp()) {
    case 1:
    case 2: return ReadsAsNumber(par.Value) ? par.Value : "0";
    case 4: return par.Value == "是" ? "True" : "False";
    default: return Quoted(par.Value);
  }
}

// Every value other than the left and middle words, the empty one included, gives "R".
std::string AlignCode(const std::string& align) {
  if (align == "左") return "L";
  if (align == "中") return "M";
  return "R";
}

// Reads an optional trailing macro argument: an index past the end gives the default instead of
// reaching outside the list.
std::string ArgText(const TVarList& args, size_t i, const std::string& def = {}) {
  return i < args.size() ? args[i].AsString() : def;
}

}  // namespace

// -- TParRec ------------------------------------------------------------------------------------

int32_t TParRec::Tp() const {
  // The whole text must be the single letter, in either case: "r" gives 1, but "Real" gives 0 and
  // is treated as text.
  const std::string type = platform::UpperCaseAscii(VType);
  if (type == "R") return 1;
  if (type == "I") return 2;
  if (type == "D") return 3;
  if (type == "B") return 4;
  return 0;
}

// -- TFieldRec ----------------------------------------------------------------------------------

bool TFieldRec::EnableEdit(int32_t col) { return col == 1 || col == 2 || col == 4 || col == 5; }

// Columns outside 0 to 6 give an empty text.
std::string TFieldRec::GetValue(int32_t col) const {
  switch (col) {
    case 0: return std::to_string(row);
    case 1: return FName;
    case 2: return Formula;
    case 3: return FType;
    case 4: return std::to_string(Dec);
    case 5: return Width == 0 ? std::string() : WidthText(Width);
    case 6: return Align;
    default: return {};
  }
}

// Column 0 is the row number and is ignored, as is any unknown column. Columns 3 and 6 can be set
// here although EnableEdit does not offer them for editing in place.
void TFieldRec::SetValue(int32_t col, const std::string& text) {
  switch (col) {
    case 1: FName = text; break;
    case 2: Formula = text; break;
    case 3: FType = text; break;
    case 4: Dec = platform::TryStrToInt(TrimStr(text)).value_or(0); break;
    case 5: Width = platform::TryStrToFloat(TrimStr(text)).value_or(0); break;
    case 6: Align = text; break;
    default: break;
  }
}

// -- TPrnDefRec ---------------------------------------------------------------------------------

TPrnDefRec::TPrnDefRec() {
  // These record types must match the ones that Param, Field and Var read the items as.
  Params.SetNewRecordClass<TParRec>();
  FieldList.SetNewRecordClass<TFieldRec>();
  Vars.SetNewRecordClass<TVardefRec>();
}

// The texts and switches may stay because Analyse, which calls this before a run, assigns all
// eight of them afterwards.
void TPrnDefRec::Clear() {
  TDataPacket::Clear();
  Params.Clear();
  FieldList.Clear();
  Vars.Clear();
}

bool TPrnDefRec::LoadMbFile(const std::string& fileName) {
  struct stat st{};
  // Checking first makes a missing file or a directory a plain false; a regular file that cannot
  // be opened still raises from ReadMacroLines.
  if (::stat(platform::ToLocalPath(fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  TAnalyseDefs analyser;
  return analyser.AnalyseFile(fileName, *this);
}

// Only the first alias of that name is changed, which is also the one ExpandFormula picks when a
// name occurs twice.
void TPrnDefRec::UpdateVar(const std::string& name, const std::string& formula) {
  for (int32_t i = 0; i < Vars.Count(); ++i) {
    if (TVardefRec* var = Var(i); var && SameTextAscii(var->VName, name)) {
      var->Formula = formula;
      return;
    }
  }
  auto var = std::make_unique<TVardefRec>();
  var->VName = name;
  var->Formula = formula;
  Vars.Add(std::move(var));
}

// Replacement goes one level deep: the alias's formula is inserted as text and not scanned again,
// so an alias naming itself cannot loop.
std::string TPrnDefRec::ExpandFormula(const std::string& formula) const {
  TParser parser;
  parser.SetBuf(formula);
  std::string out;
  for (;;) {
    // The position before and after GetWord bounds the token in the formula; the slice can include
    // blanks that the parser skipped, hence the trim.
    const size_t start = parser.Position();
    const TWordType type = parser.GetWord();
    if (type == wtNone || type == wtRem) break;
    // Names and numbers are written as they stand in the formula.
    std::string source = TrimStr(std::string_view(formula).substr(start, parser.Position() - start));
    switch (type) {
      case wtVarName: {
        const TVardefRec* alias = nullptr;
        for (int32_t i = 0; i < Vars.Count() && !alias; ++i)
          if (SameTextAscii(Var(i)->VName, source)) alias = Var(i);
        if (!alias) {
          out += source;
        } else if (alias->Formula.find_first_of("+-") != std::string::npos) {
          // With alias A standing for x+y, the formula A*2 becomes (x+y)*2; without the
          // parentheses it would read x+y*2.
          out += "(" + alias->Formula + ")";
        } else {
          out += alias->Formula;
        }
        break;
      }
      case wtFunName:
      case wtAryName:
      case wtFloat:
      case wtUnKnown: out += source; break;
      case wtString: out += parser.AsStringEx(); break;
      // Keyword codes count from 1, the table from 0.
      case wtKeyWord: out += MacroKeyWords[parser.AsWord() - 1]; break;
      default: out += parser.AsString(); break;
    }
  }
  return out;
}

// Every line starts with ";" so that the macro itself sees only comments. GetDefCode takes off
// exactly one such character, which turns the single-";" lines into statements and leaves the ";;"
// lines as comments.
void TPrnDefRec::WriteDefineBlock(std::vector<std::string>& out) const {
  out.insert(out.end(), {kDefineBegin, ";;***Comm Variable***", ";"});
  out.push_back(";   Title$   := " + Quoted(Title));
  out.push_back(";   Top1$    := " + Quoted(Top1));
  out.push_back(";   Top2$    := " + Quoted(Top2));
  out.push_back(";   Bot1$    := " + Quoted(Bot1));
  out.push_back(";   Bot2$    := " + Quoted(Bot2));
  out.push_back(std::string(";   EnChild$ := ") + BoolText(EnChild));
  out.push_back(std::string(";   EnWidth$ := ") + BoolText(EnWidth));
  out.push_back(std::string(";   EnAlign$ := ") + BoolText(EnAlign));
  out.insert(out.end(), {";", ";;***Parameter Define****", ";;  AddPar(<Name>,<Label>[,<Value>,<Type>,<defs>])",
                         ";;    <Type> = S(tring),R(eal),I(nteger),D(ate),B(oolean)", ";"});
  for (int32_t i = 0; i < Params.Count(); ++i) {
    const TParRec& p = *Param(i);
    out.push_back(";   AddPar(" + Quoted(p.VName) + ", " + Quoted(p.Label) + ", " + Quoted(p.Value) + ", " +
                  Quoted(p.VType) + ", " + Quoted(p.Defs) + ")");
  }
  out.insert(out.end(), {";", ";;***Field Define***",
                         ";;  AddField(<DspLable>,<Formula>,<Type>,<dec>,<Sel>,<deep>,<Align>,<Width>)", ";"});
  for (int32_t i = 0; i < FieldList.Count(); ++i) {
    const TFieldRec& f = *Field(i);
    // The argument order must stay the same as the positions that the AddField function reads:
    // name, formula, type, decimals, printed, depth, alignment, width.
    out.push_back(";   AddField(" + Quoted(f.FName) + ", " + Quoted(f.Formula) + ", " + Quoted(f.FType) + ", " +
                  std::to_string(f.Dec) + ", " + BoolText(f.CheckBox) + ", " + std::to_string(f.deep) + ", " +
                  Quoted(f.Align) + ", " + WidthText(f.Width) + ")");
  }
  out.insert(out.end(), {";", ";;***Variable Define***", ";;  AddVar(<Alias>, <Formula>)", ";"});
  for (int32_t i = 0; i < Vars.Count(); ++i)
    out.push_back(";   AddVar(" + Quoted(Var(i)->VName) + ", " + Quoted(Var(i)->Formula) + ")");
  out.insert(out.end(), {";", kDefineEnd});
}

void TPrnDefRec::WriteFieldList(std::vector<std::string>& out) const {
  out.push_back(std::string("  ") + kListBegin);
  out.push_back("  ;***Comm Variable***");
  out.push_back("  Title$   := " + Quoted(Title));
  out.push_back("  Top1$    := " + Quoted(Top1));
  out.push_back("  Top2$    := " + Quoted(Top2));
  out.push_back("  Bot1$    := " + Quoted(Bot1));
  out.push_back("  Bot2$    := " + Quoted(Bot2));
  out.push_back(std::string("  EnChild$ := ") + BoolText(EnChild));
  out.push_back(std::string("  EnWidth$ := ") + BoolText(EnWidth));
  out.push_back(std::string("  EnAlign$ := ") + BoolText(EnAlign));
  out.insert(out.end(), {"", "  ;***Parameter Value****"});
  for (int32_t i = 0; i < Params.Count(); ++i) {
    const TParRec& p = *Param(i);
    // A name that is no plain variable name would turn into statements of its own.
    if (IsVarName(p.VName)) out.push_back("  " + p.VName + " := " + ParamLiteral(p));
  }
  out.insert(out.end(), {"", "  ;***Field Value***"});

  std::vector<const TFieldRec*> printed;
  for (int32_t i = 0; i < FieldList.Count(); ++i)
    if (Field(i)->CheckBox) printed.push_back(Field(i));
  // The arrays are sized by the checked fields only, so this count must equal the number of rounds
  // that pass the CheckBox test in the loop below.
  const std::string n = std::to_string(printed.size());
  out.push_back("  dim S_FieldLabel[" + n + "]");
  out.push_back("  dim S_FieldFormula[" + n + "]");
  out.push_back("  dim S_FieldAlign[" + n + "]");
  if (EnWidth) out.push_back("  dim S_FieldWidth[" + n + "]");
  if (EnChild) {
    out.push_back("  dim S_NodeType[" + n + "]");
    out.push_back("  dim S_NodeDeep[" + n + "]");
    out.push_back("  dim S_ChildCnt[" + n + "]");
  }
  out.push_back("  S_FieldCount := " + n);

  size_t k = 0;
  for (int32_t i = 0; i < FieldList.Count(); ++i) {
    const TFieldRec& f = *Field(i);
    if (!f.CheckBox) continue;
    // Array elements are numbered from 1 in the order of the printed fields; with the second of
    // three fields unchecked, the third gets [2].
    const std::string at = "[" + std::to_string(++k) + "]";
    out.push_back("  ; " + OneLine(f.FName));
    out.push_back("  S_FieldLabel" + at + " := " + Quoted(f.FName));
    // Aliases are resolved first, so the number formatting wraps the finished expression: formula
    // A with Dec 2 becomes StrN1(A,2).
    std::string formula = ExpandFormula(f.Formula);
    if (f.FType == "R" || f.FType == "r") formula = "StrN1(" + formula + "," + std::to_string(f.Dec) + ")";
    const std::string quoted = Quoted(formula);
    // The escape shows up when, for instance, the formula contains a double quote; such a literal
    // goes through MakeStr, the others are assigned directly.
    if (quoted.find("\\'") != std::string::npos)
      out.push_back("  S_FieldFormula" + at + " := MakeStr(" + quoted + ")");
    else
      out.push_back("  S_FieldFormula" + at + " := " + quoted);
    out.push_back("  S_FieldAlign" + at + " := " + Quoted(AlignCode(f.Align)));
    if (EnWidth) out.push_back("  S_FieldWidth" + at + " := " + WidthText(f.Width));
    if (EnChild) {
      out.push_back("  S_NodeType" + at + " := " + Quoted(DataTypeCode(f.rtype)));
      out.push_back("  S_NodeDeep" + at + " := " + std::to_string(f.deep));
      int32_t children = 0;
      // Counts descendants of all levels, not just direct children, and stops at the first field
      // that is no deeper. With depths 1, 2, 3, 2, 1, all printed and none a dtTotal row, the
      // first field gets 3. Unprinted fields are left out of the count but do not end the scan.
      for (int32_t j = i + 1; j < FieldList.Count() && Field(j)->deep > f.deep; ++j)
        if (Field(j)->CheckBox && Field(j)->rtype != dtTotal) ++children;
      out.push_back("  S_ChildCnt" + at + " := " + std::to_string(children));
    }
  }
  out.push_back(std::string("  ") + kListEnd);
}

bool TPrnDefRec::GenPrintMac(const std::string& Mb, std::vector<std::string>& Items, bool InDef) const {
  // The result is emptied before the file is read, so a read error leaves Items empty.
  Items.clear();
  // Copy passes lines through; Define and List drop the old block up to its end marker, which is
  // dropped as well because the writers emit both markers themselves. If the end marker is absent,
  // everything to the end of the file is dropped.
  enum class TState { Copy, Define, List } state = TState::Copy;
  for (std::string& line : ReadMacroLines(Mb)) {
    switch (state) {
      case TState::Copy:
        if (IsMarker(line, kDefineBegin)) {
          state = TState::Define;
          if (InDef) WriteDefineBlock(Items);
        } else if (IsMarker(line, kListBegin)) {
          state = TState::List;
          WriteFieldList(Items);
        } else {
          Items.push_back(std::move(line));
        }
        break;
      case TState::Define:
        if (IsMarker(line, kDefineEnd)) state = TState::Copy;
        break;
      case TState::List:
        if (IsMarker(line, kListEnd)) state = TState::Copy;
        break;
    }
  }
  return true;
}

// -- TAnalyseDefs -------------------------------------------------------------------------------

bool TAnalyseDefs::GetDefCode(const std::string& fn, std::vector<std::string>& Code) {
  Code.clear();
  bool begun = false;
  for (const std::string& raw : ReadMacroLines(fn)) {
    const std::string line = TrimStr(raw);
    // Lines up to and including the begin marker are skipped; if it never comes, the program is
    // just the closing return and the result is false.
    if (!begun) {
      begun = SameTextAscii(line, kDefineBegin);
      continue;
    }
    if (SameTextAscii(line, kDefineEnd)) break;
    // The first character goes whatever it is. An empty line is kept, since substr(1) on an empty
    // string would throw.
    Code.push_back(line.empty() ? line : line.substr(1));
  }
  Code.emplace_back("return 0");
  return begun;
}

bool TAnalyseDefs::Analyse(const std::vector<std::string>& Code, TPrnDefRec& PrnDef) {
  SetMacros(Code);
  // Compile errors must be tested before Clear, so that a faulty program does not cost the caller
  // the existing record.
  if (ErrorNum() != 0) return false;
  PrnDef.Clear();
  FDefaultPrnDef = &PrnDef;
  // The globals set next have to survive the run, because their values are fetched after it.
  SetAutoClearGlobe(false);
  // Starting values for all eight names let a block that omits an assignment yield an empty text
  // or false. They are read back in upper case, which counts on names matching in any letter case.
  for (const char* name : {"Title$", "Top1$", "Top2$", "Bot1$", "Bot2$"}) AddGloabVar(name, Variant(""));
  for (const char* name : {"EnChild$", "EnAlign$", "EnWidth$"}) AddGloabVar(name, Variant(false));
  // A failed run does not return here: the globals are still copied, and list entries added before
  // the error stay in the record.
  const bool ran = Run();
  PrnDef.Title = GetGloabVar("TITLE$").AsString();
  PrnDef.Top1 = GetGloabVar("TOP1$").AsString();
  PrnDef.Top2 = GetGloabVar("TOP2$").AsString();
  PrnDef.Bot1 = GetGloabVar("BOT1$").AsString();
  PrnDef.Bot2 = GetGloabVar("BOT2$").AsString();
  PrnDef.EnChild = GetGloabVar("ENCHILD$").AsBoolean();
  PrnDef.EnAlign = GetGloabVar("ENALIGN$").AsBoolean();
  PrnDef.EnWidth = GetGloabVar("ENWIDTH$").AsBoolean();
  // From here on GetFuncValue no longer offers the three definition functions.
  FDefaultPrnDef = nullptr;
  return ran;
}

bool TAnalyseDefs::AnalyseFile(const std::string& fn, TPrnDefRec& PrnDef) {
  std::vector<std::string> code;
  if (!GetDefCode(fn, code)) return false;
  return Analyse(code, PrnDef);
}

namespace {

using DefEntry = TMacroFuncEntry<TAnalyseDefs>;

// The first three arguments are read without a size test because the function table sets 3 as the
// minimum. A missing type becomes "S", which Tp maps to 0.
void AddPar(TAnalyseDefs& self, TVarList& a, Variant& result) {
  auto par = std::make_unique<TParRec>();
  par->VName = a[0].AsString();
  par->Label = a[1].AsString();
  par->Value = a[2].AsString();
  par->VType = ArgText(a, 3, "S");
  par->Defs = ArgText(a, 4);
  self.FDefaultPrnDef->Params.Add(std::move(par));
  result = Variant(true);
}

void AddField(TAnalyseDefs& self, TVarList& a, Variant& result) {
  auto field = std::make_unique<TFieldRec>();
  field->FName = a[0].AsString();
  // Only the formula has its escapes undone here: Copy(\'ab\') is stored as Copy("ab").
  field->Formula = ReplaceAllStr(ReplaceAllStr(a[1].AsString(), "\\'", "\""), "\\\\", "\\");
  field->FType = ArgText(a, 2, "S");
  field->Dec = a.size() > 3 ? a[3].AsInteger() : 0;
  field->CheckBox = a.size() > 4 ? a[4].AsBoolean() : true;
  // The depth is forced into 1 to kMaxRecDeep, so 0 or a negative number in the block becomes 1.
  field->deep = std::clamp(a.size() > 5 ? a[5].AsInteger() : 1, 1, kMaxRecDeep);
  field->Align = ArgText(a, 6);
  field->Width = a.size() > 7 ? a[7].AsDouble() : 0;
  self.FDefaultPrnDef->FieldList.Add(std::move(field));
  result = Variant(true);
}

// Appends without looking for an equal name, unlike UpdateVar.
void AddVar(TAnalyseDefs& self, TVarList& a, Variant& result) {
  auto var = std::make_unique<TVardefRec>();
  var->VName = a[0].AsString();
  var->Formula = a[1].AsString();
  self.FDefaultPrnDef->Vars.Add(std::move(var));
  result = Variant(true);
}

// The two numbers are the least and greatest argument counts. Raising a maximum needs a matching
// size test in the function, and lowering a minimum makes its direct a[i] reads unsafe. The table
// is built once, on first use.
const TMacroFuncTable<TAnalyseDefs>& DefineFuncs() {
  static const DefEntry funcs[] = {
      {"ADDPAR", 3, 5, AddPar},
      {"ADDFIELD", 2, 8, AddField},
      {"ADDVAR", 2, 2, AddVar},
  };
  static const TMacroFuncTable<TAnalyseDefs> table{std::span<const DefEntry>(funcs)};
  return table;
}

}  // namespace

void TAnalyseDefs::GetFuncValue(const std::string& name, TVarList& para, Variant& value) {
  // The three functions use FDefaultPrnDef unchecked, so this test is what keeps them from running
  // without a record. Names the table does not handle go on to the base class.
  if (FDefaultPrnDef && DefineFuncs().Call(*this, name, para, value)) return;
  TAdvMacro::GetFuncValue(name, para, value);
}
