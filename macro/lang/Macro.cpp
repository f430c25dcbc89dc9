// The interpreter's run loop, its commands, its variables and arrays, and its messages.
#include "macro/lang/Macro.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "base/core/files/FileHelpers.h"
#include "platform/files/FileLookup.h"
#include "macro/lang/Express_p.h"
#include "macro/lang/Macro_p.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/services/UiServices.h"
#include "platform/ScopeExit.h"

using namespace macro_detail;

namespace {

// Calls in progress beyond this depth fail with error 4: a runaway recursion would otherwise
// grow the call stack until memory runs out.
constexpr size_t kMaxCallDepth = 100000;
// The largest array DIM creates; a larger size fails with error 14 instead of allocating it.
constexpr int32_t kMaxArraySize = 1 << 20;
// How long the pause loop sleeps between two rounds of event processing.
constexpr std::chrono::milliseconds kPauseSleep(5);
// PRINT writes each value right-aligned in a field of this many characters.
constexpr size_t kPrintField = 20;

constexpr std::string_view kResultSuffix = "_RESULT";

// FNV-1a over the bytes of a name, continued from `hash`.
constexpr uint32_t kHashBasis = 2166136261u;
inline uint32_t HashAdd(uint32_t hash, std::string_view text) noexcept {
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// Whether the bytes are equal; names are short, so a plain loop beats a call of memcmp.
inline bool SameBytes(const char* a, const char* b, size_t n) noexcept {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether `full` is prefix + "_" + name (name alone for an empty prefix).
inline bool IsFullName(std::string_view full, std::string_view prefix, std::string_view name) noexcept {
  if (prefix.empty()) return full.size() == name.size() && SameBytes(full.data(), name.data(), name.size());
  return full.size() == prefix.size() + 1 + name.size() && full[prefix.size()] == '_' &&
         SameBytes(full.data() + prefix.size() + 1, name.data(), name.size()) &&
         SameBytes(full.data(), prefix.data(), prefix.size());
}

// Whether `full` equals prefix + "_" + name (name alone for an empty prefix), ASCII letter
// case ignored.
bool SameFullNameNoCase(std::string_view full, std::string_view prefix, std::string_view name) noexcept {
  if (prefix.empty()) return platform::SameTextAscii(full, name);
  if (full.size() != prefix.size() + 1 + name.size()) return false;
  return full[prefix.size()] == '_' && platform::SameTextAscii(full.substr(0, prefix.size()), prefix) &&
         platform::SameTextAscii(full.substr(prefix.size() + 1), name);
}

// The number of UTF-16 code units of a UTF-8 text: the width the output window gives it.
size_t Utf16Units(std::string_view text) noexcept {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;  // a lead byte or ASCII starts a character
    if (c >= 0xF0) ++units;           // four-byte sequences take a surrogate pair
  }
  return units;
}

// Splits an argument text: the outermost bracket pair holds the arguments, separated by the
// commas of its first level. Tokens are joined without blanks (string literals in source
// form). Returns 0; 2 for text before the list, a list that is not closed or more than a
// comment after it; 3 for a keyword or an unknown token.
int32_t SplitArguments(std::string_view text, std::vector<std::string>& args) {
  args.clear();
  TParser p;
  p.SetBuf(text);
  std::string item;
  int level = 0;
  for (;;) {
    TWordType t = p.GetWord();
    if (t == wtNone || t == wtRem) return level == 0 ? meNone : meSyntax;
    if (t == wtKeyWord || t == wtUnKnown) return meRunTime;
    uint16_t op = t == wtOption ? p.AsWord() : 0;
    bool opening = op == opOpen || op == opOpenBracket;
    bool closing = op == opClose || op == opCloseBracket;
    if (level == 0) {  // only the list's opening bracket may come first
      if (!opening) return meSyntax;
      level = 1;
      continue;
    }
    if (level == 1 && closing) {
      if (!item.empty() || !args.empty()) args.push_back(std::move(item));  // "()": none
      TWordType after = p.GetWord();
      return after == wtNone || after == wtRem ? meNone : meSyntax;
    }
    if (level == 1 && op == opComma) {
      args.push_back(std::move(item));
      item.clear();
      continue;
    }
    if (opening) ++level;
    if (closing) --level;
    item += t == wtString ? p.AsStringEx() : p.AsString();
  }
}

}  // namespace

TMacro::TMacro() {
  FMacroList.push_back(std::make_unique<TLoadedFile>(std::make_unique<TMacroFile>()));
  EnterProc(Proc({}));  // no procedure runs yet
}

TMacro::~TMacro() = default;

// -- Running -------------------------------------------------------------------------------------

bool TMacro::Run() {
  if (!BeginRun()) return false;
  SetCurMacroNum(1);
  if (FAutoClearGlobe) ClearVarTable();
  if (FAutoClearLib) ClearLib();
  SetCurProcName(kMainProcName);
  return RunFrom(1);
}

bool TMacro::RunFunc(Variant& value) {
  value.Clear();
  if (!Run()) return false;
  return ReadResult(std::string(kMainProcName) + std::string(kResultSuffix), value);
}

bool TMacro::CallFunc(std::string_view name, std::span<const Variant> args, Variant& value) {
  value.Clear();
  if (!BeginRun()) return false;
  std::string proc = UpperCaseAscii(name);
  FParaList.assign(args.begin(), args.end());
  SetCurProcName(proc);
  int32_t start = GetFuncEnter(proc);
  if (start == 0) FErrorNum = meProcNotFound;
  if (!RunFrom(start)) return false;
  return ReadResult(proc + std::string(kResultSuffix), value);
}

// A second run while one is in progress is refused; otherwise the error state is reset.
bool TMacro::BeginRun() {
  if (FFlags.runing) {
    FErrorNum = meReentry;
    FErrLineNum = 0;
    RaiseMacError();
    return false;
  }
  FErrorNum = meNone;
  FErrorMessage.clear();
  FErrLineNum = 0;
  FCalls.clear();
  return true;
}

// Runs from `start` (0: no line runs) until the outermost RETURN, an error or a stop, then
// reports the outcome. A failure raised out of a line (a value that does not convert, an
// error of a host's handler) ends the run as a run-time error with the failure's message.
bool TMacro::RunFrom(int32_t start) {
  FCalls.push_back(TCallFrame{0, FCurProc});
  FCurRunPos = 0;
  FStepCount = 1;
  FNextRuningStep = FOnRunInv;
  FFlags.runing = true;
  FTrace = false;
  FCurRunLine = start;
  bool raised = false;
  try {
    if (FFlags.debug && start > 0 && IsBreakPosition(WithFile(start))) FFlags.pause = true;
    RunLoop();
  } catch (const std::exception& e) {
    FErrorMessage = e.what();
    raised = true;
  }
  FFlags.runing = false;
  if (raised) FErrorNum = meRunTime;
  else if (FErrorNum == meNone && FCurRunLine != 0) FErrorNum = meNesting;
  {
    // What the run opened is closed also when a host's handler fails.
    auto close = platform::ScopeExit([this] {
      FRetired.clear();
      FreeRunObjects();
    });
    if (FErrorNum != meNone) {
      if (const TMacroLine* line = LineAt(FCurRunFile, FCurRunPos)) FErrLineNum = line->LineNum;
      RaiseMacError();
    }
    if (FOnRunEnd) FOnRunEnd(*this);
  }
  return FErrorNum == meNone;
}

bool TMacro::ReadResult(const std::string& resultName, Variant& value) {
  if (const TVarRec* v = FindVarExact({}, resultName); v && !v->v.IsEmpty()) {
    value = v->v;
    return true;
  }
  FErrorNum = meNoResult;
  FErrLineNum = 0;
  RaiseMacError();
  return false;
}

void TMacro::RaiseMacError() {
  if (FOnMacError) FOnMacError(*this);
}

// Whether the line just run may be followed by the next in the same round: only running is
// asked for and nothing is due at the line's step (OnRuning). Then the step is counted as the
// run loop counts it.
[[gnu::always_inline]] inline bool TMacro::ChainStep() noexcept {
  if (FStepCount >= FNextRuningStep || !RunningOnly()) return false;
  FErrorNum = meNone;
  ++FStepCount;
  return true;
}

// Inlined into the run loop: it runs once per line. With `Chain` a line may run the next one
// in the same round (a jump its test, an assignment the jump after it, a call the callee's
// first parameter, a RETURN the caller's assignment of the result), as the run loop would run
// it next; `line` and `cache` then move on to that line. `caches` are those of the running
// file, whose positions up to `lastPosition` the run loop runs.
template <bool Chain>
[[gnu::always_inline]] inline int32_t TMacro::ExecuteLine(const TMacroLine*& line, TLineCache*& cache,
                                                          TLineCache* caches, uint32_t lastPosition) {
  switch (cache->Kind) {
    case TLineCache::kAssign: return ExecAssign(*line, *cache);
    case TLineCache::kAssignJump:
      if (int32_t err = ExecAssign(*line, *cache)) return err;
      if (Chain && ChainTo<TLineCache::kJump, TLineCache::kJumpTest>(line, cache, caches, lastPosition))
        return ExecJump<Chain>(line, cache);
      return meNone;
    case TLineCache::kTest: return ExecTest(*line, *cache);
    case TLineCache::kJump:
    case TLineCache::kJumpTest: return ExecJump<Chain>(line, cache);
    case TLineCache::kCall:
      if (int32_t err = ExecCall(*line, *cache)) return err;
      if (Chain && ChainTo<TLineCache::kParam>(line, cache, caches, lastPosition)) return ExecParam(*line, *cache);
      return meNone;
    case TLineCache::kPrint: return ExecPrint(*line, *cache);
    case TLineCache::kDim: return ExecDim(*line);
    case TLineCache::kReturn:
      if (int32_t err = ExecReturn(*line, *cache)) return err;
      if (Chain && ChainTo<TLineCache::kAssign>(line, cache, caches, lastPosition)) return ExecAssign(*line, *cache);
      return meNone;
    case TLineCache::kDeclare: return ExecDeclare(*line, *cache);
    case TLineCache::kParam: return ExecParam(*line, *cache);
    case TLineCache::kUses:
      FErrorNum = meNone;
      LoadMacro(line->Str1);
      if (FErrorNum != meNone) return FErrorNum;
      ++FCurRunLine;
      return meNone;
    case TLineCache::kPause:
      FFlags.pause = true;
      ++FCurRunLine;
      return meNone;
    case TLineCache::kWith: return ExecWith(*line, *cache);
    case TLineCache::kArrayIndex: return ExecArrayIndex(*line, *cache);
    case TLineCache::kArrayAssign: return ExecArrayAssign(*line, *cache);
    case TLineCache::kUnknown: return meRunTime;
    case TLineCache::kUncompiled: return ExecuteFirstTime(*line, *cache);
  }
  __builtin_unreachable();  // Kind is one of the above (KindOf)
}

// After a line that ran without error: when the line at FCurRunLine is of this file and of one
// of `Kinds` and ChainStep allows, `line` and `cache` move on to it, to be run in the same round.
template <int... Kinds>
[[gnu::always_inline]] inline bool TMacro::ChainTo(const TMacroLine*& line, TLineCache*& cache, TLineCache* caches,
                                                   uint32_t lastPosition) {
  const auto at = static_cast<uint32_t>(FCurRunLine - 1);
  if (at >= lastPosition) return false;
  TLineCache* next = caches + at;
  if (!((next->Kind == Kinds) || ...) || !ChainStep()) return false;
  FCurRunPos = FCurRunLine;
  cache = next;
  line = next->Line;
  return true;
}

// A jump; one to a loop's test (kJumpTest) runs the test with it when `Chain` allows.
template <bool Chain>
[[gnu::always_inline]] inline int32_t TMacro::ExecJump(const TMacroLine*& line, TLineCache*& cache) {
  if (cache->Kind == TLineCache::kJumpTest) {
    FCurRunLine = line->Int1;  // a position of this file (FuseLine)
    if constexpr (Chain) {
      if (TLineCache* test = cache->Fused; test->Kind == TLineCache::kTest && ChainStep()) {
        FCurRunPos = FCurRunLine;
        cache = test;
        line = test->Line;
        return ExecTest(*line, *cache);
      }
    }
    return meNone;
  }
  if (line->Int1 < 1) return meRunTime;
  FCurRunLine = line->Int1;
  return meNone;
}

// PARAM: the argument of that number into the procedure's parameter variable.
[[gnu::always_inline]] inline int32_t TMacro::ExecParam(const TMacroLine& line, TLineCache& cache) {
  if (line.Int1 < 1 || line.Int1 > static_cast<int32_t>(FParaList.size())) return meParamDef;
  if (const Variant& arg = FParaList[line.Int1 - 1];
      arg.VarType() == varDouble && SlotValid(cache.Target) && cache.Target.Value)
    cache.Target.Value->SetDouble(arg.AsDouble());  // the common case, inline
  else
    SetVar(line.Str1, cache.Target, arg);
  ++FCurRunLine;
  return meNone;
}

// A line's first run: compiled, then run as every later time, alone.
[[gnu::noinline, gnu::cold]] int32_t TMacro::ExecuteFirstTime(const TMacroLine& line, TLineCache& cache) {
  cache.Compile(line);
  FuseLine(cache);
  const TMacroLine* at = &line;
  TLineCache* runs = &cache;
  return ExecuteLine<false>(at, runs, nullptr, 0);
}

// The kinds that run the next line with them: a jump to an IF or WHILE test of its own file,
// an assignment followed by a jump.
void TMacro::FuseLine(TLineCache& cache) {
  if (cache.Kind != TLineCache::kJump && cache.Kind != TLineCache::kAssign) return;
  TLoadedFile* loaded = LoadedFile(FCurMacroNum);
  if (!loaded || loaded->Cache.empty() || &cache < loaded->Cache.data() ||
      &cache >= loaded->Cache.data() + loaded->Cache.size())
    return;
  const int32_t last = std::min(loaded->Count, kPositionMask);
  if (cache.Kind == TLineCache::kAssign) {
    const auto next = static_cast<int32_t>(&cache - loaded->Cache.data()) + 2;
    if (next <= last && TLineCache::KindOf(loaded->Lines[next - 1].cmd) == TLineCache::kJump)
      cache.Kind = TLineCache::kAssignJump;
    return;
  }
  const int32_t target = cache.Line->Int1;
  if (target < 1 || target > last) return;
  const int32_t cmd = loaded->Lines[target - 1].cmd;
  if (cmd != cmdIf && cmd != cmdWhile) return;
  cache.Fused = &loaded->Cache[static_cast<size_t>(target) - 1];
  cache.Kind = TLineCache::kJumpTest;
}

// The run loop: one compiled line per round, with the debugger's checks around it.
void TMacro::RunLoop() {
  while (FCurRunLine > 0) {
    int32_t fileNum = FileOf(FCurRunLine);
    if (fileNum != 0 && fileNum != FCurMacroNum) {
      if (fileNum > MacroFileCount()) {
        FErrorNum = meUnknown;
        return;
      }
      SetCurMacroNum(fileNum);
    }
    FCurRunLine = PositionOf(FCurRunLine);
    // High bits over a zero position: the line counter ran past the 16-bit positions (a file
    // joined from others beyond 65535 lines). That run cannot go on, and it did not end well.
    if (FCurRunLine == 0) {
      FErrorNum = meRunTime;
      return;
    }
    TLoadedFile* loaded = LoadedFile(FCurMacroNum);
    if (!loaded) {
      FErrorNum = meUnknown;
      return;
    }
    if (FCurRunLine > loaded->Count) return;
    TLineCache* cache = &loaded->Cache[static_cast<size_t>(FCurRunLine) - 1];
    const TMacroLine* line = cache->Line;
    FCurRunFile = FCurMacroNum;
    FCurRunPos = FCurRunLine;
    FFlags.filesChanged = false;
    if (FFlags.debug && FTraceOver) TraceOverCheck(*line);
    if (!(FFlags.debug && FFlags.pause)) {
      // Line after line of this file while nothing but running is asked for.
      const auto lastPosition = static_cast<uint32_t>(std::min(loaded->Count, kPositionMask));
      TLineCache* const caches = loaded->Cache.data();
      for (;;) {
        if (int32_t err = ExecuteLine<true>(line, cache, caches, lastPosition)) {
          FErrorNum = err;
          return;
        }
        // What a handler did inside the line (a refused second run, a failed evaluation of its
        // own) is not this line's error.
        FErrorNum = meNone;
        if (FStepCount >= FNextRuningStep) [[unlikely]] {
          // FNextRuningStep is a multiple of OnRunInv, so reaching it needs no division.
          int32_t inv = FOnRunInv;
          bool due = FStepCount == FNextRuningStep || FStepCount % inv == 0;
          if (due && FOnRuning) FOnRuning(*this, line->LineNum);
          FNextRuningStep = due && inv == FOnRunInv ? FStepCount + inv : (FStepCount / FOnRunInv + 1) * FOnRunInv;
        }
        ++FStepCount;
        // Files loaded, unloaded or made current by the line end the fast round as well.
        if (!RunningOnly()) break;
        // A position of another file, past the end or none: the outer loop sees to it.
        const auto at = static_cast<uint32_t>(FCurRunLine - 1);
        if (at >= lastPosition) break;
        cache = caches + at;
        line = cache->Line;
        FCurRunPos = FCurRunLine;
      }
    }
    // The common case: running on, no debugging, no pause.
    if (RunningOnly()) continue;
    // Checked also when no line ran, so a stopped run that stays paused still ends.
    if (!FFlags.runing) {
      if (FOnStop) FOnStop(*this, line->LineNum);
      return;
    }
    if (FFlags.debug) AfterLineChecks();
    if (FFlags.pause && FCurRunLine > 0) WaitWhilePaused(line->LineNum);
  }
}

// Keeps the events flowing while the run is paused.
void TMacro::WaitWhilePaused(int32_t lineNum) {
  FBreakPoint = -1;
  if (FOnPause) FOnPause(*this, lineNum);
  while (FFlags.pause) {
    ProcessPendingEvents();
    if (!FFlags.pause) break;
    if (!FFlags.runing) {
      if (FOnStop) FOnStop(*this, lineNum);
      break;
    }
    std::this_thread::sleep_for(kPauseSleep);
  }
  // A pause begins only when no error stands; what ran meanwhile (a refused second run, an
  // evaluation of the debugger) leaves this run's error state as it was.
  FErrorNum = meNone;
}

// NAME := expression; a name not yet known becomes private to the running procedure.
[[gnu::always_inline]] inline int32_t TMacro::ExecAssign(const TMacroLine& line, TLineCache& cache) {
  bool ok = CalInto(cache.Tokens, [&]() __attribute__((always_inline)) -> Variant& {
    if ((SlotValid(cache.Target) && cache.Target.Value) || VarIndex(line.Str1, cache.Target) >= 0)
      return *cache.Target.Value;
    return InsertVar(FCurProc->name, line.Str1, Variant());
  });
  if (!ok) return meExpression;
  ++FCurRunLine;
  return meNone;
}

void TMacro::TLineCache::PrepareExpr(const std::string& text) {
  Tokens = TExprTokens(text);
  ExprReady = true;
}

TMacro::TLineCache::TKind TMacro::TLineCache::KindOf(int32_t cmd) noexcept {
  switch (cmd) {
    case cmdAssign: return kAssign;
    case cmdIf:
    case cmdWhile: return kTest;
    case cmdJump:
    case cmdLoop:
    case cmdBreak: return kJump;
    case cmdCall: return kCall;
    case cmdPrint: return kPrint;
    case cmdDim: return kDim;
    case cmdReturn: return kReturn;
    case cmdGlobe:
    case cmdPrivate: return kDeclare;
    case cmdParam: return kParam;
    case cmdUses: return kUses;
    case cmdPause: return kPause;
    case cmdWith:
    case cmdEndWith: return kWith;
    case cmdArrayIndex: return kArrayIndex;
    case cmdArrayAssign: return kArrayAssign;
    default: return kUnknown;
  }
}

void TMacro::TLineCache::Compile(const TMacroLine& line) {
  Kind = KindOf(line.cmd);
  switch (line.cmd) {
    case cmdAssign:
    case cmdArrayAssign: PrepareExpr(line.Str2); break;
    case cmdIf:
    case cmdWhile:
    case cmdWith:
    case cmdArrayIndex: PrepareExpr(line.Str1); break;
    case cmdReturn:
      if (!line.Str1.empty()) PrepareExpr(line.Str1);
      break;
    case cmdCall: PrepareArguments(*this, line.Str2); break;
    case cmdPrint: PrepareArguments(*this, "(" + line.Str1 + ")"); break;
    case cmdGlobe:
    case cmdPrivate: PrepareNames(*this, line.Str1); break;
    default: break;
  }
}

// The test of IF, ELSEIF, WHILE and FOR: on to the next line when true, else to Int1.
[[gnu::always_inline]] inline int32_t TMacro::ExecTest(const TMacroLine& line, TLineCache& cache) {
  if (line.Int1 < 1) return meRunTime;
  const TExprTokens& condition = cache.Tokens;
  // A condition on numbers: its tree, without a value of its own.
  if (express_detail::TQuick v; RunTree(condition, v)) {
    if (QuickTruth(v) == 1) {
      ++FCurRunLine;
      return meNone;
    }
    FCurRunLine = line.Int1;
    return meNone;
  }
  Variant value;
  int known = -1;
  bool ok = CalCondition(condition, value, known);
  bool truth = known == 1;
  if (ok && known < 0) {
    // A condition that is no boolean ends the run with error 4 at its line, with the reason.
    try {
      truth = value.AsBoolean();
    } catch (const std::exception& e) {
      FErrorMessage = e.what();
      return meNesting;
    }
  }
  if (truth) {
    ++FCurRunLine;
    return meNone;
  }
  FCurRunLine = line.Int1;
  return ok ? meNone : meExpression;
}

// A call of a user function (pushed on the call stack) or of a library or host function.
[[gnu::always_inline]] inline int32_t TMacro::ExecCall(const TMacroLine& line, TLineCache& cache) {
  int32_t entry = cache.Entry;
  if (entry == 0) {
    entry = GetFuncEnter(line.Str1);
    // An entry in the line's own file cannot change while the file is loaded.
    if (entry > 0 && FileOf(entry) == 0) cache.Entry = entry;
  }
  if (!cache.Ready) PrepareArguments(cache, line.Str2);
  if (int32_t err = EvalArguments(cache)) return err;
  if (entry > 0) {
    if (FCalls.size() >= kMaxCallDepth) return meNesting;
    if (!cache.Callee) cache.Callee = Proc(line.Str1);
    FCalls.push_back(TCallFrame{MakePosition(FCurMacroNum, FCurRunLine + 1), FCurProc});
    EnterProc(cache.Callee);
    FCurRunLine = entry;
    return meNone;
  }
  Variant value;
  try {
    GetFuncValue(line.Str1, FParaList, value);
  } catch (const std::exception&) {
    FParaList.clear();
    return meRunTime;
  }
  FParaList.clear();
  if (value.IsEmpty()) return meProcNotFound;
  ++FCurRunLine;
  return meNone;
}

void TMacro::PrepareArguments(TLineCache& cache, std::string_view text) {
  std::vector<std::string> args;
  cache.Error = SplitArguments(text, args);
  cache.Args.clear();
  for (const std::string& arg : args) cache.Args.emplace_back(arg);
  cache.ArgCount = cache.Args.size();
  cache.Ready = true;
}

// Evaluates the line's argument texts, in the caller's context, into the argument list.
[[gnu::always_inline]] inline int32_t TMacro::EvalArguments(const TLineCache& cache) {
  if (cache.Error != meNone) {
    FParaList.clear();
    return cache.Error;
  }
  // The entries of the last call are kept and overwritten: a number goes in place. Nothing
  // reads the list while the arguments are evaluated.
  if (FParaList.size() != cache.ArgCount) FParaList.resize(cache.ArgCount);
  size_t i = 0;
  for (const TExprTokens& arg : cache.Args) {
    if (!CalInto(arg, [this, i]() __attribute__((always_inline)) -> Variant& { return FParaList[i]; })) {
      FParaList.resize(i);  // the arguments before the failing one, as they came
      return meExpression;
    }
    ++i;
  }
  return meNone;
}

// PRINT: one line of the output window; each value right-aligned in 20 characters (after two
// blanks when longer), a byte text after two blanks; empty texts add nothing.
int32_t TMacro::ExecPrint(const TMacroLine& line, TLineCache& cache) {
  if (FMemo) {
    if (!cache.Ready) PrepareArguments(cache, "(" + line.Str1 + ")");
    if (EvalArguments(cache) != meNone) return meParamDef;
    std::string out;
    for (const Variant& value : FParaList) {
      std::string text = value.AsString();
      if (value.VarType() == varString) {
        out += "  ";
      } else if (text.empty()) {
        continue;
      } else {
        size_t width = Utf16Units(text);
        if (width >= kPrintField) out += "  ";
        else out.append(kPrintField - width, ' ');
      }
      out += text;
    }
    FParaList.clear();
    FMemo->AddLine(out);
  }
  ++FCurRunLine;
  return meNone;
}

// DIM: creates or resizes the array (global with "G", else private), and sets the variable of
// its full name to that name, so the array can be passed on by name.
int32_t TMacro::ExecDim(const TMacroLine& line) {
  if (line.Int1 < 0 || line.Int1 > kMaxArraySize) return meArrayBounds;
  std::string full = UpperCaseAscii(line.Str2 == "G" ? line.Str1 : FCurProc->name + "_" + line.Str1);
  size_t count = static_cast<size_t>(line.Int1);
  if (TVarList* items = FindArrayRec({}, full)) {
    items->resize(count);
  } else {
    ArrayTable.push_back(TArrayRec{full, std::make_unique<TVarList>(count)});
    NamesChanged();
  }
  SetVar(full, Variant(full));
  ++FCurRunLine;
  return meNone;
}

// RETURN [expression]: sets the procedure's result, drops its privates when asked to, and
// goes back to the caller (the outermost RETURN ends the run).
[[gnu::always_inline]] inline int32_t TMacro::ExecReturn(const TMacroLine& line, TLineCache& cache) {
  if (!line.Str1.empty()) {
    bool ok = CalInto(cache.Tokens, [&]() __attribute__((always_inline)) -> Variant& {
      if (!SlotValid(cache.Target) || !cache.Target.Value) {
        FNameBuf.assign(FCurProc->name).append(kResultSuffix);
        if (VarIndex(FNameBuf, cache.Target) < 0) return InsertVar({}, FNameBuf, Variant());
      }
      return *cache.Target.Value;
    });
    if (!ok) return meExpression;
  }
  if (FAutoClearPrivate) RemovePrivates(FCurProc->name);
  if (FCalls.empty()) return meNesting;
  TCallFrame caller = FCalls.back();
  FCalls.pop_back();
  EnterProc(caller.proc);
  // Back into the running file: its position alone, so that the run loop goes on in this file.
  FCurRunLine = FileOf(caller.ret) == FCurMacroNum && PositionOf(caller.ret) != 0 ? PositionOf(caller.ret)
                                                                                  : caller.ret;
  return meNone;
}

// GLOBE and PRIVATE: each listed variable is set to false; anything else in the list fails
// after the names before it are set.
int32_t TMacro::ExecDeclare(const TMacroLine& line, TLineCache& cache) {
  if (!cache.Ready) PrepareNames(cache, line.Str1);
  for (size_t i = 0; i < cache.Names.size(); ++i) {
    if (line.cmd == cmdGlobe) {
      SetVar(cache.Names[i], cache.NameSlots[i], Variant(false));
    } else {
      FNameBuf.assign(FCurProc->name).append("_").append(cache.Names[i]);
      SetVar(FNameBuf, cache.NameSlots[i], Variant(false));
    }
  }
  if (cache.Error != meNone) return cache.Error;
  ++FCurRunLine;
  return meNone;
}

// Reads a declaration's names once: names separated by commas, up to the end or a comment.
void TMacro::PrepareNames(TLineCache& cache, std::string_view text) {
  TParser p;
  p.SetBuf(text);
  cache.Names.clear();
  cache.Error = meSyntax;
  for (;;) {
    if (p.GetWord() != wtVarName) break;
    cache.Names.push_back(p.AsString());
    TWordType t = p.GetWord();
    if (t == wtNone || t == wtRem) {
      cache.Error = meNone;
      break;
    }
    if (t != wtOption || p.AsWord() != opComma) break;
  }
  cache.NameSlots.assign(cache.Names.size(), TNameSlot{});
  cache.Ready = true;
}

// WITH and ENDWITH: the host opens and closes the object; without a handler nothing happens.
int32_t TMacro::ExecWith(const TMacroLine& line, TLineCache& cache) {
  if (line.cmd == cmdWith && FOnWith) {
    Variant value;
    bool ok = Cal(cache.Expr(line.Str1), value);
    bool sucess = false;
    FOnWith(*this, ok ? value.AsString() : std::string(), sucess);
    if (!sucess) return meRunTime;
    if (!ok) return meExpression;
  } else if (line.cmd == cmdEndWith && FOnEndWith) {
    bool sucess = false;
    FOnEndWith(*this, sucess);
    if (!sucess) return meRunTime;
  }
  ++FCurRunLine;
  return meNone;
}

int32_t TMacro::ExecArrayIndex(const TMacroLine& line, TLineCache& cache) {
  if (line.Int1 < 1 || line.Int1 > static_cast<int32_t>(FReg.size())) return meRunTime;
  if (!Cal(cache.Expr(line.Str1), FReg[line.Int1 - 1])) return meExpression;
  ++FCurRunLine;
  return meNone;
}

// NAME[index] := value. With two indexes nothing is stored.
int32_t TMacro::ExecArrayAssign(const TMacroLine& line, TLineCache& cache) {
  Variant value;
  if (!Cal(cache.Expr(line.Str2), value)) return meExpression;
  if (line.Int1 == 1) {
    TVarList* items = ArrayFor(line.Str1, cache.Target);
    if (!items) return meArrayBounds;
    int32_t i = FReg[0].AsInteger();
    if (i < 1 || i > static_cast<int32_t>(items->size())) return meArrayBounds;
    (*items)[static_cast<size_t>(i) - 1] = std::move(value);
  }
  ++FCurRunLine;
  return meNone;
}

// -- Variables -----------------------------------------------------------------------------------

// Variables are kept in name order (derived interpreters walk them so) with a hash index
// beside, so that a lookup costs one hash of the name and one comparison.

void TMacro::SetCurProcName(std::string_view name) { EnterProc(Proc(name)); }

// A procedure name with its number, given when the name is first seen.
const TMacro::TProcName* TMacro::Proc(std::string_view name) {
  if (auto it = FProcIds.find(name); it != FProcIds.end()) return &FProcNames[static_cast<size_t>(it->second)];
  auto id = static_cast<int32_t>(FProcNames.size());
  FProcNames.push_back(TProcName{std::string(name), HashAdd(HashAdd(kHashBasis, name), "_"), id});
  FProcIds.emplace(std::string(name), id);
  return &FProcNames.back();
}

[[gnu::always_inline]] inline void TMacro::EnterProc(const TProcName* proc) noexcept {
  SetSlotKey(TSlotKey{FSlotKey.Gen, proc->id});
  FCurProc = proc;
}

void TMacro::NamesChanged() noexcept {
  uint32_t gen = FSlotKey.Gen + 1;
  SetSlotKey(TSlotKey{gen == 0 ? 1 : gen, FSlotKey.Scope});
}

// The position in FVarTable of the variable a name stands for in the running procedure (its
// private one, else the plain one); -1 when there is none. Remembered in the slot.
int32_t TMacro::VarIndex(std::string_view name, TNameSlot& slot) {
  if (SlotValid(slot)) return slot.Index;
  const TVarRec* v = LookupVar(name);
  slot = TNameSlot{FSlotKey.Gen, FSlotKey.Scope, v ? static_cast<int32_t>(v - FVarTable.data()) : -1,
                   v ? &FVarTable[static_cast<size_t>(v - FVarTable.data())].v : nullptr};
  return slot.Index;
}

// SetVar through a slot; a number is stored in place.
void TMacro::SetVar(std::string_view name, TNameSlot& slot, const Variant& value) {
  if (VarIndex(name, slot) < 0) InsertVar({}, name, value);
  else if (value.VarType() == varDouble) slot.Value->SetDouble(value.AsDouble());
  else *slot.Value = value;
}

const Variant* TMacro::FindVarSlot(const std::string& name, TNameSlot& slot) {
  VarIndex(name, slot);
  return slot.Value;
}

void TMacro::RebuildVarSlots() {
  size_t size = 16;
  while (size < FVarTable.size() * 4) size *= 2;
  FVarSlots.assign(size, TVarSlot{});
  for (size_t i = 0; i < FVarTable.size(); ++i) AddVarSlot(static_cast<int32_t>(i));
}

void TMacro::AddVarSlot(int32_t index) {
  size_t mask = FVarSlots.size() - 1;
  uint32_t hash = HashAdd(kHashBasis, FVarTable[static_cast<size_t>(index)].fname);
  size_t slot = hash & mask;
  while (FVarSlots[slot].index >= 0) slot = (slot + 1) & mask;
  FVarSlots[slot] = TVarSlot{index, hash};
}

// The variable named prefix + "_" + name (name alone for an empty prefix).
const TMacro::TVarRec* TMacro::FindVarExact(std::string_view prefix, std::string_view name) const {
  if (FVarSlots.empty()) return nullptr;
  uint32_t hash = kHashBasis;
  if (!prefix.empty())
    hash = prefix.data() == FCurProc->name.data() && prefix.size() == FCurProc->name.size()
               ? FCurProc->hash  // the running procedure's, worked out when it was first seen
               : HashAdd(HashAdd(kHashBasis, prefix), "_");
  hash = HashAdd(hash, name);
  size_t mask = FVarSlots.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const TVarSlot& s = FVarSlots[slot];
    if (s.index < 0) return nullptr;
    if (s.hash != hash) continue;
    const TVarRec& v = FVarTable[static_cast<size_t>(s.index)];
    if (IsFullName(v.fname, prefix, name)) return &v;
  }
}

