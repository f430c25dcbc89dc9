#include "macro/lang/MacroFile.h"

#include <algorithm>
#include <filesystem>

#include "platform/text/AsciiCase.h"
#include "platform/files/FileLookup.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "base/core/text/TextHelpers.h"
#include "macro/lang/MacroFile_p.h"

namespace {

// The lowest byte counts a compiled line and a function entry can take in the stored form.
constexpr int64_t kMinLineBytes = 4 * 3 + 2 + 2;
constexpr int64_t kMinEntryBytes = 2 + 4;

int32_t ReadCount(TStream& s, int64_t minItemBytes) {
  int32_t n = 0;
  StreamReadInt(s, n);
  if (n < 0 || n > s.Remaining() / minItemBytes) throw EReadError("宏文件类型错误");
  return n;
}

}  // namespace

// -- TStackN ---------------------------------------------------------------------------------

void TStackN::Initial() {
  FStack.clear();
  FCount = 0;
  FStatus = stsNormal;
}

// Entries above the count keep their text buffers for the next pushes, so that a call stack
// that goes up and down does not allocate.
bool TStackN::Push(int32_t value, std::string_view text) {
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
  auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
                             [](const auto& item, std::string_view n) {
                               return platform::CompareTextAscii(item.first, n) < 0;
                             });
  if (it != FItems.end() && platform::CompareTextAscii(it->first, name) == 0) return false;
  FItems.insert(it, {std::string(name), value});
  return true;
}

const std::pair<std::string, int32_t>* TNameList::Find(std::string_view name) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
                             [](const auto& item, std::string_view n) {
                               return platform::CompareTextAscii(item.first, n) < 0;
                             });
  return it != FItems.end() && platform::CompareTextAscii(it->first, name) == 0 ? &*it : nullptr;
}

// -- Stored form ------------------------------------------------------------------------------

void TMacroFile::SaveToStream(TStream& stream) const {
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
    FFileName = BareName(fileName);
    return true;
  } catch (...) {
    return false;
  }
}

// -- Combining --------------------------------------------------------------------------------

void TMacroFile::AssignFrom(const TMacroFile& other) {
  if (this == &other) return;
  FFileName = other.FFileName;
  FFuncEnter = other.FFuncEnter;
  FMacro = other.FMacro;
}

void TMacroFile::Append(const TMacroFile& other) {
  const int32_t n = static_cast<int32_t>(FMacro.size());
  // Copies first: `other` may be this macro.
  std::vector<TMacroLine> lines = other.FMacro;
  const std::vector<std::pair<std::string, int32_t>> entries = other.FFuncEnter.Items();
  for (const auto& [name, line] : entries) FFuncEnter.Add(name, line + n);
  for (TMacroLine& line : lines) {
    bool jump = line.cmd == cmdIf || line.cmd == cmdJump || line.cmd == cmdWhile ||
                line.cmd == cmdLoop || line.cmd == cmdBreak;
    // A BREAK outside every loop keeps its 0 (it must not turn into a jump into this macro).
    if (jump && line.Int1 > 0) line.Int1 += n;
  }
  FMacro.insert(FMacro.end(), std::make_move_iterator(lines.begin()),
                std::make_move_iterator(lines.end()));
}

int32_t TMacroFile::GetFuncEnter(std::string_view name) const {
  const auto* entry = FFuncEnter.Find(name);
  return entry ? entry->second : 0;
}

void TMacroFile::SetLibdir(std::string_view dir) {
  FLibdir = dir;
  if (!FLibdir.empty() && FLibdir.back() != '\\' && FLibdir.back() != '/') FLibdir += '/';
}
