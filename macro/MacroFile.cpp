/*
 * Turns macro source lines into a flat table of commands, and stores, reloads and joins such
 * tables. Compilation takes two passes: the first collects the names of functions declared with
 * brackets, the second reads each line by its first token and emits zero or more table lines.
 * Blocks become jumps between table lines numbered from 1. A stack holds the line whose target is
 * still unknown, and the closing keyword fills it in. The tokenizer is shared by all the compile
 * methods, so each one starts just after the token its caller has read. Libraries named by USES
 * are read into separate macros that share one map per compilation.
 */
#include "macro/MacroFile.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/CodePage.h"
#include "platform/FileLookup.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "base/core/text/TextHelpers.h"

// ORDER: TMacroError.
const std::array<std::string_view, 16> MacroErrorTexts = {
    "None",         "未定义返回值",       "语法错误",      "运行时错误",
    "子程序嵌套错", "子程序未找到",       "IF/ELSE/ENDIF 不配套", "WHILE/ENDDO 不配套",
    "参数定义错",   "未知错误",           "文件不存在",    "表达式错误",
    "WITH/ENDWITH 不配套", "宏运行重入",  "数组不存在或超界", "未知命令",
};
// Catches a text added or dropped without its error number. It does not notice two texts that
// changed places.
static_assert(meUnknownCommand + 1 == MacroErrorTexts.size());

std::string MacroErrorText(int32_t number) {
  // Numbers outside the table, negative ones included, get a generic text: 16 gives "16: UnKnown".
  if (number >= 0 && number < static_cast<int32_t>(MacroErrorTexts.size()))
    return std::string(MacroErrorTexts[number]);
  return std::to_string(number) + ": UnKnown";
}

namespace {

// Libraries that pull in libraries (USES in a ".MAS" compiled on the way) nest at most this
// deep; a library that uses itself would otherwise never end.
constexpr int kMaxUsesDepth = 16;

// Tags of the open blocks on IPStack, each pushed with the number of the table line to patch
// later. A FOR tag is longer: the direction and the variable name follow the word.
const std::string kIfBlock = "IF";
const std::string kElseBlock = "ELSE";
const std::string kElseIfBlock = "ELSEIF";
const std::string kWhileBlock = "WHILE";
const std::string kWithBlock = "WITH";
const std::string kForBlock = "FOR";

// Folds ASCII letters only; other bytes compare as unsigned values, so UTF-8 names have a fixed
// order. When one text begins the other, the shorter sorts first. TNameList sorts and searches by
// this order, so a change here must suit both.
int CompareNoCase(std::string_view a, std::string_view b) noexcept {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The file's name without folder and extension; "\" and "/" both separate folders.
std::string BareName(std::string_view path) {
  // The folder goes first, so that a dot in a folder name is not taken for the extension.
  // "v1.2/TOOLS" gives "TOOLS", and "lib/A.B.MAC" gives "A.B", since the last dot counts.
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}

// The lowest byte counts a compiled line and a function entry can take in the stored form.
constexpr int64_t kMinLineBytes = 4 * 3 + 2 + 2;
// With 100 bytes left, ReadCount accepts at most 16 entries of these 6 bytes.
constexpr int64_t kMinEntryBytes = 2 + 4;

// Reads a count and checks it against the bytes left before anyone allocates by it. A damaged
// count thus ends in an exception and not in a huge vector. At 16 bytes a line, 100 remaining
// bytes allow 6 lines, and a count of 7 throws.
int32_t ReadCount(TStream& s, int64_t minItemBytes) {
  int32_t n = 0;
  StreamReadInt(s, n);
  if (n < 0 || n > s.Remaining() / minItemBytes) throw EReadError("宏文件类型错误");
  return n;
}

}  // namespace

// -- TStackN ---------------------------------------------------------------------------------

void TStackN::Initial() {
  // Unlike Pop, this also drops the entries kept above the count, with their text buffers.
  FStack.clear();
  FCount = 0;
  FStatus = stsNormal;
}

// Entries above the count keep their text buffers for the next pushes, so that a call stack
// that goes up and down does not allocate.
bool TStackN::Push(int32_t value, std::string_view text) {
  // FCount is the real height; FStack may be longer because Pop only lowers the count. A slot left
  // by an earlier Pop is overwritten in place.
  if (FCount < FStack.size()) {
    FStack[FCount].first.assign(text);
    FStack[FCount].second = value;
  } else {
    FStack.emplace_back(std::string(text), value);
  }
  ++FCount;
  FStatus = stsNormal;
  return true;
}

// Reads the top without removing it. On an empty stack the status becomes stsOverFlow, and `value`
// and `text` keep what the caller had in them.
bool TStackN::Check(int32_t& value, std::string& text) {
  if (FCount == 0) {
    FStatus = stsOverFlow;
    return false;
  }
  FStatus = stsNormal;
  text = FStack[FCount - 1].first;
  value = FStack[FCount - 1].second;
  return true;
}

bool TStackN::Pop(int32_t& value, std::string& text) {
  if (!Check(value, text)) return false;
  --FCount;
  return true;
}

// -- TNameList --------------------------------------------------------------------------------

bool TNameList::Add(std::string_view name, int32_t value) {
  // Binary search for the first item not below `name`, which is also the place where it must go to
  // keep the list sorted. A name already there, in whatever case, is refused and keeps its first
  // value.
  auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
                             [](const auto& item, std::string_view n) { return CompareNoCase(item.first, n) < 0; });
  if (it != FItems.end() && CompareNoCase(it->first, name) == 0) return false;
  FItems.insert(it, {std::string(name), value});
  return true;
}