// The running procedure's private variable of that name, else the plain one.
const TMacro::TVarRec* TMacro::LookupVar(std::string_view name) const {
  if (const TVarRec* v = FindVarExact(FCurProc->name, name)) return v;
  return FindVarExact({}, name);
}

TMacro::TVarRec* TMacro::LookupVar(std::string_view name) {
  return const_cast<TVarRec*>(std::as_const(*this).LookupVar(name));
}

// Inserts the variable prefix + "_" + name in order; new entries go after equal names.
Variant& TMacro::InsertVar(std::string_view prefix, std::string_view name, Variant value) {
  std::string full;
  if (!prefix.empty()) full.append(prefix).append("_");
  full.append(name);
  auto it = std::upper_bound(FVarTable.begin(), FVarTable.end(), full,
                             [](const std::string& n, const TVarRec& v) { return n < v.fname; });
  int32_t at = static_cast<int32_t>(it - FVarTable.begin());
  FVarTable.insert(it, TVarRec{std::move(full), std::move(value)});
  NamesChanged();
  if (FVarSlots.size() < FVarTable.size() * 2) {
    RebuildVarSlots();
  } else {
    for (TVarSlot& s : FVarSlots)
      if (s.index >= at) ++s.index;
    AddVarSlot(at);
  }
  return FVarTable[static_cast<size_t>(at)].v;
}

