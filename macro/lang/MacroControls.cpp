// The interpreter's loaded files (main file and libraries), the mapping of its line counter to
// source lines, and the pause, breakpoint, trace and run-to controls of the debugger with the
// checks the run loop makes for them.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/files/FileLookup.h"
#include "macro/lang/Macro.h"
#include "macro/lang/Macro_p.h"
#include "base/core/text/TextHelpers.h"

using namespace macro_detail;

namespace {

// A library file, found ignoring letter case; nullopt when there is none.
std::optional<std::string> FindLibraryFile(const std::string& path) {
  std::filesystem::path found = platform::ResolvePathNoCase(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(found, ec)) return std::nullopt;
  return found.string();
}

// Where a name's file part begins (after the last "\" or "/").
size_t FilePartStart(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The name without the extension of its file part.
std::string_view WithoutExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot >= FilePartStart(name)) name = name.substr(0, dot);
  return name;
}

}  // namespace

// -- Files and positions ---------------------------------------------------------------------------

const TMacroFile* TMacro::MacroFile(int32_t number) const noexcept {
  const TLoadedFile* loaded = LoadedFile(number);
  return loaded ? loaded->File.get() : nullptr;
}

bool TMacro::SetCurMacroFile(const TMacroFile* file) noexcept {
  for (int32_t i = 1; i <= MacroFileCount(); ++i) {
    if (MacroFile(i) == file) {
      SetCurMacroNum(i);
      return true;
    }
  }
  return false;
}

// The compiled line at a position (from 1) of file `number`; nullptr when there is none.
const TMacroLine* TMacro::LineAt(int32_t number, int32_t pos) const noexcept {
  const TMacroFile* file = MacroFile(number);
  if (!file || pos < 1 || pos > static_cast<int32_t>(file->Macro().size())) return nullptr;
  return &file->Macro()[static_cast<size_t>(pos) - 1];
}

// The source position (source line with the file number) of a compiled line; 0 for none.
int32_t TMacro::SourcePosition(int32_t number, int32_t pos) const noexcept {
  const TMacroLine* line = LineAt(number, pos);
  return line ? MakePosition(number, line->LineNum) : 0;
}

// A position with the current file's number when it carries none.
int32_t TMacro::WithFile(int32_t position) const noexcept {
  return FileOf(position) != 0 ? position : MakePosition(FCurMacroNum, position);
}

// The number of the first loaded file of that name (letter case ignored); 0 for none.
int32_t TMacro::FileNumberByName(std::string_view fileName) const {
  for (int32_t i = 1; i <= MacroFileCount(); ++i)
    if (platform::SameTextAscii(MacroFile(i)->FileName(), fileName)) return i;
  return 0;
}

// The position of the first compiled line of a source line in file `number`; 0 for none.
int32_t TMacro::FirstLineOfSource(int32_t number, int32_t sourceLine) const {
  const TMacroFile* file = MacroFile(number);
  if (!file) return 0;
  const auto& lines = file->Macro();
  auto it = std::find_if(lines.begin(), lines.end(), [&](const TMacroLine& l) { return l.LineNum == sourceLine; });
  return it == lines.end() ? 0 : static_cast<int32_t>(it - lines.begin()) + 1;
}

void TMacro::ForgetCurrentLine() noexcept {
  FCurRunPos = 0;
  FCurRunLine = 0;
}

// A file that is unloaded while a run is in progress stays alive until the run ends: the line
// being run may belong to it.
void TMacro::RetireFile(std::unique_ptr<TLoadedFile> file) {
  if (FFlags.runing) FRetired.push_back(std::move(file));
}

void TMacro::ReplaceMainFile(std::unique_ptr<TMacroFile> file) {
  std::unique_ptr<TLoadedFile> old = std::move(FMacroList[0]);
  FMacroList[0] = std::make_unique<TLoadedFile>(std::move(file));
  FilesChanged();
  RetireFile(std::move(old));
}

int32_t TMacro::RunLineNum() const noexcept {
  int32_t number = FileOf(FCurRunLine);
  if (number == 0) number = FCurMacroNum;
  return SourcePosition(number, PositionOf(FCurRunLine));
}

std::string TMacro::RunFileName() const {
  int32_t number = FileOf(FCurRunLine);
  const TMacroFile* file = MacroFile(number == 0 ? FCurMacroNum : number);
  return file ? file->FileName() : std::string();
}

