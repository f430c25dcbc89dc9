// One compiled macro of the MiniMacro language: source lines become a table of compiled lines
// (statement structure checked, jumps resolved, expressions kept as normalized text) with the
// entry lines of the macro's functions (the compiler: MacroCompiler.cpp). The table is read and
// written as a ".MAC" / ".BTN" file (MacroFile.cpp). Also TStackN, the stack of named entries
// used for blocks and calls. The error numbers and texts: MacroErrors.h.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "macro/lang/MacroErrors.h"
#include "macro/lang/Parser.h"

class TStream;

// Command codes of compiled lines.
enum TMacroCmd : int32_t {
  cmdAssign = 1,         // Str1 := Str2 (also the start and step of FOR)
  cmdIf = 2,             // test of IF / ELSEIF: Str1 condition, Int1 line when false
  cmdJump = 4,           // ELSE, ELSEIF: Int1 target
  cmdCall = 6,           // Str1 function, Str2 argument text with its brackets or empty
  cmdWhile = 7,          // test of WHILE / FOR: Str1 condition, Int1 line after the loop
  cmdLoop = 8,           // ENDDO, NEXT: Int1 the loop's test line
  cmdPrint = 12,         // Str1 argument text without brackets
  cmdDim = 13,           // Str1 array, Str2 "G" for a global array, Int1 element count
  cmdReturn = 16,        // Str1 result expression or empty
  cmdBreak = 17,         // Int1 the line after the enclosing loop; 0 outside every loop
  cmdGlobe = 19,         // Str1 the names
  cmdPrivate = 20,       // Str1 the names
  cmdParam = 21,         // Str1 function "_" parameter, Int1 position from 1
  cmdUses = 22,          // Str1 library name
  cmdPause = 23,
  cmdWith = 25,          // Str1 object reference expression
  cmdEndWith = 26,
  cmdArrayAssign = 1001, // Str1 array, Str2 value expression, Int1 number of indexes
  cmdArrayIndex = 1002,  // Str1 index expression, Int1 the index's position
};

// One compiled line.
struct TMacroLine {
  int32_t cmd = 0;      // TMacroCmd
  int32_t LineNum = 0;  // source line number from 1, held to 16 bits
  int32_t Int1 = 0;
  std::string Str1;
  std::string Str2;
  bool operator==(const TMacroLine&) const = default;
};

// The most lines a compiled macro holds: the interpreter addresses a line by a 16-bit position.
constexpr int32_t kMaxMacroLines = 0xFFFF;

// The header text of compiled macro files.
inline constexpr std::string_view kMacroFileHeader = "Velmoran Macro V1.0";

enum TSatckStatus { stsNormal, stsOverFlow };

// A stack of (text, integer) entries without a size limit.
class TStackN {
public:
  // Empties the stack; status stsNormal.
  void Initial();
  // Adds an entry on top; status stsNormal; always true.
  bool Push(int32_t value, std::string_view text);
  // Copies the top entry; false and status stsOverFlow when the stack is empty.
  bool Check(int32_t& value, std::string& text);
  // Check, then removes the top entry when there was one.
  bool Pop(int32_t& value, std::string& text);
  bool OverFlow() const noexcept { return FStatus != stsNormal; }
  TSatckStatus Status() const noexcept { return FStatus; }
  size_t Count() const noexcept { return FCount; }

private:
  std::vector<std::pair<std::string, int32_t>> FStack;
  size_t FCount = 0;  // entries in use, from the bottom of FStack
  TSatckStatus FStatus = stsNormal;
};

// A list of upper-case names with an integer each, sorted ignoring ASCII case; adding a name
// that is already there changes nothing.
class TNameList {
public:
  // Adds the name unless present; returns false when it was present.
  bool Add(std::string_view name, int32_t value);
  // The entry of a name (ignoring case), or nullptr.
  const std::pair<std::string, int32_t>* Find(std::string_view name) const;
  void Clear() noexcept { FItems.clear(); }
  const std::vector<std::pair<std::string, int32_t>>& Items() const noexcept { return FItems; }
  size_t Count() const noexcept { return FItems.size(); }

private:
  std::vector<std::pair<std::string, int32_t>> FItems;
};

class TMacroFile {
public:
  TMacroFile() = default;