void TMacro::DeleteVar(int32_t index) {
  FVarTable.erase(FVarTable.begin() + index);
  NamesChanged();
  RebuildVarSlots();
}

// Sets the variable the lookup finds, or creates the plain one.
void TMacro::SetVar(std::string_view name, Variant value) {
  if (TVarRec* v = LookupVar(name)) v->v = std::move(value);
  else InsertVar({}, name, std::move(value));
}

// Removes the procedure's private variables (but its result) and private arrays.
void TMacro::RemovePrivates(std::string_view proc) {
  std::string prefix = std::string(proc) + "_";
  std::string result = std::string(proc) + std::string(kResultSuffix);
  if (std::erase_if(FVarTable, [&](const TVarRec& v) { return v.fname.starts_with(prefix) && v.fname != result; })) {
    RebuildVarSlots();
    NamesChanged();
  }
  if (std::erase_if(ArrayTable, [&](const TArrayRec& a) { return StartsTextEx(prefix, a.fname); }))
    NamesChanged();
}

void TMacro::AddGloabVar(std::string_view name, const Variant& value) {
  SetVar(UpperCaseAscii(name), value);
}

void TMacro::UpdatePrivateVar(std::string_view name, const Variant& value) {
  if (!FFlags.runing) return;
  SetVar(FCurProc->name + "_" + UpperCaseAscii(name), value);
}