// The result points into the list, so use it before the next Add. It is nullptr when the name is
// absent.
const std::pair<std::string, int32_t>* TNameList::Find(std::string_view name) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
                             [](const auto& item, std::string_view n) { return CompareNoCase(item.first, n) < 0; });
  return it != FItems.end() && CompareNoCase(it->first, name) == 0 ? &*it : nullptr;
}

// -- Compilation ------------------------------------------------------------------------------

// An expression read to the end of the line, a comment, a keyword (left unread) or an unknown
// token (which makes it absent).
struct TMacroFile::TExprText {
  std::string text;
  bool unknown = false;     // an unknown token ended it
  bool atKeyword = false;   // a keyword ended it
  bool Present() const { return !unknown && !text.empty(); }
};

// Rebuilds the expression from its tokens, so the spacing of the source is lost. The blank after a
// name or a number keeps it apart from the token that follows. The token that ends the text is put
// back for the caller, which checks it as THEN, DO, TO or the end of the line; an unknown token is
// not put back.
TMacroFile::TExprText TMacroFile::ReadExpr() {
  TExprText e;
  for (;;) {
    TWordType t = WordPharser.GetWord();
    switch (t) {
      case wtNone:
      case wtRem:
        WordPharser.ReWord();
        return e;
      case wtKeyWord:
        WordPharser.ReWord();
        e.atKeyword = true;
        return e;
      case wtUnKnown:
        e.unknown = true;
        return e;
      case wtVarName:
      case wtFloat:
        e.text += WordPharser.AsString();
        e.text += ' ';
        break;
      case wtString:
        e.text += WordPharser.AsStringEx();
        break;
      default:
        e.text += WordPharser.AsString();
        break;
    }
  }
}

// The rest of the line must be empty or a comment.
int32_t TMacroFile::CheckEnd() {
  TWordType t = WordPharser.GetWord();
  return t == wtNone || t == wtRem ? meNone : meSyntax;
}

// The error of a block left open: 6 when the innermost is an IF without ELSE or ELSEIF yet.
int32_t TMacroFile::OpenBlockError() const {
  // Works on a copy because Check sets the status and this method is const. On an empty stack the
  // text stays empty and the result is meWhileMismatch.
  TStackN copy = IPStack;
  int32_t pos = 0;
  std::string text;
  copy.Check(pos, text);
  return text == kIfBlock ? meIfMismatch : meWhileMismatch;
}

// Appends one table line and returns its number, counted from 1, so line n is FMacro[n - 1]. Block
// methods push this number on IPStack. The source line keeps its low 16 bits: 65537 is stored as
// 1.
int32_t TMacroFile::Emit(int32_t cmd, int32_t lineNum, std::string str1, std::string str2,
                         int32_t int1) {
  FMacro.push_back(TMacroLine{cmd, lineNum & 0xFFFF, int1, std::move(str1), std::move(str2)});
  return static_cast<int32_t>(FMacro.size());
}

void TMacroFile::ClearTable() {
  FMacro.clear();
  FPendingBreaks.clear();
  FFuncEnter.Clear();
  FuncName.Clear();
}

// Empties the macro without compiling, and this counts as success; an empty list of lines, by
// contrast, is a syntax error.
int32_t TMacroFile::AnsysMacro(std::nullptr_t) {
  ClearTable();
  FErrorNum = meNone;
  return meNone;
}

int32_t TMacroFile::AnsysMacro(const std::vector<std::string>& lines) {
  // The outermost call owns the map of libraries read so far. UseLibrary hands the pointer to its
  // scratch macros, and they arrive here with it set.
  if (FUsedLibraries) return CompileLines(lines);  // a library of a compilation in progress
  std::map<std::string, TUsedLibrary> used;
  FUsedLibraries = &used;
  int32_t err = CompileLines(lines);
  FUsedLibraries = nullptr;
  return err;
}

