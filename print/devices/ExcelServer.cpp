#include "print/devices/ExcelServer.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/core/services/LogServer.h"
#include "platform/Exception.h"
#include "platform/com/ComCreate.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/files/AtomicFile.h"
#include "platform/objects/Guid.h"
#include "platform/text/CodePage.h"
#include "platform/text/UnicodeCase.h"

std::string ExcelSaveFailed(std::string_view fileName, int systemError) {
  return WithSystemReason("保存文件: " + std::string(fileName) + " 失败", systemError);
}

namespace excel_server {

namespace {

std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

// The longest beginning of a UTF-8 text, in whole characters, of at most `units` UTF-16 units
// (what a sheet name's length counts).
std::string_view HeadUnits(std::string_view text, size_t units) {
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    const size_t width = platform::NextCodePoint(text, next) > 0xFFFF ? 2 : 1;
    if (width > units) break;
    units -= width;
    i = next;
  }
  return text.substr(0, i);
}

// The last characters of a UTF-8 text that make at most `units` UTF-16 units.
std::string_view TailUnits(std::string_view text, size_t units) {
  size_t start = text.size();
  while (start > 0) {
    size_t lead = start - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    const size_t width = platform::Utf16UnitCount(text.substr(lead, start - lead));
    if (width > units) break;
    units -= width;
    start = lead;
  }
  return text.substr(start);
}

}  // namespace

void RegisterServerForRun(const std::string& library, int systemError, const TRegisteredForRun& told) {
  const std::string file = platform::com::UserRegistrationFile();
  const std::string why = systemError ? SystemReason(systemError) : "写入失败";
  platform::com::RegisterClassForProcess({*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID, library});
  TLogUtils::Warn("", "Excel", "注册文件 " + file + " 不能写入（" + why + "），本次运行使用 " + library);
  if (told) told(file, why);
}

bool RegisterShippedServer(const std::string& library, const TRegisteredForRun& told) {
  static const CLSID clsid = *platform::StringToGuid(kExcelFileClsid);
  std::optional<platform::com::TClassRegistration> known = platform::com::FindClassByClsid(clsid);
  std::error_code ec;
  if (known && std::filesystem::is_regular_file(known->Library, ec)) return true;
  if (!std::filesystem::is_regular_file(library, ec)) {
    TLogUtils::Error("", "Excel", "Tabulex 未注册，也未找到随程序安装的 " + library);
    return false;
  }
  errno = 0;
  const HRESULT hr = platform::com::RegisterServerLibrary(library);
  const int error = errno;
  if (hr == CO_E_DLLNOTFOUND || hr == CO_E_ERRORINDLL) {
    TLogUtils::Error("", "Excel", "注册 " + library + " 失败 (" + HexCode(hr) + ")");
    return false;
  }
  // The library loads, its registration file cannot be written: the run registers it itself.
  if (FAILED(hr)) {
    RegisterServerForRun(library, error, told);
    return true;
  }
  TLogUtils::Warn("", "Excel",
                  known ? "Tabulex 的注册所指的 " + known->Library + " 不存在，已改为注册 " + library
                        : "Tabulex 未注册，已为当前用户注册 " + library);
  return true;
}

ComPtr<IExcelFile> CreateExcelFile(const char* failure, const std::function<void()>& setup) {
  static const CLSID clsid = *platform::StringToGuid(kExcelFileClsid);
  if (setup) setup();
  void* out = nullptr;
  HRESULT hr = platform::com::CoCreateInstance(clsid, nullptr, IExcelFile::StaticInterface().IID(), &out);
  if (hr != S_OK || !out) {
    TLogUtils::Error("", "Excel", std::string(failure) + " (" + kExcelFileClsid + ", " + HexCode(hr) + ")");
    throw Exception(failure);
  }
  return ComPtr<IExcelFile>::Attach(static_cast<IExcelFile*>(out));
}

