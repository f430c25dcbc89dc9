// Inside the macro folder only: what the interpreter keeps beside each loaded file, and the
// name helpers its two source files share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "macro/lang/Macro.h"

// The runnable form of a compiled line: its expression read into steps, its argument or name
// list split, each with slots for the names it uses. Built when the line first runs (a compiled
// line never changes while its file is loaded), so running it again reads no text; a library
// of many procedures loaded for a few of them costs no reading of the others.
struct TMacro::TLineCache {
  // The commands by what the run loop does for them, numbered without gaps so that it picks
  // the way with one look-up; kUncompiled until the line first runs.
  enum TKind : uint8_t {
    kUncompiled, kUnknown, kAssign, kTest, kJump, kCall, kPrint, kDim, kReturn, kDeclare, kParam, kUses, kPause,
    kWith, kArrayIndex, kArrayAssign,
    // Kinds that run the next line with them (TMacro::FuseLine): a jump to a test of its own
    // file, an assignment followed by a jump.
    kJumpTest, kAssignJump
  };
  static TKind KindOf(int32_t cmd) noexcept;

  // Reads the texts the line's command runs.
  void Compile(const TMacroLine& line);
  // The line's expression (a line has one at most), prepared the first time. Compile prepares
  // those of assignments, tests and RETURN, which the run loop then reads from Tokens directly.
  const TExprTokens& Expr(const std::string& text) {
    if (!ExprReady) PrepareExpr(text);
    return Tokens;
  }
  void PrepareExpr(const std::string& text);

  TKind Kind = kUncompiled;
  bool ExprReady = false;
  TExprTokens Tokens;
  bool Ready = false;              // the argument or name list is split
  int32_t Error = 0;               // the split's error (2 or 3), 0 when it split
  std::vector<TExprTokens> Args;   // the arguments
  size_t ArgCount = 0;             // their number
  std::vector<std::string> Names;  // the names a GLOBE or PRIVATE line declares
  std::vector<TNameSlot> NameSlots;  // where those names were found
  int32_t Entry = 0;               // a call's entry in the line's own file, once found there
  const TProcName* Callee = nullptr;  // the procedure a call enters, once known
  TNameSlot Target;                // the variable or array the line sets
  const TMacroLine* Line = nullptr;  // the compiled line itself
  TLineCache* Fused = nullptr;       // kJumpTest: the test's line
};

// One loaded compiled macro with a cache entry per line.
struct TMacro::TLoadedFile {
  explicit TLoadedFile(std::unique_ptr<TMacroFile> file)
      : File(std::move(file)), Cache(File->Macro().size()), Lines(File->Macro().data()),
        Count(static_cast<int32_t>(File->Macro().size())) {
    for (size_t i = 0; i < Cache.size(); ++i) Cache[i].Line = Lines + i;
  }
  std::unique_ptr<TMacroFile> File;
  std::vector<TLineCache> Cache;
  const TMacroLine* Lines;  // File's lines, which do not change while it is loaded
  int32_t Count;
};

inline TMacro::TLoadedFile* TMacro::LoadedFile(int32_t number) const noexcept {
  if (number < 1 || number > MacroFileCount()) return nullptr;
  return FMacroList[static_cast<size_t>(number) - 1].get();
}

namespace macro_detail {

// Positions: the line position in the low 16 bits, the file number in the high 16 bits.
constexpr int32_t kFileShift = 16;
constexpr int32_t kPositionMask = 0xFFFF;

inline int32_t FileOf(int32_t position) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(position) >> kFileShift);
}
inline int32_t PositionOf(int32_t position) noexcept { return position & kPositionMask; }
inline int32_t MakePosition(int32_t file, int32_t pos) noexcept {
  return static_cast<int32_t>((static_cast<uint32_t>(file) << kFileShift) |
                              static_cast<uint32_t>(pos & kPositionMask));
}

}  // namespace macro_detail
