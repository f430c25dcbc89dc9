// What the spreadsheet writers share about the spreadsheet server: creating its ExcelFile
// object late-bound by class identifier (the registered library, Tabulex by default), turning
// failing calls into exceptions, saving the workbook aside and renaming it, and the one
// sanitiser of sheet names.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Com.h"
#include "sheetserver/ExcelFileIntf.h"

// Failure texts of the spreadsheet writers.
inline constexpr const char* kNoTabulexClass = "没有注册类别Tabulex";
inline constexpr const char* kNoExcelClass = "没有注册类别\"ClassID\"";
inline constexpr const char* kExcelCallFailed = "电子表格组件调用失败";
// "保存文件: " + file name + " 失败", followed by the system's reason when `systemError` is not 0.
std::string ExcelSaveFailed(std::string_view fileName, int systemError = 0);

// The longest sheet name the spreadsheet accepts.
inline constexpr size_t kMaxSheetNameChars = 31;

namespace excel_server {

// Run before each ExcelFile object is created: the program binds the registration of the
// spreadsheet server it ships (RegisterShippedServer); tools and tests bind nothing. Whoever
// starts a print hands it down in the print environment (TPrintEnv::ExcelServerSetup).
struct BExcelServerSetup {
  using Type = std::function<void()>;
  static constexpr std::string_view Name = "ExcelServerSetup";
  static Type Default() { return {}; }
};

// Who hears that the spreadsheet server was registered for the run only (RegisterServerForRun):
// the registration file that could not be written and why. The program and its tools tell the
// user as of a settings store that cannot be written (ReportUnwritableStore).
using TRegisteredForRun = std::function<void(const std::string& file, const std::string& reason)>;

// Registers `library` (the spreadsheet server that ships with the program) for the user by its
// DllRegisterServer when no registration of the ExcelFile class exists or the registered
// library file is missing, and logs that it did; a registration naming another existing library
// is left alone. Where the user's registration file cannot be written, the library is
// registered for the run (RegisterServerForRun, `told`). True when a usable registration exists
// afterwards.
bool RegisterShippedServer(const std::string& library, const TRegisteredForRun& told = {});

// Registers the spreadsheet server `library` for the rest of the run, in place of the user's
// registration file, which could not be written for the system's reason `systemError` (a
// settings folder that is read-only or full): the log says so and `told` hears the file and the
// reason. Workbooks are made all the same.
void RegisterServerForRun(const std::string& library, int systemError, const TRegisteredForRun& told);

// A new ExcelFile object of the registered class, as IExcelFile. Raises Exception `failure`
// when the class is not registered, its library cannot be loaded or the object lacks the
// interface (the cause goes to the log). `setup` (the server's set-up, BExcelServerSetup) runs
// first when given.
ComPtr<IExcelFile> CreateExcelFile(const char* failure, const std::function<void()>& setup = {});

// Raises Exception with the server's error description (or kExcelCallFailed) when `hr` fails.
void Check(HRESULT hr);

// Writes the workbook to `fileName`: into a file beside it (platform::AsideFileName, same
// extension, so the server picks the same format), renamed over the target when complete;
// first removes what saves killed half-way left in the folder (platform::RemoveStaleAsideFiles).
// Raises ExcelSaveFailed(fileName) with the system's reason, and leaves no partial file, when
// it cannot be written.
void Save(IExcelFile& xls, const std::string& fileName);

// How CleanSheetName treats blanks, long names and names already used. The defaults are the
// plain rules; batch output asks for the others.
struct TSheetNameRules {
  bool RemoveBlanks = false;   // also drop the blank (every character at or below 32 goes)
  int32_t RightLen = -1;       // >= 0: a name longer than a sheet name may be keeps its first
                               // 30 - RightLen characters, "~" and its last RightLen characters
  bool CounterSuffix = false;  // a used name gets 1, 2, ... appended instead of " (2)", " (3)"
};

// `name` as a sheet name: the characters : \ / ? * [ ] and control characters removed, at most
// kMaxSheetNameChars characters, "Sheet" when nothing is left. With `used`, a name equal to
// one of them ignoring case gets " (2)", " (3)", ... (shortened to fit).
std::string CleanSheetName(std::string_view name, const std::vector<std::string>& used = {});
// The same under `rules`; the answer is never one of `used` (ignoring case) and never longer
// than kMaxSheetNameChars characters.
std::string CleanSheetName(std::string_view name, const std::vector<std::string>& used, const TSheetNameRules& rules);
// The same with the names in use told by `taken` (true for a name in use, ignoring case).
std::string CleanSheetName(std::string_view name, const std::function<bool(std::string_view)>& taken,
                           const TSheetNameRules& rules);

}  // namespace excel_server