Variant TMacro::GetGloabVar(std::string_view name) const {
  const TVarRec* v = FindVarExact({}, UpperCaseAscii(name));
  return v ? v->v : Variant();
}

Variant TMacro::GetPrivateVar(std::string_view name) const {
  if (!FFlags.runing) return Variant();
  const TVarRec* v = FindVarExact(FCurProc->name, UpperCaseAscii(name));
  return v ? v->v : Variant();
}

void TMacro::ClearVarTable() {
  FVarTable.clear();
  FVarSlots.clear();
  ArrayTable.clear();
  NamesChanged();
}

void TMacro::GetGloabVarList(std::vector<std::string>&) const {}

void TMacro::GetPrivateVarList(std::vector<std::string>&) const {}

bool TMacro::GetVarValue(const std::string& name, Variant& value) {
  if (const TVarRec* v = LookupVar(name)) {
    value = v->v;
    return true;
  }
  return TExpress::GetVarValue(name, value);
}

// -- Arrays --------------------------------------------------------------------------------------

TVarList* TMacro::FindArrayRec(std::string_view prefix, std::string_view name) {
  for (TArrayRec& a : ArrayTable)
    if (SameFullNameNoCase(a.fname, prefix, name)) return a.items.get();
  return nullptr;
}

// The position in ArrayTable of the array prefix + "_" + name (name alone for an empty
// prefix); -1 for none.
int32_t TMacro::ArrayIndex(std::string_view prefix, std::string_view name) const {
  for (size_t i = 0; i < ArrayTable.size(); ++i)
    if (SameFullNameNoCase(ArrayTable[i].fname, prefix, name)) return static_cast<int32_t>(i);
  return -1;
}