// -- Loading -------------------------------------------------------------------------------------

void TMacro::SetMacros(const std::vector<std::string>& lines) {
  auto file = std::make_unique<TMacroFile>();
  file->SetFileName(MacroFile(1)->FileName());
  file->SetLibdir(FLibdir);
  FErrorNum = file->AnsysMacro(lines);
  FErrLineNum = file->ErrorLineNum();
  ReplaceMainFile(std::move(file));
  SetCurMacroNum(1);
  ForgetCurrentLine();
  if (FErrorNum != meNone) RaiseMacError();
}

void TMacro::SetMacroName(std::string_view name) {
  if (TLoadedFile* file = LoadedFile(FCurMacroNum)) file->File->SetFileName(UpperCaseAscii(name));
}

// Compiled before source, the library folder before the name as given: NAME.MAC, then
// NAME.MAS, then NAME.BTN.
bool TMacro::LoadMacro(std::string_view name) {
  std::string_view base = WithoutExtension(name);
  std::string_view filePart = base.substr(FilePartStart(base));
  if (FileNumberByName(filePart) != 0) return true;
  for (const char* ext : {".MAC", ".MAS", ".BTN"}) {
    std::optional<std::string> path = FindLibraryFile(FLibdir + std::string(filePart) + ext);
    if (!path) path = FindLibraryFile(std::string(base) + ext);
    if (!path) continue;
    auto file = std::make_unique<TMacroFile>();
    file->SetLibdir(FLibdir);
    if (std::string_view(ext) == ".MAS") {  // a source: compile it
      int32_t err = meFileNotFound;
      try {
        err = file->LoadFromSourceFile(*path);
      } catch (const std::exception& e) {
        FErrorMessage = e.what();  // why the source could not be read, for ErrorMessage
      }
      FErrorNum = err;
      if (err != meNone) return false;
    } else if (!file->LoadFromFile(*path)) {
      FErrorNum = meFileNotFound;
      return false;
    }
    FMacroList.push_back(std::make_unique<TLoadedFile>(std::move(file)));
    FilesChanged();
    break;
  }
  return FileNumberByName(filePart) != 0;
}

bool TMacro::LoadMainMacro(std::string_view name) {
  ClearLib();
  LoadedFile(1)->File->SetFileName({});
  if (!LoadMacro(name)) return false;
  std::string_view base = WithoutExtension(name);
  int32_t number = FileNumberByName(base.substr(FilePartStart(base)));
  if (number > 1) {
    std::swap(FMacroList[0], FMacroList[static_cast<size_t>(number) - 1]);
    FilesChanged();
    ClearLib();
  }
  SetCurMacroNum(1);
  return true;
}

void TMacro::ClearLib() {
  while (FMacroList.size() > 1) {
    RetireFile(std::move(FMacroList.back()));
    FMacroList.pop_back();
    FilesChanged();
  }
  SetCurMacroNum(1);
}

void TMacro::AppendMacroFile(const TMacroFile& file) {
  auto copy = std::make_unique<TMacroFile>();
  copy->AssignFrom(file);
  FMacroList.push_back(std::make_unique<TLoadedFile>(std::move(copy)));
  FilesChanged();
}

void TMacro::AssignFrom(const TMacro& other) {
  if (&other == this) return;
  std::vector<std::unique_ptr<TLoadedFile>> old = std::move(FMacroList);
  FMacroList.clear();
  for (const auto& loaded : other.FMacroList) {
    auto copy = std::make_unique<TMacroFile>();
    copy->AssignFrom(*loaded->File);
    FMacroList.push_back(std::make_unique<TLoadedFile>(std::move(copy)));
  }
  FilesChanged();
  for (auto& file : old) RetireFile(std::move(file));
  SetCurMacroNum(1);
}

int32_t TMacro::GetFuncEnter(std::string_view name) const {
  if (const TMacroFile* current = CurMacroFile())
    if (int32_t entry = current->GetFuncEnter(name)) return entry;
  for (int32_t i = 1; i <= MacroFileCount(); ++i)
    if (int32_t entry = MacroFile(i)->GetFuncEnter(name)) return MakePosition(i, entry);
  return 0;
}

