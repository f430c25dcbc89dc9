// Compiles arbitrary source and runs it with a step, memory and time limit. The first byte
// chooses how (bits): 0 debugging on, 1 breakpoints on every third line, 2 privates cleared
// at RETURN, 3 an output window for PRINT, 4 WITH handlers that accept, 5-6 what a pause does
// (resume, trace into, trace over, stop), 7 afterwards every function is called as well.
#include <sanitizer/allocator_interface.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "macro/lang/Macro.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/text/TextHelpers.h"
#include "testsupport/FuzzScratch.h"

namespace {

constexpr int64_t kMaxSteps = 20000;
constexpr size_t kMaxHeapBytes = 256u << 20;
constexpr auto kMaxTime = std::chrono::seconds(2);

class TDiscard : public IMacroOutWindow {
public:
  void AddLine(const std::string& line) override { Bytes += line.size(); }
  size_t Bytes = 0;
};

// What a pause does: the debugger's buttons, pressed at once.
class TPausePump : public IProcessEventsService {
public:
  void ProcessPendingEvents() override {
    if (!Macro) return;
    switch (Mode) {
      case 1: Macro->TraceInto(); break;
      case 2: Macro->TraceOver(); break;
      case 3: Macro->SetRuning(false); [[fallthrough]];
      default: Macro->Resume(); break;
    }
    if (++Presses > kMaxSteps) Macro->SetRuning(false);
  }
  TMacro* Macro = nullptr;
  int Mode = 0;
  int64_t Presses = 0;
};

std::shared_ptr<TPausePump> gPump;

// An expression read into tokens must evaluate as its text does (RANDOM and TIMETICK aside,
// which differ from one evaluation to the next).
void CheckTokens(TExpress& engine, const std::string& text) {
  std::string upper = UpperCaseAscii(text);
  if (upper.find("RANDOM") != std::string::npos || upper.find("TIMETICK") != std::string::npos) return;
  Variant byText, byTokens;
  bool okText = engine.Cal(text, byText);
  bool okTokens = engine.Cal(TExprTokens(text), byTokens);
  if (okText != okTokens || byText.VarType() != byTokens.VarType()) __builtin_trap();
  if (!okText || byText.IsNull() || byText.IsObject()) return;
  if (byText.AsString() != byTokens.AsString()) __builtin_trap();
}

}  // namespace

// Huge values make an allocation fail (caught by the interpreter) instead of ending the run.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=128";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Corpus folders and files named relative to where the fuzzer was started stay found after
  // the change of folder below: they are made absolute first (and kept for the whole run).
  // Findings go where the fuzzer was started unless -artifact_prefix names a place.
  static std::vector<std::string> absolute;
  absolute.reserve(static_cast<size_t>(*argc) + 1);
  bool artifactPrefix = false;
  for (int i = 1; i < *argc; ++i) {
    std::string_view arg((*argv)[i]);
    std::string_view flag;
    for (std::string_view named : {"-dict=", "-artifact_prefix=", "-exact_artifact_path="})
      if (arg.substr(0, named.size()) == named) flag = named;
    if (arg.empty() || (arg.front() == '-' && flag.empty())) continue;
    std::string value(arg.substr(flag.size()));
    std::string made = std::filesystem::absolute(std::filesystem::path(value)).string();
    if (!value.empty() && value.back() == '/') made += '/';  // a prefix stays a folder
    absolute.push_back(std::string(flag) + made);
    (*argv)[i] = absolute.back().data();
    artifactPrefix = artifactPrefix || flag == "-artifact_prefix=" || flag == "-exact_artifact_path=";
  }
  static std::vector<char*> args;
  if (!artifactPrefix) {
    absolute.push_back("-artifact_prefix=" + std::filesystem::current_path().string() + "/");
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, absolute.back().data());
    args.push_back(nullptr);
    *argv = args.data();
    ++*argc;
  }
  // An empty current folder of this process's own: USES finds no stray files, and what a script
  // writes meets no other run's files.
  static testing_support::TFuzzScratchFolder dir("lumtrex-interp-fuzz");
  std::filesystem::current_path(dir.Path());
  gPump = std::make_shared<TPausePump>();
  Bindings().Bind<BProcessEvents>(gPump);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t flags = data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> lines = SplitLines(text);
  static TExpress engine;
  for (const std::string& line : lines) CheckTokens(engine, line);

  TMacro macro;
  TDiscard out;
  macro.SetDebug(flags & 1);
  macro.SetAutoClearPrivate(flags & 4);
  if (flags & 8) macro.SetOutWindow(&out);
  if (flags & 16) {
    macro.SetOnWith([](TMacro&, const std::string&, bool& sucess) { sucess = true; });
    macro.SetOnEndWith([](TMacro&, bool& sucess) { sucess = true; });
  }
  macro.SetOnGetFunc([](TExpress&, const std::string& name, TVarList& para, Variant& value, bool& exist) {
    if (name == "HOST") {
      value = Variant(static_cast<int32_t>(para.size()));
      exist = true;
    }
  });
  int64_t steps = 0;
  auto start = std::chrono::steady_clock::now();
  macro.SetOnRunInv(1);
  macro.SetOnRuning([&](TMacro& sender, int32_t) {
    if (++steps > kMaxSteps || __sanitizer_get_current_allocated_bytes() > kMaxHeapBytes ||
        std::chrono::steady_clock::now() - start > kMaxTime)
      sender.SetRuning(false);
  });
  gPump->Macro = &macro;
  gPump->Mode = (flags >> 5) & 3;
  gPump->Presses = 0;

  macro.SetMacros(lines);
  macro.SetMacroName("FUZZ");
  if (flags & 2)
    for (int32_t line = 1; line <= static_cast<int32_t>(lines.size()); line += 3) macro.ToggleBreak("FUZZ", line);
  Variant value;
  if (macro.ErrorNum() == 0) {
    macro.RunFunc(value);
    (void)macro.ErrorMessage();
    if (flags & 128) {
      std::vector<std::string> names;
      for (const auto& entry : macro.MacroFile(1)->FuncEnter().Items()) names.push_back(entry.first);
      Variant args[] = {Variant(1.0), Variant("a")};
      for (const std::string& name : names) {
        for (size_t n = 0; n <= 2; ++n) {
          steps = 0;
          start = std::chrono::steady_clock::now();
          macro.CallFunc(name, std::span<const Variant>(args, n), value);
        }
      }
    }
  }
  gPump->Macro = nullptr;
  return 0;
}