int32_t TMacroFile::CompileLines(const std::vector<std::string>& lines) {
  ClearTable();
  FErrorNum = meNone;
  // First pass: the names of the user functions, so calls to them compile as calls.
  for (const std::string& line : lines) {
    // Only a name followed by brackets is collected here. The 0 is a placeholder, as the entry
    // line goes to FFuncEnter in the second pass. Names that come from USES are added during the
    // second pass, so they are known from that line on.
    WordPharser.SetBuf(line);
    TWordType t = WordPharser.GetWord();
    if (t != wtKeyWord || (WordPharser.AsWord() != kwFunction && WordPharser.AsWord() != kwProcedure))
      continue;
    if (WordPharser.GetWord() == wtFunName) FuncName.Add(WordPharser.AsString(), 0);
  }
  IPStack.Initial();
  for (size_t i = 0; i < lines.size(); ++i) {
    int32_t lineNum = static_cast<int32_t>(std::min<size_t>(i + 1, INT32_MAX));
    WordPharser.SetBuf(lines[i]);
    int32_t err = CompileLine(lineNum);
    // One source line can emit several table lines, so the limit is tested after each source line.
    if (err == meNone && FMacro.size() > static_cast<size_t>(kMaxMacroLines)) err = meSyntax;
    if (err != meNone) {
      FErrLineNum = lineNum;
      FErrorNum = err;
      return err;
    }
  }
  if (FMacro.empty()) {
    FErrLineNum = static_cast<int32_t>(std::min<size_t>(lines.size() + 1, INT32_MAX));
    FErrorNum = meSyntax;
  } else if (IPStack.Count() > 0) {
    FErrorNum = OpenBlockError();
  }
  return FErrorNum;
}

// One source line, by its first token.
int32_t TMacroFile::CompileLine(int32_t lineNum) {
  switch (WordPharser.GetWord()) {
    case wtNone:
    case wtRem:
      return meNone;
    case wtVarName:
      return CompileAssign(lineNum, WordPharser.AsString());
    case wtAryName:
      return CompileArrayAssign(lineNum, WordPharser.AsString());
    case wtFunName: {
      // A call standing as a statement.
      std::string name = WordPharser.AsString();
      TExprText args = ReadExpr();
      // A keyword that stopped ReadExpr was put back, so CheckEnd meets it and rejects the line.
      if (int32_t err = CheckEnd()) return err;
      Emit(cmdCall, lineNum, std::move(name), args.unknown ? std::string() : std::move(args.text));
      return meNone;
    }
    case wtKeyWord:
      return CompileKeyword(lineNum);
    default:
      return meSyntax;
  }
}

// NAME := expression, or NAME := F(arguments) for a user function F of this source.
int32_t TMacroFile::CompileAssign(int32_t lineNum, std::string name) {
  // A name followed by something other than a keyword, as in FOO BAR, is an unknown command; a
  // name followed by the wrong keyword is a syntax error.
  if (WordPharser.GetWord() != wtKeyWord) return meUnknownCommand;
  if (WordPharser.AsWord() != kwAssign) return meSyntax;
  if (WordPharser.GetWord() == wtFunName && FuncName.Find(WordPharser.AsString())) {
    std::string func = WordPharser.AsString();
    TExprText args = ReadExpr();
    if (int32_t err = CheckEnd()) return err;
    // X := F(A, B) becomes two lines: a call of F with the text "(A ,B )", brackets included, and
    // then the assignment of F_RESULT to X. The call has to come first, since the second line
    // reads what it leaves.
    Emit(cmdCall, lineNum, func, args.unknown ? std::string() : std::move(args.text));
    Emit(cmdAssign, lineNum, name, func + "_RESULT");
    return meNone;
  }
  // Exactly one token was read after ":=" to look for a user function. It goes back so that the
  // expression is read from its start.
  WordPharser.ReWord();
  TExprText e = ReadExpr();
  if (!e.Present()) return meSyntax;
  if (int32_t err = CheckEnd()) return err;
  Emit(cmdAssign, lineNum, name, std::move(e.text));
  return meNone;
}