void Check(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  std::string why = platform::com::TakeErrorDescription();
  throw Exception(why.empty() ? std::string(kExcelCallFailed) + " (" + HexCode(hr) + ")" : why);
}

void Save(IExcelFile& xls, const std::string& fileName) {
  namespace fs = std::filesystem;
  platform::RemoveStaleAsideFiles(fs::path(fileName).parent_path().string());
  const std::string aside = platform::AsideFileName(fileName, true);
  std::error_code ec;
  int32_t result = -1;
  int systemError = 0;
  HRESULT hr = xls.put_FileName(aside);
  if (SUCCEEDED(hr)) {
    // A failed save leaves the system's reason in errno, as a failed system call does; a server
    // that does not set it gives none (not what an earlier call left there).
    errno = 0;
    hr = xls.Close(&result);
    if (SUCCEEDED(hr) && result != 0) systemError = errno;
  }
  std::string why = FAILED(hr) ? platform::com::TakeErrorDescription() : std::string();
  if (result == 0) {
    fs::rename(aside, fileName, ec);
    if (!ec) return;
    systemError = ec.value();
    why = SystemReason(ec);
  }
  fs::remove(aside, ec);
  const std::string message = ExcelSaveFailed(fileName, systemError);
  TLogUtils::Error("", "Excel", message + (why.empty() ? "" : ": " + why));
  throw Exception(message);
}

std::string CleanSheetName(std::string_view name, const std::vector<std::string>& used) {
  return CleanSheetName(name, used, TSheetNameRules{});
}

// Characters the spreadsheet refuses go first (bytes that are no UTF-8, and blanks when asked),
// then a long name is shortened: plainly to 31 characters, or with "~" keeping its end so that
// names differing only there stay apart. Lengths count UTF-16 units, as the workbook does. A
// used name (ignoring case in every script, as the workbook compares) then gets a counter; the
// loop checks every candidate, so the answer is never a name already given.
std::string CleanSheetName(std::string_view name, const std::vector<std::string>& used, const TSheetNameRules& rules) {
  return CleanSheetName(
      name,
      [&](std::string_view candidate) {
        for (const std::string& u : used)
          if (platform::SameTextIgnoreCase(u, candidate)) return true;
        return false;
      },
      rules);
}

std::string CleanSheetName(std::string_view name, const std::function<bool(std::string_view)>& taken,
                           const TSheetNameRules& rules) {
  const char32_t lowest = rules.RemoveBlanks ? 0x21 : 0x20;
  std::string clean;
  for (size_t i = 0; i < name.size();) {
    const size_t at = i;
    const char32_t c = platform::NextCodePoint(name, i);
    const bool refused = std::u32string_view(U":\\/?*[]").find(c) != std::u32string_view::npos;
    if (c < lowest || c == 0x7F || c > 0x10FFFF || refused) continue;
    clean.append(name.substr(at, i - at));
  }
  if (clean.empty()) clean = "Sheet";
  const size_t length = platform::Utf16UnitCount(clean);
  if (rules.RightLen >= 0 && length > kMaxSheetNameChars) {
    const size_t right = std::min<size_t>(static_cast<size_t>(rules.RightLen), kMaxSheetNameChars - 2);
    const std::string_view tail = TailUnits(clean, right);
    clean = std::string(HeadUnits(clean, kMaxSheetNameChars - 1 - platform::Utf16UnitCount(tail))) + "~" +
            std::string(tail);
  }
  clean = HeadUnits(clean, kMaxSheetNameChars);
  if (!taken(clean)) return clean;
  for (int n = rules.CounterSuffix ? 1 : 2;; ++n) {
    std::string suffix = rules.CounterSuffix ? std::to_string(n) : " (" + std::to_string(n) + ")";
    std::string candidate = std::string(HeadUnits(clean, kMaxSheetNameChars - suffix.size())) + suffix;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace excel_server
