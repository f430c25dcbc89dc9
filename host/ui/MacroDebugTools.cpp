#include "host/ui/MacroDebugTools.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/core/text/TextHelpers.h"
#include "macro/lang/Macro.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"

// -- Line commands ----------------------------------------------------------------------------

namespace {

// The first character above the blank; npos when the line has none.
size_t FirstVisible(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) > 32) return i;
  return std::string::npos;
}

}  // namespace

bool ApplyLineCommand(std::vector<std::string>& lines, TTextBlock& block, TLineCommand command) {
  int32_t first = std::max(block.StartLine, 1);
  int32_t last = block.EndLine;
  if (block.EndCol <= 1) --last;  // a block ending at column 1 leaves its last line out
  last = std::min<int32_t>(last, static_cast<int32_t>(lines.size()));
  if (last < first) return false;
  for (int32_t l = first; l <= last; ++l) {
    std::string& line = lines[static_cast<size_t>(l) - 1];
    switch (command) {
      case TLineCommand::Indent:
        line.insert(0, 2, ' ');
        break;
      case TLineCommand::Outdent: {
        size_t blanks = 0;
        while (blanks < 2 && blanks < line.size() && line[blanks] == ' ') ++blanks;
        line.erase(0, blanks);
        break;
      }
      case TLineCommand::Comment: {
        size_t at = FirstVisible(line);
        if (at == std::string::npos) break;
        if (line[at] == ';') line.erase(at, 1);
        else line.insert(at, 1, ';');
        break;
      }
    }
  }
  if (command == TLineCommand::Indent) {
    block.StartCol += 2;
    if (block.EndCol > 1) block.EndCol += 2;
  } else if (command == TLineCommand::Outdent) {
    if (block.StartCol - 2 > 0) block.StartCol -= 2;
    if (block.EndCol - 2 > 0) block.EndCol -= 2;
  }
  return true;
}

// -- Hints ------------------------------------------------------------------------------------

std::string WordAtColumn(std::string_view line, int32_t column) {
  static constexpr std::string_view kSeparators = " \"()*+,-/:=";
  std::string word;
  for (size_t i = 0; i < line.size(); ++i) {
    if (kSeparators.find(line[i]) != std::string_view::npos) {
      if (static_cast<int32_t>(i) + 1 >= column) return word;
      word.clear();
    } else {
      word += line[i];
    }
  }
  return word;
}

std::string DebugValueText(const Variant& value) {
  if (value.IsObject()) return "COM对象";
  if (value.VarType() == varBoolean) return value.AsBoolean() ? "True" : "False";
  try {
    if (value.VarType() == varString) return "\"" + value.AsString() + "\"";
    return value.AsString();
  } catch (const std::exception&) {
    return {};  // null, error codes and arrays have no text form
  }
}

int32_t EvaluateQuietly(TMacro& macro, std::string_view text, Variant& value) {
  TExpress::TNotifyEvent saved = macro.OnError();
  macro.SetOnError(nullptr);
  int32_t error = 0;
  try {
    macro.Cal(text, value);
    error = macro.ErrorNum();
  } catch (const std::exception&) {
    error = 11;
    value.Clear();
  }
  Variant reset;
  macro.Cal("0", reset);
  macro.SetOnError(std::move(saved));
  return error;
}

std::string DebugHintText(TMacro& macro, const std::string& word) {
  if (TrimStr(word).empty()) return {};
  Variant value;
  if (EvaluateQuietly(macro, word, value) != 0) return {};
  std::string text = DebugValueText(value);
  return text.empty() ? std::string() : word + "=" + text;
}

// -- Evaluate dialog --------------------------------------------------------------------------

void PushHistory(std::vector<std::string>& history, const std::string& expression) {
  auto it = std::find_if(history.begin(), history.end(),
                         [&](const std::string& e) { return platform::SameTextAscii(e, expression); });
  if (it != history.end()) history.erase(it);
  history.insert(history.begin(), expression);
  if (history.size() > kMaxHistory) history.resize(kMaxHistory);
}

TEvalButtons EvalButtonStates(std::string_view expression, std::string_view newValue) {
  TEvalButtons b;
  b.Evaluate = !TrimStr(expression).empty();
  b.Modify = b.Evaluate && !TrimStr(newValue).empty();
  return b;
}

std::string EvaluateForDialog(TMacro& macro, const std::string& expression) {
  Variant value;
  if (EvaluateQuietly(macro, expression, value) != 0) return "未定义变量或表达式错";
  return DebugValueText(value);
}

std::string ModifyForDialog(TMacro& macro, const std::string& expression, const std::string& newValue) {
  const std::string name = UpperCaseAscii(TrimStr(expression));
  Variant current = macro.GetPrivateVar(name);
  if (current.IsEmpty()) current = macro.GetGloabVar(name);
  if (current.IsEmpty()) return "变量未找到";
  Variant value;
  if (EvaluateQuietly(macro, newValue, value) != 0) return "表达式错";
  // Outside a run this stores nothing; during one it writes the running procedure's private
  // variable, also for a name found as a global one.
  macro.UpdatePrivateVar(name, value);
  return EvaluateForDialog(macro, expression);
}

// -- Run control ------------------------------------------------------------------------------

TRunButtons RunButtonStates(const TMacro* macro) {
  TRunButtons b;
  const bool running = macro && macro->Runing();
  const bool paused = running && macro->Pausing();
  b.Run = b.TraceInto = b.TraceOver = b.RunToCursor = !running || paused;
  b.Pause = running && !paused;
  b.Stop = running;
  return b;
}

TRunButtons RunningButtonStates() {
  TRunButtons b;
  b.Run = b.TraceInto = b.TraceOver = b.RunToCursor = false;
  b.Pause = b.Stop = true;
  return b;
}

void ApplyBreaks(TMacro& macro, std::span<const TEditorBreaks> editors) {
  macro.ClearBreak();
  for (const TEditorBreaks& e : editors)
    for (int32_t line : e.Lines) macro.ToggleBreak(e.FileKey, line);
}

std::string MacroBareName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::string MacroFileKey(std::string_view path) { return UpperCaseAscii(MacroBareName(path)); }

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    path = path.substr(0, dot);
  return std::string(path) + std::string(ext);
}

std::string UpperExtension(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return UpperCaseAscii(path.substr(dot));
}

// -- Source files -----------------------------------------------------------------------------

std::vector<std::string> ReadSourceLines(const std::string& fileName) {
  std::optional<std::string> bytes = platform::ReadWholeFile(platform::ResolvePathNoCase(fileName).string());
  if (!bytes) throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemReason(errno));
  return SplitLines(DecodeTextFile(*bytes));
}

void WriteAnsiText(const std::string& fileName, std::string_view text) {
  bool created = false;
  if (platform::WriteFileAtomic(platform::ToLocalPath(fileName), platform::Utf8ToCp936(text), 0644, &created))
    return;
  const std::string reason = SystemReason(errno);
  if (!created) throw EFOpenError("Cannot create file \"" + fileName + "\". " + reason);
  throw EWriteError("Cannot write file \"" + fileName + "\". " + reason);
}

void WriteSourceLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  WriteAnsiText(fileName, text);
}