// NAME[index] := expression, or NAME[index, index] := expression.
int32_t TMacroFile::CompileArrayAssign(int32_t lineNum, std::string name) {
  WordPharser.GetWord();  // the "[" that made this an array name
  // Starts with one empty index; each comma outside inner brackets opens another. `level` counts
  // the inner brackets, so in A[F(X, Y), 2] the first comma stays in the text of index one and the
  // second separates the two indexes.
  std::vector<std::string> indexes(1);
  int level = 0;
  for (bool closed = false; !closed;) {
    TWordType t = WordPharser.GetWord();
    switch (t) {
      case wtNone:
      case wtRem:
      case wtKeyWord:
      case wtUnKnown:
        return meSyntax;
      case wtOption: {
        uint16_t op = WordPharser.AsWord();
        if (op == opOpen || op == opOpenBracket) {
          ++level;
        } else if (op == opClose || op == opCloseBracket) {
          // At level 0 this bracket closes the index list and is not part of any index text. Round
          // and square brackets are treated alike here, as in TExpress.
          if (level == 0) {
            closed = true;
            continue;
          }
          --level;
        } else if (op == opComma && level == 0) {
          indexes.emplace_back();
          continue;
        }
        indexes.back() += WordPharser.AsString();
        break;
      }
      case wtVarName:
      case wtFloat:
        indexes.back() += WordPharser.AsString();
        indexes.back() += ' ';
        break;
      case wtString:
        indexes.back() += WordPharser.AsStringEx();
        break;
      default:
        indexes.back() += WordPharser.AsString();
        break;
    }
  }
  // Catches A[], A[1,] and three or more indexes, after the whole list has been read.
  if (indexes.size() > 2 || std::any_of(indexes.begin(), indexes.end(), [](auto& s) { return s.empty(); }))
    return meSyntax;
  if (WordPharser.GetWord() != wtKeyWord || WordPharser.AsWord() != kwAssign) return meSyntax;
  TExprText e = ReadExpr();
  if (!e.Present()) return meSyntax;
  if (int32_t err = CheckEnd()) return err;
  // One line for each index, numbered 1 and 2 in Int1, comes before the assignment, whose own Int1
  // tells how many there are. For A[I, J] := 0 that makes three table lines.
  for (size_t i = 0; i < indexes.size(); ++i)
    Emit(cmdArrayIndex, lineNum, std::move(indexes[i]), {}, static_cast<int32_t>(i + 1));
  Emit(cmdArrayAssign, lineNum, name, std::move(e.text), static_cast<int32_t>(indexes.size()));
  return meNone;
}

int32_t TMacroFile::CompileKeyword(int32_t lineNum) {
  int32_t pos = 0;
  std::string block;
  switch (WordPharser.AsWord()) {
    case kwIf: {
      TExprText cond = ReadExpr();
      if (!cond.Present()) return meSyntax;
      if (WordPharser.GetWord() != wtKeyWord || WordPharser.AsWord() != kwThen) return meSyntax;
      if (int32_t err = CheckEnd()) return err;
      // The test's target stays open until ELSE, ELSEIF or ENDIF writes it.
      IPStack.Push(Emit(cmdIf, lineNum, std::move(cond.text)), kIfBlock);
      return meNone;
    }
    case kwElse:
      // ELSE IF on one line is handled exactly like ELSEIF. Any other token is put back for the
      // end-of-line check in CompileElse.
      if (WordPharser.GetWord() == wtKeyWord && WordPharser.AsWord() == kwIf)
        return CompileElse(lineNum, true);
      WordPharser.ReWord();
      return CompileElse(lineNum, false);
    case kwElseIf:
      return CompileElse(lineNum, true);
    case kwEndIf:
      return CompileEndIf();
    case kwWhile: {
      TExprText cond = ReadExpr();
      if (!cond.Present()) return meSyntax;
      if (WordPharser.GetWord() != wtKeyWord || WordPharser.AsWord() != kwDo) return meSyntax;
      if (int32_t err = CheckEnd()) return err;
      IPStack.Push(Emit(cmdWhile, lineNum, std::move(cond.text)), kWhileBlock);
      return meNone;
    }
    case kwEndDo:
      return CompileEndLoop(lineNum, false);
    case kwFor:
      return CompileFor(lineNum);
    case kwNext:
      return CompileEndLoop(lineNum, true);
    case kwBreak:
    case kwPause: {
      // The keyword must be taken before CheckEnd reads the next token and replaces the current
      // word.
      int32_t cmd = WordPharser.AsWord() == kwBreak ? cmdBreak : cmdPause;
      if (int32_t err = CheckEnd()) return err;
      int32_t line = Emit(cmd, lineNum);
      // The target is unknown until the loop closes, so the line waits here for BindBreaks.
      if (cmd == cmdBreak) FPendingBreaks.push_back(line);
      return meNone;
    }
    // DO NAME and DO NAME(arguments) both compile to the same command as a bare call; the first
    // has an empty argument text.
    case kwDo: {
      TWordType t = WordPharser.GetWord();
      if (t != wtVarName && t != wtFunName) return meSyntax;
      std::string name = WordPharser.AsString();
      std::string args;
      if (t == wtFunName) {
        TExprText e = ReadExpr();
        if (!e.unknown) args = std::move(e.text);
      }
      if (int32_t err = CheckEnd()) return err;
      Emit(cmdCall, lineNum, std::move(name), std::move(args));
      return meNone;
    }
    case kwPrint: {
      TExprText e = ReadExpr();
      if (int32_t err = CheckEnd()) return err;
      Emit(cmdPrint, lineNum, std::move(e.text));
      return meNone;
    }
    case kwDim:
      return CompileDim(lineNum);
    case kwFunction:
    case kwProcedure:
      return CompileFunction(lineNum);
    case kwReturn: {
      TExprText e = ReadExpr();
      // A keyword after RETURN is reported as the mismatch of the innermost open block when there
      // is one, and as a syntax error otherwise.
      if (e.atKeyword) return IPStack.Count() > 0 ? OpenBlockError() : meSyntax;
      if (int32_t err = CheckEnd()) return err;
      Emit(cmdReturn, lineNum, e.unknown ? std::string() : std::move(e.text));
      return meNone;
    }
    case kwGlobe:
    case kwPrivate: {
      // Read before ReadExpr moves the tokenizer on, as with BREAK and PAUSE.
      int32_t cmd = WordPharser.AsWord() == kwGlobe ? cmdGlobe : cmdPrivate;
      TExprText e = ReadExpr();
      if (!e.Present()) return meSyntax;
      if (int32_t err = CheckEnd()) return err;
      Emit(cmd, lineNum, std::move(e.text));
      return meNone;
    }
    case kwUses:
      return CompileUses(lineNum);
    case kwWith: {
      TExprText ref = ReadExpr();
      if (!ref.Present()) return meSyntax;
      if (WordPharser.GetWord() != wtKeyWord || WordPharser.AsWord() != kwDo) return meSyntax;
      if (int32_t err = CheckEnd()) return err;
      IPStack.Push(Emit(cmdWith, lineNum, std::move(ref.text)), kWithBlock);
      return meNone;
    }
    case kwEndWith:
      // The innermost block must be the WITH itself; an IF or a loop still open inside it gives
      // the WITH error.
      if (!IPStack.Pop(pos, block) || block != kWithBlock) return meWithMismatch;
      if (int32_t err = CheckEnd()) return err;
      Emit(cmdEndWith, lineNum);
      return meNone;
    default:  // ":=", THEN, TO, LOOP, PARAM, DOWNTO at the start: nothing
      return meNone;
  }
}