int32_t TMacro::GetItems(std::vector<std::string>& list, std::string_view funcName) {
  static constexpr std::string_view kPickItems = "__PickItems";
  list.clear();
  if (FFlags.runing || GetFuncEnter(funcName) <= 0) return 0;
  ClearVarTable();
  AddArray(kPickItems, 0);
  Variant arg(kPickItems);
  Variant result;
  if (!CallFunc(funcName, std::span<const Variant>(&arg, 1), result)) return 0;
  if (const TVarList* items = FindArray(kPickItems))
    for (const Variant& v : *items) list.push_back(v.AsString());
  return static_cast<int32_t>(list.size());
}

// -- Debugging controls --------------------------------------------------------------------------

void TMacro::TraceInto() noexcept {
  if (!FFlags.pause) return;
  FCurSourceLineNum = RunLineNum();
  FTrace = true;
  FFlags.pause = false;
}

void TMacro::TraceOver() noexcept {
  if (!FFlags.pause) return;
  FCurSourceLineNum = RunLineNum();
  FTraceOver = true;
  FFlags.pause = false;
}

bool TMacro::RunTo(std::string_view fileName, int32_t sourceLine) {
  if (!FFlags.pause) return false;
  bool accepted = SetRunTo(fileName, sourceLine);
  if (accepted) Resume();
  return accepted;
}

bool TMacro::SetRunTo(std::string_view fileName, int32_t sourceLine) {
  int32_t number = FileNumberByName(fileName);
  if (number == 0 || sourceLine < 1) return false;
  int32_t pos = FirstLineOfSource(number, sourceLine);
  if (pos == 0) return false;
  FBreakPoint = MakePosition(number, pos);
  return true;
}

bool TMacro::ToggleBreak(std::string_view fileName, int32_t sourceLine) {
  int32_t number = FileNumberByName(fileName);
  int32_t pos = number == 0 ? 0 : FirstLineOfSource(number, sourceLine);
  if (pos == 0) return false;
  auto toggle = [this](int32_t position) {
    auto it = std::find(FBreaks.begin(), FBreaks.end(), position);
    if (it != FBreaks.end()) FBreaks.erase(it);
    else FBreaks.push_back(position);
  };
  toggle(MakePosition(number, pos));
  // An ELSEIF line is the jump ending the branch before it and the test after it.
  const TMacroLine* line = LineAt(number, pos);
  const TMacroLine* next = LineAt(number, pos + 1);
  if (line->cmd == cmdJump && next && next->cmd == cmdIf && next->LineNum == line->LineNum)
    toggle(MakePosition(number, pos + 1));
  return true;
}

bool TMacro::IsBreak(std::string_view fileName, int32_t sourceLine) const {
  int32_t number = FileNumberByName(fileName);
  int32_t pos = number == 0 ? 0 : FirstLineOfSource(number, sourceLine);
  return pos != 0 && IsBreakPosition(MakePosition(number, pos));
}

bool TMacro::IsBreakPosition(int32_t position) const noexcept {
  return std::find(FBreaks.begin(), FBreaks.end(), position) != FBreaks.end();
}

// Before a line runs, a trace-over request over a call becomes a run-to target just after the
// call (and after the assignment of its result); over any other line it is a trace into.
void TMacro::TraceOverCheck(const TMacroLine& line) {
  if (line.cmd == cmdCall) {
    const TMacroLine* after = LineAt(FCurMacroNum, FCurRunLine + 1);
    int32_t skip = after && after->LineNum == line.LineNum ? 2 : 1;
    FBreakPoint = MakePosition(FCurMacroNum, FCurRunLine + skip);
  } else {
    FTrace = true;
  }
  FTraceOver = false;
}

// After a line: breakpoints, the run-to target and tracing may pause before the next line.
void TMacro::AfterLineChecks() {
  int32_t next = WithFile(FCurRunLine);
  if (IsBreakPosition(next)) FFlags.pause = true;
  if (FBreakPoint > 0 && next == FBreakPoint) {
    FFlags.pause = true;
    FBreakPoint = -1;
  }
  if (FTrace) {
    int32_t source = RunLineNum();
    int32_t before = SourcePosition(FileOf(next), PositionOf(next) - 1);
    if (source != FCurSourceLineNum && (source != before || FileOf(source) == FCurMacroNum)) {
      FFlags.pause = true;
      FTrace = false;
    }
  }
}