TVarList* TMacro::FindArray(std::string_view name) {
  std::string upper = UpperCaseAscii(name);
  if (TVarList* items = FindArrayRec(FCurProc->name, upper)) return items;
  return FindArrayRec({}, upper);
}

// The array an element access names: the private array, the plain one, or the array whose
// full name the private variable of that name holds (an array passed by name).
TVarList* TMacro::ElementArray(std::string_view name) {
  if (TVarList* items = FindArrayRec(FCurProc->name, name)) return items;
  if (TVarList* items = FindArrayRec({}, name)) return items;
  const TVarRec* ref = FindVarExact(FCurProc->name, name);
  if (!ref || !ref->v.IsText()) return nullptr;
  return FindArrayRec({}, ref->v.AsString());
}

// ElementArray through a slot. The private or plain array found is remembered; an array
// reached through a variable is looked up each time, since the variable may change.
TVarList* TMacro::ArrayFor(std::string_view name, TNameSlot& slot) {
  if (!SlotValid(slot)) {
    int32_t index = ArrayIndex(FCurProc->name, name);
    if (index < 0) index = ArrayIndex({}, name);
    slot = TNameSlot{FSlotKey.Gen, FSlotKey.Scope, index, nullptr,
                     index >= 0 ? ArrayTable[static_cast<size_t>(index)].items.get() : nullptr};
  }
  if (slot.Items) return slot.Items;
  const TVarRec* ref = FindVarExact(FCurProc->name, name);
  if (!ref || !ref->v.IsText()) return nullptr;
  return FindArrayRec({}, ref->v.AsString());
}