// ELSE, and ELSEIF (also written ELSE IF): ends the branch before it with a jump.
int32_t TMacroFile::CompileElse(int32_t lineNum, bool elseIf) {
  int32_t test = 0;
  std::string block;
  // A second ELSE finds the ELSE tag on top and fails here, and so does an ELSE inside a loop that
  // was opened after the IF.
  if (!IPStack.Check(test, block) || (block != kIfBlock && block != kElseIfBlock))
    return meIfMismatch;
  TExprText cond;
  if (elseIf) {
    cond = ReadExpr();
    if (!cond.Present()) return meSyntax;
    if (WordPharser.GetWord() != wtKeyWord || WordPharser.AsWord() != kwThen) return meSyntax;
  }
  if (int32_t err = CheckEnd()) return err;
  int32_t jump = Emit(cmdJump, lineNum);
  FMacro[test - 1].Int1 = jump + 1;
  IPStack.Push(jump, kElseBlock);
  // The new test sits above the ELSE entry just pushed, so one ENDIF can unwind the whole chain.
  // Its line number is jump + 1, the target that the previous test was given.
  if (elseIf) IPStack.Push(Emit(cmdIf, lineNum, std::move(cond.text)), kElseIfBlock);
  return meNone;
}

// ENDIF: closes the blocks down to the IF; the tests and jumps still open go to the next line.
// The blocks are checked before what is left on the line.
int32_t TMacroFile::CompileEndIf() {
  // True once an ELSE entry was popped. The tests found below it already have targets, written by
  // CompileElse, and must keep them. In IF, ELSEIF, ENDIF the last test and the jump go behind the
  // block, while the first test still leads to the second.
  bool elseSeen = false;
  for (;;) {
    int32_t pos = 0;
    std::string block;
    if (!IPStack.Pop(pos, block)) return meIfMismatch;
    if (block == kElseBlock) {
      FMacro[pos - 1].Int1 = NextLine();
      elseSeen = true;
    } else if (block == kElseIfBlock || block == kIfBlock) {
      if (!elseSeen) FMacro[pos - 1].Int1 = NextLine();
      // An IF entry is the bottom of its chain, so the walk stops here and leaves the outer blocks
      // on the stack.
      if (block == kIfBlock) return CheckEnd();
    } else {
      return meIfMismatch;
    }
  }
}

// FOR NAME := start TO|DOWNTO end DO
int32_t TMacroFile::CompileFor(int32_t lineNum) {
  if (WordPharser.GetWord() != wtVarName) return meSyntax;
  std::string name = WordPharser.AsString();
  if (WordPharser.GetWord() != wtKeyWord || WordPharser.AsWord() != kwAssign) return meSyntax;
  TExprText start = ReadExpr();
  if (!start.Present()) return meSyntax;
  if (WordPharser.GetWord() != wtKeyWord ||
      (WordPharser.AsWord() != kwTo && WordPharser.AsWord() != kwDownTo))
    return meSyntax;
  // Taken now because reading the end expression replaces the current word.
  bool up = WordPharser.AsWord() == kwTo;
  TExprText end = ReadExpr();
  if (!end.Present()) return meSyntax;
  if (WordPharser.GetWord() != wtKeyWord || WordPharser.AsWord() != kwDo) return meSyntax;
  if (int32_t err = CheckEnd()) return err;
  Emit(cmdAssign, lineNum, name, std::move(start.text));
  int32_t test = Emit(cmdWhile, lineNum, name + (up ? "<=" : ">=") + end.text);
  // The tag carries what NEXT needs: "FOR<I" for TO, "FOR>I" for DOWNTO.
  IPStack.Push(test, kForBlock + (up ? "<" : ">") + name);
  return meNone;
}

