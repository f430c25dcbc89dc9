// The compiler: source lines to the line table of a TMacroFile.
#include "macro/lang/MacroFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "macro/lang/MacroFile_p.h"
#include "platform/files/FileLookup.h"
#include "platform/text/CodePage.h"

namespace {

// Libraries that pull in libraries (USES in a ".MAS" compiled on the way) nest at most this
// deep; a library that uses itself would otherwise never end.
constexpr int kMaxUsesDepth = 16;

const std::string kIfBlock = "IF";
const std::string kElseBlock = "ELSE";
const std::string kElseIfBlock = "ELSEIF";
const std::string kWhileBlock = "WHILE";
const std::string kWithBlock = "WITH";
const std::string kForBlock = "FOR";

}  // namespace

// An expression read to the end of the line, a comment, a keyword (left unread) or an unknown
// token (which makes it absent).
struct TMacroFile::TExprText {
  std::string text;
  bool unknown = false;     // an unknown token ended it
  bool atKeyword = false;   // a keyword ended it
  bool Present() const { return !unknown && !text.empty(); }
};

TMacroFile::TExprText TMacroFile::ReadExpr() {
  TExprText e;
  for (;;) {
    TWordType t = FWordPharser.GetWord();
    switch (t) {
      case wtNone:
      case wtRem:
        FWordPharser.ReWord();
        return e;
      case wtKeyWord:
        FWordPharser.ReWord();
        e.atKeyword = true;
        return e;
      case wtUnKnown:
        e.unknown = true;
        return e;
      case wtVarName:
      case wtFloat:
        e.text += FWordPharser.AsString();
        e.text += ' ';
        break;
      case wtString:
        e.text += FWordPharser.AsStringEx();
        break;
      default:
        e.text += FWordPharser.AsString();
        break;
    }
  }
}

// The rest of the line must be empty or a comment.
int32_t TMacroFile::CheckEnd() {
  TWordType t = FWordPharser.GetWord();
  return t == wtNone || t == wtRem ? meNone : meSyntax;
}

// The error of a block left open: 6 when the innermost is an IF without ELSE or ELSEIF yet.
int32_t TMacroFile::OpenBlockError() const {
  TStackN copy = FIPStack;
  int32_t pos = 0;
  std::string text;
  copy.Check(pos, text);
  return text == kIfBlock ? meIfMismatch : meWhileMismatch;
}

int32_t TMacroFile::Emit(int32_t cmd, int32_t lineNum, std::string str1, std::string str2,
                         int32_t int1) {
  FMacro.push_back(TMacroLine{cmd, lineNum & 0xFFFF, int1, std::move(str1), std::move(str2)});
  return static_cast<int32_t>(FMacro.size());
}

void TMacroFile::ClearTable() {
  FMacro.clear();
  FPendingBreaks.clear();
  FFuncEnter.Clear();
  FFuncName.Clear();
}

int32_t TMacroFile::AnsysMacro(std::nullptr_t) {
  ClearTable();
  FErrorNum = meNone;
  return meNone;
}

int32_t TMacroFile::AnsysMacro(const std::vector<std::string>& lines) {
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
    FWordPharser.SetBuf(line);
    TWordType t = FWordPharser.GetWord();
    if (t != wtKeyWord || (FWordPharser.AsWord() != kwFunction && FWordPharser.AsWord() != kwProcedure))
      continue;
    if (FWordPharser.GetWord() == wtFunName) FFuncName.Add(FWordPharser.AsString(), 0);
  }
  FIPStack.Initial();
  for (size_t i = 0; i < lines.size(); ++i) {
    int32_t lineNum = static_cast<int32_t>(std::min<size_t>(i + 1, INT32_MAX));
    FWordPharser.SetBuf(lines[i]);
    int32_t err = CompileLine(lineNum);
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
  } else if (FIPStack.Count() > 0) {
    FErrorNum = OpenBlockError();
  }
  return FErrorNum;
}