  // Compiles the source lines (UTF-8) into this object, replacing its table and entries.
  // Returns the error number (0 on success) and sets ErrorNum and, for a failing line,
  // ErrorLineNum. A source whose table would pass kMaxMacroLines fails with error 2 at the line
  // that passes it. Never raises.
  int32_t AnsysMacro(const std::vector<std::string>& lines);
  // No list given: empties the table and entries and returns 0.
  int32_t AnsysMacro(std::nullptr_t);
  // Sets FileName to the file's name without folder and extension, reads the file as code
  // page 936 text and compiles it. Raises EFOpenError / EReadError when it cannot be read.
  int32_t LoadFromSourceFile(const std::string& fileName);

  // The compiled form (header, name, entries in name order, lines). Raise the stream's errors.
  void SaveToStream(TStream& stream) const;
  // Reads the compiled form, replacing name, entries and lines. Raises EReadError
  // "宏文件类型错误" when the header is wrong or the form holds more than kMaxMacroLines lines,
  // and the stream's errors (or EReadError) on a truncated or damaged form; this object is then
  // unchanged.
  void LoadFromStream(TStream& stream);
  // Writes the compiled form to the file (aside, then renamed over it); failures are swallowed
  // and reported only by the result.
  bool SaveToFile(const std::string& fileName) const noexcept;
  // Reads the file when it exists and sets FileName from its name; failures are swallowed and
  // leave this object unchanged. Returns true when it loaded.
  bool LoadFromFile(const std::string& fileName) noexcept;

  // Copies the name, the entries and the lines of `other`.
  void AssignFrom(const TMacroFile& other);
  // Adds the entries and lines of `other` after this macro's lines, moving its entry lines
  // and jump targets by this macro's line count, so the result runs as one macro.
  void Append(const TMacroFile& other);
  // The entry line of a function (name ignoring case); 0 when there is none.
  int32_t GetFuncEnter(std::string_view name) const;

  int32_t ErrorLineNum() const noexcept { return FErrLineNum; }
  int32_t ErrorNum() const noexcept { return FErrorNum; }
  // The line table; line positions used as targets count from 1.
  const std::vector<TMacroLine>& Macro() const noexcept { return FMacro; }
  // The function entries: upper-case name and entry line, sorted by name.
  const TNameList& FuncEnter() const noexcept { return FFuncEnter; }
  const std::string& FileName() const noexcept { return FFileName; }
  void SetFileName(std::string_view name) { FFileName = name; }
  const std::string& Libdir() const noexcept { return FLibdir; }
  // Stores the library folder with a trailing separator ("/" added when it ends in neither
  // "/" nor "\"); the empty text stays empty.
  void SetLibdir(std::string_view dir);

private:
  struct TExprText;

  // A library read for USES: its error number and function names.
  struct TUsedLibrary {
    int32_t error = 0;
    std::vector<std::string> names;
  };

  int32_t CompileLines(const std::vector<std::string>& lines);
  int32_t CompileLine(int32_t lineNum);
  int32_t CompileKeyword(int32_t lineNum);
  int32_t CompileAssign(int32_t lineNum, std::string name);
  int32_t CompileArrayAssign(int32_t lineNum, std::string name);
  int32_t CompileElse(int32_t lineNum, bool elseIf);
  int32_t CompileEndIf();
  int32_t CompileFor(int32_t lineNum);
  int32_t CompileEndLoop(int32_t lineNum, bool isNext);
  int32_t CompileDim(int32_t lineNum);
  int32_t CompileFunction(int32_t lineNum);
  int32_t CompileUses(int32_t lineNum);
  int32_t UseLibrary(const std::string& name);
  TExprText ReadExpr();
  int32_t CheckEnd();
  int32_t OpenBlockError() const;
  int32_t Emit(int32_t cmd, int32_t lineNum, std::string str1 = {}, std::string str2 = {},
               int32_t int1 = 0);
  int32_t NextLine() const noexcept { return static_cast<int32_t>(FMacro.size()) + 1; }
  void BindBreaks(int32_t test);
  void ClearTable();

  TStackN FIPStack;                 // open blocks while compiling
  std::vector<TMacroLine> FMacro;   // the line table
  TNameList FFuncEnter;             // function name with its entry line
  std::string FLibdir;
  std::string FFileName;
  TNameList FFuncName;              // user functions known while compiling
  int32_t FErrLineNum = 0;
  int32_t FErrorNum = 0;
  std::vector<int32_t> FPendingBreaks;  // BREAK lines not bound to a loop yet
  int FUsesDepth = 0;               // nesting of libraries compiled through USES
  // The libraries read during the compilation in progress, by path; null between compilations.
  std::map<std::string, TUsedLibrary>* FUsedLibraries = nullptr;
  TParser FWordPharser;
};