// ENDDO and NEXT: the jump back to the test, the test's exit, and the BREAKs inside.
int32_t TMacroFile::CompileEndLoop(int32_t lineNum, bool isNext) {
  int32_t test = 0;
  std::string block;
  if (!IPStack.Pop(test, block)) return meWhileMismatch;
  // NEXT accepts a FOR tag by its first three letters, ENDDO an exact WHILE, so neither can close
  // the other's loop.
  if (isNext ? block.compare(0, kForBlock.size(), kForBlock) != 0 : block != kWhileBlock)
    return meWhileMismatch;
  if (int32_t err = CheckEnd()) return err;
  if (isNext) {
    // Takes the tag apart again: in "FOR<I" the character at position 3 is the direction and the
    // variable begins at position 4.
    std::string name = block.substr(kForBlock.size() + 1);
    bool up = block[kForBlock.size()] == '<';
    Emit(cmdAssign, lineNum, name, name + (up ? "+1" : "-1"));
  }
  // The step comes before the jump back, and the exit is computed after it. For a FOR with one
  // body line: 1 assigns, 2 tests, 3 is the body, 4 steps, 5 jumps to 2, and the test leaves to 6.
  // Computing the exit before this Emit would make it point at the jump itself.
  Emit(cmdLoop, lineNum, {}, {}, test);
  FMacro[test - 1].Int1 = NextLine();
  BindBreaks(test);
  return meNone;
}

// A BREAK leaves the innermost loop around it: the first loop that closes after it. Loops close
// innermost first, so the unbound BREAKs after this loop's test are exactly its own (this gives
// what walking back from the jump-back line over the nested tests and jumps gives).
void TMacroFile::BindBreaks(int32_t test) {
  int32_t exitLine = NextLine();
  // The pending lines are in rising order, so the loop's own are at the back. With BREAKs at 3 and
  // 6 and an inner test at 5, closing the inner loop binds 6 and leaves 3 for the outer one.
  while (!FPendingBreaks.empty() && FPendingBreaks.back() > test) {
    FMacro[FPendingBreaks.back() - 1].Int1 = exitLine;
    FPendingBreaks.pop_back();
  }
}

// DIM [GLOBE] NAME[size] {, NAME[size]}
int32_t TMacroFile::CompileDim(int32_t lineNum) {
  TWordType t = WordPharser.GetWord();
  bool global = t == wtKeyWord && WordPharser.AsWord() == kwGlobe;
  if (global) t = WordPharser.GetWord();
  // Lines are gathered here and added once the whole list has parsed, so a failing DIM leaves none
  // of its arrays in the table.
  std::vector<TMacroLine> arrays;
  for (;;) {
    if (t != wtAryName) return meSyntax;
    std::string name = WordPharser.AsString();
    if (WordPharser.GetWord() != wtOption || WordPharser.AsWord() != opOpenBracket) return meSyntax;
    // The size has to be a number literal; a variable or an expression is refused.
    if (WordPharser.GetWord() != wtFloat) return meSyntax;
    int32_t size = WordPharser.AsInteger();
    if (WordPharser.GetWord() != wtOption || WordPharser.AsWord() != opCloseBracket) return meSyntax;
    arrays.push_back(TMacroLine{cmdDim, lineNum & 0xFFFF, size, std::move(name), global ? "G" : ""});
    t = WordPharser.GetWord();
    if (t == wtNone || t == wtRem) break;
    if (t != wtOption || WordPharser.AsWord() != opComma) return meSyntax;
    t = WordPharser.GetWord();
  }
  for (TMacroLine& line : arrays) FMacro.push_back(std::move(line));
  return meNone;
}

// FUNCTION NAME, or FUNCTION NAME(P1, P2, ...); PROCEDURE is the same.
int32_t TMacroFile::CompileFunction(int32_t lineNum) {
  // A function cannot start inside an open block, so no jump of a block spans a function's entry.
  if (IPStack.Count() > 0) return OpenBlockError();
  TWordType t = WordPharser.GetWord();
  if (t != wtVarName && t != wtFunName) return meSyntax;
  std::string name = WordPharser.AsString();
  std::vector<std::string> params;
  if (t == wtFunName) {
    WordPharser.GetWord();  // "("
    t = WordPharser.GetWord();
    if (!(t == wtOption && WordPharser.AsWord() == opClose)) {
      for (;;) {
        if (t != wtVarName) return meSyntax;
        params.push_back(WordPharser.AsString());
        if (WordPharser.GetWord() != wtOption) return meSyntax;
        if (WordPharser.AsWord() == opClose) break;
        if (WordPharser.AsWord() != opComma) return meSyntax;
        t = WordPharser.GetWord();
      }
    }
  }
  if (int32_t err = CheckEnd()) return err;
  // The entry is recorded before the parameter lines are emitted, so it points at the first of
  // them. If the name was declared earlier, Add refuses and the first entry stays.
  FFuncEnter.Add(name, NextLine());
  // Parameters get names prefixed by the function's: ADD(A, B) gives ADD_A with number 1 and ADD_B
  // with number 2.
  for (size_t i = 0; i < params.size(); ++i)
    Emit(cmdParam, lineNum, name + "_" + params[i], {}, static_cast<int32_t>(i + 1));
  return meNone;
}