const Variant* TMacro::FindElementSlot(const std::string& name, TNameSlot& slot, int32_t index) {
  TVarList* items = SlotValid(slot) && slot.Items ? slot.Items : ArrayFor(name, slot);
  if (!items || index < 1 || index > static_cast<int32_t>(items->size())) return nullptr;
  return &(*items)[static_cast<size_t>(index) - 1];
}

// The element at an index read as an integer (from 1); nullptr when there is none.
Variant* TMacro::Element(std::string_view name, const Variant& index) {
  TVarList* items = ElementArray(name);
  if (!items) return nullptr;
  int32_t i = index.AsInteger();
  if (i < 1 || i > static_cast<int32_t>(items->size())) return nullptr;
  return &(*items)[static_cast<size_t>(i) - 1];
}

void TMacro::GetArrayValue(const std::string& name, TVarList& para, Variant& value) {
  value.Clear();
  if (para.size() != 1) return;
  if (const Variant* element = Element(name, para[0])) value = *element;
}

bool TMacro::AddArray(std::string_view name, int32_t count) {
  if (!FindArray(name)) {
    ArrayTable.push_back(TArrayRec{UpperCaseAscii(name),
                                   std::make_unique<TVarList>(static_cast<size_t>(std::max(count, 0)))});
    NamesChanged();
  }
  return true;
}

