// The debugger's logic that needs no window: line commands of the editor (indent, outdent,
// comment), the word under the mouse and its value hint, quiet evaluation with the
// interpreter's error event off, the evaluate dialog's history, results and modification, the
// run buttons' states, breakpoints of the editors, and reading and writing source files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objects/Variant.h"

class TMacro;

// -- Line commands ----------------------------------------------------------------------------

// A selection block: lines from 1, columns from 1 (the caret alone: start == end).
struct TTextBlock {
  int32_t StartLine = 1, StartCol = 1, EndLine = 1, EndCol = 1;
};
enum class TLineCommand { Indent, Outdent, Comment };
// Applies the command to the block's lines (a block ending at column 1 leaves its last line
// out) and moves the block's columns with the text. False when no line was in the block.
bool ApplyLineCommand(std::vector<std::string>& lines, TTextBlock& block, TLineCommand command);

// -- Hints ------------------------------------------------------------------------------------

// The word of the line at the column (from 1): blank, double quote, "(", ")", "*", "+", ",",
// "-", "/", ":" and "=" separate words.
std::string WordAtColumn(std::string_view line, int32_t column);

// The value as the debugger shows it: "COM对象" for an object, "True"/"False", a byte text in
// double quotes, anything else as its text; empty for a value without a text form.
std::string DebugValueText(const Variant& value);

// Evaluates the text with the interpreter's error event off, then resets its error state by
// evaluating "0" and puts the event back. Returns the error number of the evaluation.
int32_t EvaluateQuietly(TMacro& macro, std::string_view text, Variant& value);

// The hint over a word: "word=value", or empty after an error or for a value without text.
std::string DebugHintText(TMacro& macro, const std::string& word);

// -- Evaluate dialog --------------------------------------------------------------------------

inline constexpr std::string_view kHistorySection = "SourceDebug";
inline constexpr std::string_view kHistoryValue = "Histroy";
inline constexpr size_t kMaxHistory = 10;

// Puts the expression at the top of the history (an entry equal ignoring case moves there)
// and keeps at most kMaxHistory entries.
void PushHistory(std::vector<std::string>& history, const std::string& expression);

struct TEvalButtons {
  bool Evaluate = false;
  bool Modify = false;
};
TEvalButtons EvalButtonStates(std::string_view expression, std::string_view newValue);

// The result line of "求值": "未定义变量或表达式错" after an error, else DebugValueText.
std::string EvaluateForDialog(TMacro& macro, const std::string& expression);
// "修改": the variable named by the expression, found as the running procedure's private
// variable or a global one, gets the new value in the running procedure's private variable;
// returns the result line ("变量未找到", "表达式错", or the expression evaluated again).
std::string ModifyForDialog(TMacro& macro, const std::string& expression, const std::string& newValue);

// -- Run control ------------------------------------------------------------------------------

struct TRunButtons {
  bool Run = true, Pause = false, Stop = false, TraceInto = true, TraceOver = true, RunToCursor = true;
};
// Idle or paused: run, trace and run to caret; a run not paused: pause; any run: stop.
TRunButtons RunButtonStates(const TMacro* macro);
// While a line runs: run, trace and run to caret off; pause and stop on.
TRunButtons RunningButtonStates();

// The breakpoints of one editor: its file key and the lines of its breakpoint marks.
struct TEditorBreaks {
  std::string FileKey;
  std::vector<int32_t> Lines;
};
// Replaces the interpreter's breakpoints by the editors' ones.
void ApplyBreaks(TMacro& macro, std::span<const TEditorBreaks> editors);

// The upper-cased file name without folder and extension.
std::string MacroFileKey(std::string_view path);
// The name without folder and extension, case kept.
std::string MacroBareName(std::string_view path);
// The path with its extension replaced (or added).
std::string ReplaceExtension(std::string_view path, std::string_view ext);
// The upper-cased extension with its dot; empty when there is none.
std::string UpperExtension(std::string_view path);

// -- Source files -----------------------------------------------------------------------------

// The lines of a source file (code page 936, or UTF-8/UTF-16 with a byte-order mark). Raises
// EFOpenError when it cannot be read.
std::vector<std::string> ReadSourceLines(const std::string& fileName);
// Writes the lines as code page 936 text with CR LF, aside then renamed. Raises EFOpenError or EWriteError
// when the file cannot be written.
void WriteSourceLines(const std::string& fileName, const std::vector<std::string>& lines);
// Writes UTF-8 text as code page 936 bytes, the same way.
void WriteAnsiText(const std::string& fileName, std::string_view text);