// USES NAME {, NAME}: each library's functions become known names of this source.
int32_t TMacroFile::CompileUses(int32_t lineNum) {
  // The whole list is parsed before a library is opened, so a syntax error in it costs no file
  // access.
  std::vector<std::string> names;
  for (;;) {
    if (WordPharser.GetWord() != wtVarName) return meSyntax;
    names.push_back(WordPharser.AsString());
    TWordType t = WordPharser.GetWord();
    if (t == wtNone || t == wtRem) break;
    if (t != wtOption || WordPharser.AsWord() != opComma) return meSyntax;
  }
  for (std::string& name : names) {
    if (int32_t err = UseLibrary(name)) return err;
    Emit(cmdUses, lineNum, std::move(name));
  }
  return meNone;
}

// Finds a library as NAME.MAC in the current folder, then the library folder, then NAME.MAS
// in both; a compiled one is loaded, a source one compiled, and its function names are added.
int32_t TMacroFile::UseLibrary(const std::string& name) {
  std::error_code ec;
  std::filesystem::path current = std::filesystem::current_path(ec);
  std::filesystem::path libdir = platform::ToLocalPath(FLibdir);
  auto find = [&](const char* ext) -> std::optional<std::filesystem::path> {
    if (auto p = platform::FindFileNoCase(current, name + ext)) return p;
    if (!FLibdir.empty()) return platform::FindFileNoCase(libdir, name + ext);
    return std::nullopt;
  };
  // Both folders are searched for the compiled form before either is searched for the source, so a
  // .MAC in the library folder wins over a .MAS in the current one.
  std::optional<std::filesystem::path> path = find(".MAC");
  bool compiled = path.has_value();
  if (!compiled) path = find(".MAS");
  if (!path) return meFileNotFound;
  // Each library is read once per compilation, however many libraries use it.
  auto used = FUsedLibraries->find(path->string());
  if (used == FUsedLibraries->end()) {
    // A separate macro keeps the table, the block stack and the tokenizer of the compilation in
    // progress untouched.
    TMacroFile scratch;
    int32_t err = meNone;
    if (compiled) {
      scratch.LoadFromFile(path->string());
    } else {
      // Loading a compiled library does not follow its USES lines, so the depth matters for source
      // ones alone. A library enters the map after its compilation ends, so one that uses itself
      // is not found there and comes back here one level deeper each time. This return leaves no
      // record for the path at this level.
      if (FUsesDepth >= kMaxUsesDepth) return meNesting;
      scratch.SetLibdir(FLibdir);
      scratch.FUsesDepth = FUsesDepth + 1;
      scratch.FUsedLibraries = FUsedLibraries;
      try {
        err = scratch.LoadFromSourceFile(path->string());
      } catch (const std::exception&) {
        err = meFileNotFound;
      }
    }
    TUsedLibrary library{err, {}};
    // Takes the functions the library itself defines, not those it knows through its own USES.
    for (const auto& entry : scratch.FFuncEnter.Items()) library.names.push_back(entry.first);
    used = FUsedLibraries->emplace(path->string(), std::move(library)).first;
  }
  // A failure is remembered like a success, so each later USES of the same path gets the same
  // error without reading the file again.
  if (used->second.error != meNone) return used->second.error;
  for (const std::string& function : used->second.names) FuncName.Add(function, 0);
  return meNone;
}

// Converts the source from code page 936 to UTF-8 before splitting it, as the tokenizer and the
// table work on UTF-8. Returns the compile error; a failure to read the file is thrown, and
// UseLibrary turns it into meFileNotFound.
int32_t TMacroFile::LoadFromSourceFile(const std::string& fileName) {
  FFileName = BareName(fileName);
  TMemoryStream data;
  data.LoadFromFile(platform::ResolvePathNoCase(fileName).string());
  return AnsysMacro(SplitLines(platform::Cp936ToUtf8(data.View())));
}

// -- Stored form ------------------------------------------------------------------------------