// One source line, by its first token.
int32_t TMacroFile::CompileLine(int32_t lineNum) {
  switch (FWordPharser.GetWord()) {
    case wtNone:
    case wtRem:
      return meNone;
    case wtVarName:
      return CompileAssign(lineNum, FWordPharser.AsString());
    case wtAryName:
      return CompileArrayAssign(lineNum, FWordPharser.AsString());
    case wtFunName: {
      // A call standing as a statement.
      std::string name = FWordPharser.AsString();
      TExprText args = ReadExpr();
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
  if (FWordPharser.GetWord() != wtKeyWord) return meUnknownCommand;
  if (FWordPharser.AsWord() != kwAssign) return meSyntax;
  if (FWordPharser.GetWord() == wtFunName && FFuncName.Find(FWordPharser.AsString())) {
    std::string func = FWordPharser.AsString();
    TExprText args = ReadExpr();
    if (int32_t err = CheckEnd()) return err;
    Emit(cmdCall, lineNum, func, args.unknown ? std::string() : std::move(args.text));
    Emit(cmdAssign, lineNum, name, func + "_RESULT");
    return meNone;
  }
  FWordPharser.ReWord();
  TExprText e = ReadExpr();
  if (!e.Present()) return meSyntax;
  if (int32_t err = CheckEnd()) return err;
  Emit(cmdAssign, lineNum, name, std::move(e.text));
  return meNone;
}

// NAME[index] := expression, or NAME[index, index] := expression.
int32_t TMacroFile::CompileArrayAssign(int32_t lineNum, std::string name) {
  FWordPharser.GetWord();  // the "[" that made this an array name
  std::vector<std::string> indexes(1);
  int level = 0;
  for (bool closed = false; !closed;) {
    TWordType t = FWordPharser.GetWord();
    switch (t) {
      case wtNone:
      case wtRem:
      case wtKeyWord:
      case wtUnKnown:
        return meSyntax;
      case wtOption: {
        uint16_t op = FWordPharser.AsWord();
        if (op == opOpen || op == opOpenBracket) {
          ++level;
        } else if (op == opClose || op == opCloseBracket) {
          if (level == 0) {
            closed = true;
            continue;
          }
          --level;
        } else if (op == opComma && level == 0) {
          indexes.emplace_back();
          continue;
        }
        indexes.back() += FWordPharser.AsString();
        break;
      }
      case wtVarName:
      case wtFloat:
        indexes.back() += FWordPharser.AsString();
        indexes.back() += ' ';
        break;
      case wtString:
        indexes.back() += FWordPharser.AsStringEx();
        break;
      default:
        indexes.back() += FWordPharser.AsString();
        break;
    }
  }
  if (indexes.size() > 2 || std::any_of(indexes.begin(), indexes.end(), [](auto& s) { return s.empty(); }))
    return meSyntax;
  if (FWordPharser.GetWord() != wtKeyWord || FWordPharser.AsWord() != kwAssign) return meSyntax;
  TExprText e = ReadExpr();
  if (!e.Present()) return meSyntax;
  if (int32_t err = CheckEnd()) return err;
  for (size_t i = 0; i < indexes.size(); ++i)
    Emit(cmdArrayIndex, lineNum, std::move(indexes[i]), {}, static_cast<int32_t>(i + 1));
  Emit(cmdArrayAssign, lineNum, name, std::move(e.text), static_cast<int32_t>(indexes.size()));
  return meNone;
}

int32_t TMacroFile::CompileKeyword(int32_t lineNum) {
  int32_t pos = 0;
  std::string block;
  switch (FWordPharser.AsWord()) {
    case kwIf: {
      TExprText cond = ReadExpr();
      if (!cond.Present()) return meSyntax;
      if (FWordPharser.GetWord() != wtKeyWord || FWordPharser.AsWord() != kwThen) return meSyntax;
      if (int32_t err = CheckEnd()) return err;
      FIPStack.Push(Emit(cmdIf, lineNum, std::move(cond.text)), kIfBlock);
      return meNone;
    }
    case kwElse:
      if (FWordPharser.GetWord() == wtKeyWord && FWordPharser.AsWord() == kwIf)
        return CompileElse(lineNum, true);
      FWordPharser.ReWord();
      return CompileElse(lineNum, false);
    case kwElseIf:
      return CompileElse(lineNum, true);
    case kwEndIf:
      return CompileEndIf();
    case kwWhile: {
      TExprText cond = ReadExpr();
      if (!cond.Present()) return meSyntax;
      if (FWordPharser.GetWord() != wtKeyWord || FWordPharser.AsWord() != kwDo) return meSyntax;
      if (int32_t err = CheckEnd()) return err;
      FIPStack.Push(Emit(cmdWhile, lineNum, std::move(cond.text)), kWhileBlock);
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
      int32_t cmd = FWordPharser.AsWord() == kwBreak ? cmdBreak : cmdPause;
      if (int32_t err = CheckEnd()) return err;
      int32_t line = Emit(cmd, lineNum);
      if (cmd == cmdBreak) FPendingBreaks.push_back(line);
      return meNone;
    }
    case kwDo: {
      TWordType t = FWordPharser.GetWord();
      if (t != wtVarName && t != wtFunName) return meSyntax;
      std::string name = FWordPharser.AsString();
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
      if (e.atKeyword) return FIPStack.Count() > 0 ? OpenBlockError() : meSyntax;
      if (int32_t err = CheckEnd()) return err;
      Emit(cmdReturn, lineNum, e.unknown ? std::string() : std::move(e.text));
      return meNone;
    }
    case kwGlobe:
    case kwPrivate: {
      int32_t cmd = FWordPharser.AsWord() == kwGlobe ? cmdGlobe : cmdPrivate;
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
      if (FWordPharser.GetWord() != wtKeyWord || FWordPharser.AsWord() != kwDo) return meSyntax;
      if (int32_t err = CheckEnd()) return err;
      FIPStack.Push(Emit(cmdWith, lineNum, std::move(ref.text)), kWithBlock);
      return meNone;
    }
    case kwEndWith:
      if (!FIPStack.Pop(pos, block) || block != kWithBlock) return meWithMismatch;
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
  if (!FIPStack.Check(test, block) || (block != kIfBlock && block != kElseIfBlock))
    return meIfMismatch;
  TExprText cond;
  if (elseIf) {
    cond = ReadExpr();
    if (!cond.Present()) return meSyntax;
    if (FWordPharser.GetWord() != wtKeyWord || FWordPharser.AsWord() != kwThen) return meSyntax;
  }
  if (int32_t err = CheckEnd()) return err;
  int32_t jump = Emit(cmdJump, lineNum);
  FMacro[test - 1].Int1 = jump + 1;
  FIPStack.Push(jump, kElseBlock);
  if (elseIf) FIPStack.Push(Emit(cmdIf, lineNum, std::move(cond.text)), kElseIfBlock);
  return meNone;
}

// ENDIF: closes the blocks down to the IF; the tests and jumps still open go to the next line.
// The blocks are checked before what is left on the line.
int32_t TMacroFile::CompileEndIf() {
  bool elseSeen = false;
  for (;;) {
    int32_t pos = 0;
    std::string block;
    if (!FIPStack.Pop(pos, block)) return meIfMismatch;
    if (block == kElseBlock) {
      FMacro[pos - 1].Int1 = NextLine();
      elseSeen = true;
    } else if (block == kElseIfBlock || block == kIfBlock) {
      if (!elseSeen) FMacro[pos - 1].Int1 = NextLine();
      if (block == kIfBlock) return CheckEnd();
    } else {
      return meIfMismatch;
    }
  }
}

// FOR NAME := start TO|DOWNTO end DO
int32_t TMacroFile::CompileFor(int32_t lineNum) {
  if (FWordPharser.GetWord() != wtVarName) return meSyntax;
  std::string name = FWordPharser.AsString();
  if (FWordPharser.GetWord() != wtKeyWord || FWordPharser.AsWord() != kwAssign) return meSyntax;
  TExprText start = ReadExpr();
  if (!start.Present()) return meSyntax;
  if (FWordPharser.GetWord() != wtKeyWord ||
      (FWordPharser.AsWord() != kwTo && FWordPharser.AsWord() != kwDownTo))
    return meSyntax;
  bool up = FWordPharser.AsWord() == kwTo;
  TExprText end = ReadExpr();
  if (!end.Present()) return meSyntax;
  if (FWordPharser.GetWord() != wtKeyWord || FWordPharser.AsWord() != kwDo) return meSyntax;
  if (int32_t err = CheckEnd()) return err;
  Emit(cmdAssign, lineNum, name, std::move(start.text));
  int32_t test = Emit(cmdWhile, lineNum, name + (up ? "<=" : ">=") + end.text);
  FIPStack.Push(test, kForBlock + (up ? "<" : ">") + name);
  return meNone;
}

// ENDDO and NEXT: the jump back to the test, the test's exit, and the BREAKs inside.
int32_t TMacroFile::CompileEndLoop(int32_t lineNum, bool isNext) {
  int32_t test = 0;
  std::string block;
  if (!FIPStack.Pop(test, block)) return meWhileMismatch;
  if (isNext ? block.compare(0, kForBlock.size(), kForBlock) != 0 : block != kWhileBlock)
    return meWhileMismatch;
  if (int32_t err = CheckEnd()) return err;
  if (isNext) {
    std::string name = block.substr(kForBlock.size() + 1);
    bool up = block[kForBlock.size()] == '<';
    Emit(cmdAssign, lineNum, name, name + (up ? "+1" : "-1"));
  }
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
  while (!FPendingBreaks.empty() && FPendingBreaks.back() > test) {
    FMacro[FPendingBreaks.back() - 1].Int1 = exitLine;
    FPendingBreaks.pop_back();
  }
}

// DIM [GLOBE] NAME[size] {, NAME[size]}
int32_t TMacroFile::CompileDim(int32_t lineNum) {
  TWordType t = FWordPharser.GetWord();
  bool global = t == wtKeyWord && FWordPharser.AsWord() == kwGlobe;
  if (global) t = FWordPharser.GetWord();
  std::vector<TMacroLine> arrays;
  for (;;) {
    if (t != wtAryName) return meSyntax;
    std::string name = FWordPharser.AsString();
    if (FWordPharser.GetWord() != wtOption || FWordPharser.AsWord() != opOpenBracket) return meSyntax;
    if (FWordPharser.GetWord() != wtFloat) return meSyntax;
    int32_t size = FWordPharser.AsInteger();
    if (FWordPharser.GetWord() != wtOption || FWordPharser.AsWord() != opCloseBracket) return meSyntax;
    arrays.push_back(TMacroLine{cmdDim, lineNum & 0xFFFF, size, std::move(name), global ? "G" : ""});
    t = FWordPharser.GetWord();
    if (t == wtNone || t == wtRem) break;
    if (t != wtOption || FWordPharser.AsWord() != opComma) return meSyntax;
    t = FWordPharser.GetWord();
  }
  for (TMacroLine& line : arrays) FMacro.push_back(std::move(line));
  return meNone;
}

// FUNCTION NAME, or FUNCTION NAME(P1, P2, ...); PROCEDURE is the same.
int32_t TMacroFile::CompileFunction(int32_t lineNum) {
  if (FIPStack.Count() > 0) return OpenBlockError();
  TWordType t = FWordPharser.GetWord();
  if (t != wtVarName && t != wtFunName) return meSyntax;
  std::string name = FWordPharser.AsString();
  std::vector<std::string> params;
  if (t == wtFunName) {
    FWordPharser.GetWord();  // "("
    t = FWordPharser.GetWord();
    if (!(t == wtOption && FWordPharser.AsWord() == opClose)) {
      for (;;) {
        if (t != wtVarName) return meSyntax;
        params.push_back(FWordPharser.AsString());
        if (FWordPharser.GetWord() != wtOption) return meSyntax;
        if (FWordPharser.AsWord() == opClose) break;
        if (FWordPharser.AsWord() != opComma) return meSyntax;
        t = FWordPharser.GetWord();
      }
    }
  }
  if (int32_t err = CheckEnd()) return err;
  FFuncEnter.Add(name, NextLine());
  for (size_t i = 0; i < params.size(); ++i)
    Emit(cmdParam, lineNum, name + "_" + params[i], {}, static_cast<int32_t>(i + 1));
  return meNone;
}

// USES NAME {, NAME}: each library's functions become known names of this source.
int32_t TMacroFile::CompileUses(int32_t lineNum) {
  std::vector<std::string> names;
  for (;;) {
    if (FWordPharser.GetWord() != wtVarName) return meSyntax;
    names.push_back(FWordPharser.AsString());
    TWordType t = FWordPharser.GetWord();
    if (t == wtNone || t == wtRem) break;
    if (t != wtOption || FWordPharser.AsWord() != opComma) return meSyntax;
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
  std::optional<std::filesystem::path> path = find(".MAC");
  bool compiled = path.has_value();
  if (!compiled) path = find(".MAS");
  if (!path) return meFileNotFound;
  // Each library is read once per compilation, however many libraries use it.
  auto used = FUsedLibraries->find(path->string());
  if (used == FUsedLibraries->end()) {
    TMacroFile scratch;
    int32_t err = meNone;
    if (compiled) {
      scratch.LoadFromFile(path->string());
    } else {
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
    for (const auto& entry : scratch.FFuncEnter.Items()) library.names.push_back(entry.first);
    used = FUsedLibraries->emplace(path->string(), std::move(library)).first;
  }
  if (used->second.error != meNone) return used->second.error;
  for (const std::string& function : used->second.names) FFuncName.Add(function, 0);
  return meNone;
}

int32_t TMacroFile::LoadFromSourceFile(const std::string& fileName) {
  FFileName = BareName(fileName);
  TMemoryStream data;
  data.LoadFromFile(platform::ResolvePathNoCase(fileName).string());
  return AnsysMacro(SplitLines(platform::Cp936ToUtf8(data.View())));
}