void TMacro::SetOnRunInv(int32_t value) noexcept {
  FOnRunInv = value < 1 ? 1 : value;
  FNextRuningStep = (FStepCount + FOnRunInv - 1) / FOnRunInv * FOnRunInv;
}

int32_t TMacro::SetArrayList(std::string_view name, const std::vector<std::string>& list) {
  TVarList* items = FindArray(name);
  if (!items) return -1;
  items->assign(list.begin(), list.end());
  return static_cast<int32_t>(items->size());
}

int32_t TMacro::GetArrayList(std::string_view name, std::vector<std::string>& list) {
  TVarList* items = FindArray(name);
  if (!items) return -1;
  list.clear();
  for (const Variant& v : *items) list.push_back(v.AsString());
  return static_cast<int32_t>(list.size());
}

// -- Messages and extension points ---------------------------------------------------------------

std::string TMacro::MacroMessage(const std::string& msg, const std::string& buttons,
                                 const std::string& title, int32_t helpCount) {
  if (FOnMessage) {
    bool done = false;
    std::string retCode;
    FOnMessage(*this, msg, buttons, title, helpCount, done, retCode);
    if (done) return retCode;
  }
  std::string set = UpperCaseAscii(buttons);
  TMsgDlgButtons kind = set == "OC"    ? TMsgDlgButtons::mbOKCancel
                        : set == "YN"  ? TMsgDlgButtons::mbYesNo
                        : set == "YNC" ? TMsgDlgButtons::mbYesNoCancel
                        : set == "ARI" ? TMsgDlgButtons::mbAbortRetryIgnore
                        : set == "RC"  ? TMsgDlgButtons::mbRetryCancel
                                       : TMsgDlgButtons::mbOK;
  std::string caption = title.empty() ? std::string(kDefaultMsgTitle) : title;
  switch (MessageBoxService()->MessageBox(msg, caption, kind, TMsgDlgType::mtCustom)) {
    case TModalResult::mrOk: return "O";
    case TModalResult::mrCancel: return "C";
    case TModalResult::mrAbort: return "A";
    case TModalResult::mrRetry: return "R";
    case TModalResult::mrIgnore: return "I";
    case TModalResult::mrYes: return "Y";
    case TModalResult::mrNo: return "N";
    default: return {};
  }
}

void TMacro::MsgBox(const std::string& message, const std::string& title) {
  MacroMessage(message, "O", title, 0);
}

void TMacro::GetMacroVersion(std::string& version) { version = "1.1.0"; }

void TMacro::FreeRunObjects() {
  FTableList.clear();
  FFileList.clear();
  FXmlTableList.clear();
}

std::string TMacro::ErrorMessage() const {
  const TMacroFile* file = CurMacroFile();
  const TMacroLine* line = LineAt(FCurRunFile, FCurRunPos);
  return (file ? file->FileName() : std::string()) + " Error(" +
         std::to_string(line ? line->LineNum : FErrLineNum) + "): " + MacroErrorText(FErrorNum) + "\r\n" +
         TExpress::ErrorMessage();
}

void TMacro::SetLibdir(std::string_view dir) {
  FLibdir = IncludeBackslash(dir);
  for (auto& loaded : FMacroList) loaded->File->SetLibdir(FLibdir);
}