void TMacroFile::SaveToStream(TStream& stream) const {
  // This order of fields is the file format and must match LoadFromStream: header, name, the
  // function entries with their count, then the table lines with theirs.
  StreamWriteStr(stream, kMacroFileHeader);
  StreamWriteStr(stream, FFileName);
  StreamWriteInt(stream, static_cast<int32_t>(FFuncEnter.Count()));
  for (const auto& [name, line] : FFuncEnter.Items()) {
    StreamWriteStr(stream, name);
    StreamWriteInt(stream, line);
  }
  StreamWriteInt(stream, static_cast<int32_t>(FMacro.size()));
  for (const TMacroLine& line : FMacro) {
    StreamWriteInt(stream, line.cmd);
    StreamWriteInt(stream, line.LineNum);
    StreamWriteInt(stream, line.Int1);
    StreamWriteStr(stream, line.Str1);
    StreamWriteStr(stream, line.Str2);
  }
}

void TMacroFile::LoadFromStream(TStream& stream) {
  // Everything is read into locals and moved into the members at the end, so an exception on the
  // way leaves the macro as it was.
  std::string header;
  StreamReadStr(stream, header);
  if (header != kMacroFileHeader) throw EReadError("宏文件类型错误");
  std::string name;
  StreamReadStr(stream, name);
  TNameList entries;
  for (int32_t n = ReadCount(stream, kMinEntryBytes); n > 0; --n) {
    std::string func;
    int32_t line = 0;
    StreamReadStr(stream, func);
    StreamReadInt(stream, line);
    entries.Add(UpperCaseAscii(func), line);
  }
  int32_t lineCount = ReadCount(stream, kMinLineBytes);
  // The same limit as in compilation, tested before the vector is allocated.
  if (lineCount > kMaxMacroLines) throw EReadError("宏文件类型错误");
  std::vector<TMacroLine> lines(static_cast<size_t>(lineCount));
  for (TMacroLine& line : lines) {
    StreamReadInt(stream, line.cmd);
    StreamReadInt(stream, line.LineNum);
    StreamReadInt(stream, line.Int1);
    StreamReadStr(stream, line.Str1);
    StreamReadStr(stream, line.Str2);
  }
  FFileName = std::move(name);
  FFuncEnter = std::move(entries);
  FMacro = std::move(lines);
}

bool TMacroFile::SaveToFile(const std::string& fileName) const noexcept {
  try {
    // The form is built completely in memory first, so a failure while building it does not touch
    // an existing file.
    TMemoryStream data;
    SaveToStream(data);
    data.SaveToFile(platform::ResolvePathNoCase(fileName).string());
    return true;
  } catch (...) {
    return false;
  }
}

bool TMacroFile::LoadFromFile(const std::string& fileName) noexcept {
  try {
    std::filesystem::path path = platform::ResolvePathNoCase(fileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    TMemoryStream data;
    data.LoadFromFile(path.string());
    LoadFromStream(data);
    // The name of the file on disk replaces the one stored inside, so a renamed file goes by its
    // new name.
    FFileName = BareName(fileName);
    return true;
  } catch (...) {
    return false;
  }
}

// -- Combining --------------------------------------------------------------------------------

void TMacroFile::AssignFrom(const TMacroFile& other) {
  // Copies the table, the entries and the name. The error state, the library folder and the names
  // known to the compiler stay as they are.
  if (this == &other) return;
  FFileName = other.FFileName;
  FFuncEnter = other.FFuncEnter;
  FMacro = other.FMacro;
}

void TMacroFile::Append(const TMacroFile& other) {
  // Every line number from `other` moves up by the lines already here. With 10 lines in this
  // macro, an entry at 1 becomes 11 and a loop exit at 5 becomes 15. A function defined in both
  // keeps the entry of this macro.
  const int32_t n = static_cast<int32_t>(FMacro.size());
  // Copies first: `other` may be this macro.
  std::vector<TMacroLine> lines = other.FMacro;
  const std::vector<std::pair<std::string, int32_t>> entries = other.FFuncEnter.Items();
  for (const auto& [name, line] : entries) FFuncEnter.Add(name, line + n);
  for (TMacroLine& line : lines) {
    // Only in these commands is Int1 a line number. Elsewhere it is an array size, an index or a
    // parameter number, which must not be shifted.
    bool jump = line.cmd == cmdIf || line.cmd == cmdJump || line.cmd == cmdWhile ||
                line.cmd == cmdLoop || line.cmd == cmdBreak;
    // A BREAK outside every loop keeps its 0 (it must not turn into a jump into this macro).
    if (jump && line.Int1 > 0) line.Int1 += n;
  }
  FMacro.insert(FMacro.end(), std::make_move_iterator(lines.begin()),
                std::make_move_iterator(lines.end()));
}

// Table lines count from 1, so 0 can stand for a function that is not there. Case does not matter.
int32_t TMacroFile::GetFuncEnter(std::string_view name) const {
  const auto* entry = FFuncEnter.Find(name);
  return entry ? entry->second : 0;
}

void TMacroFile::SetLibdir(std::string_view dir) {
  FLibdir = dir;
  // An empty folder stays empty, which UseLibrary takes as no library folder; adding a slash would
  // turn it into the root.
  if (!FLibdir.empty() && FLibdir.back() != '\\' && FLibdir.back() != '/') FLibdir += '/';
}
