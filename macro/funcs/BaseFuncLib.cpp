// The base function library: messages and input boxes, versions, text helpers, dates and times,
// arrays and variables, ODBC data sources; and the interpreter's resolver over all its groups.
#include "macro/funcs/BaseFuncLib.h"

#include <cmath>

#include "base/core/files/FileHelpers.h"
#include "base/core/files/OdbcSetup.h"
#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/DateTime.h"

using namespace macro_lib;

namespace {

// The largest array SETARRAYSIZE makes (as DIM).
constexpr int32_t kMaxFuncArraySize = 1 << 20;

// -- Messages and input ---------------------------------------------------------------------------

// MESSAGE(message [, buttons [, title [, help count]]]): the answer of the message path; with no
// argument or more than four, the empty text without a message.
void Message(TMacro& m, TVarList& a, Variant& r) {
  if (a.empty() || a.size() > 4) {
    r = Variant("");
    return;
  }
  std::string buttons = a.size() > 1 ? ArgText(a, 1) : "O";
  std::string title = a.size() > 2 ? ArgText(a, 2) : "";
  int32_t help = a.size() > 3 ? ArgInt(a, 3) : 0;
  r = Variant(m.MacroMessage(ArgText(a, 0), buttons, title, help));
}

// INPUTBOX(prompt) / (caption, prompt) / (caption, prompt, default): the text entered, or the
// default when the user cancels.
void InputBox(TMacro&, TVarList& a, Variant& r) {
  std::string caption = ArgText(a, 0);
  std::string prompt = a.size() > 1 ? ArgText(a, 1) : caption;
  std::string def = a.size() > 2 ? ArgText(a, 2) : "";
  std::string value = def;
  if (!InputBoxService()->InputQuery(caption, prompt, value)) value = def;
  r = Variant(std::move(value));
}

// -- Versions -------------------------------------------------------------------------------------

void MacroVersion(TMacro& m, TVarList&, Variant& r) {
  std::string version;
  m.GetMacroVersion(version);
  r = Variant(std::move(version));
}

void Version(TMacro& m, TVarList&, Variant& r) { r = Variant(m.AppVersion()); }

void BuildVersion(TMacro&, TVarList& a, Variant& r) {
  r = Variant(GetFileVersionStr(a.empty() ? std::string() : LocalPath(ArgText(a, 0))));
}

void CompareBuild(TMacro&, TVarList& a, Variant& r) {
  r = Variant(static_cast<int32_t>(CompareFileVersion({}, ArgText(a, 0))));
}

void CompareBuildEx(TMacro&, TVarList& a, Variant& r) {
  r = Variant(static_cast<int32_t>(CompareVersionStr(ArgText(a, 0), ArgText(a, 1))));
}

// -- Texts ----------------------------------------------------------------------------------------

void CodeStr(TMacro&, TVarList& a, Variant& r) { r = Variant(EscapeQuotes(ArgText(a, 0))); }

void DecodeStr(TMacro&, TVarList& a, Variant& r) { r = Variant(UnescapeQuotes(ArgText(a, 0))); }

std::string_view Separator(const TVarList& a, std::string& holder) {
  if (a.size() < 2) return "=";
  holder = ArgText(a, 1);
  return holder;
}

// STRVALUE(text [, separator]): what follows the first separator; empty without one.
void StrValue(TMacro&, TVarList& a, Variant& r) {
  std::string text = ArgText(a, 0), holder;
  std::string_view sep = Separator(a, holder);
  size_t at = sep.empty() ? std::string::npos : text.find(sep);
  r = Variant(at == std::string::npos ? std::string() : text.substr(at + sep.size()));
}

// STRNAME(text [, separator]): what stands before the first separator; the whole text without.
void StrName(TMacro&, TVarList& a, Variant& r) {
  std::string text = ArgText(a, 0), holder;
  std::string_view sep = Separator(a, holder);
  size_t at = sep.empty() ? std::string::npos : text.find(sep);
  r = Variant(at == std::string::npos ? text : text.substr(0, at));
}

// RGB(red, green, blue), each component taken modulo 256.
void Rgb(TMacro&, TVarList& a, Variant& r) {
  int32_t red = ArgInt(a, 0) & 0xFF, green = ArgInt(a, 1) & 0xFF, blue = ArgInt(a, 2) & 0xFF;
  r = Variant(red | (green << 8) | (blue << 16));
}

void Belong(TMacro&, TVarList& a, Variant& r) { r = Variant(MatchCodeList(ArgText(a, 1), ArgText(a, 0))); }

void CreateGuid(TMacro&, TVarList&, Variant& r) { r = Variant(NewGuidStr(true)); }

// -- Dates and times ------------------------------------------------------------------------------

double DatePart(TDateTime value) { return std::floor(value); }
double TimePart(TDateTime value) { return value - std::floor(value); }
// 1 for Sunday to 7 for Saturday (day 0, 1899-12-30, was a Saturday).
int32_t DayOfWeekOf(TDateTime value) {
  int64_t day = static_cast<int64_t>(std::floor(value));
  return static_cast<int32_t>(((day + 6) % 7 + 7) % 7) + 1;
}

void SNow(TMacro&, TVarList&, Variant& r) { r = Variant(platform::DateTimeToStr(platform::Now())); }
void SDate(TMacro&, TVarList&, Variant& r) { r = Variant(platform::DateToStr(platform::Today())); }
void STime(TMacro&, TVarList&, Variant& r) { r = Variant(platform::TimeToStr(platform::Now())); }
void Year(TMacro&, TVarList&, Variant& r) { r = Variant(platform::DecodeDateTime(platform::Today()).year); }
void Month(TMacro&, TVarList&, Variant& r) { r = Variant(platform::DecodeDateTime(platform::Today()).month); }
void Day(TMacro&, TVarList&, Variant& r) { r = Variant(platform::DecodeDateTime(platform::Today()).day); }
void Week(TMacro&, TVarList&, Variant& r) { r = Variant(DayOfWeekOf(platform::Today())); }
void Now(TMacro&, TVarList&, Variant& r) { r = Variant::FromDate(platform::Now()); }
void Date(TMacro&, TVarList&, Variant& r) { r = Variant::FromDate(platform::Today()); }
void Time(TMacro&, TVarList&, Variant& r) { r = Variant::FromDate(TimePart(platform::Now())); }
void DateToStr(TMacro&, TVarList& a, Variant& r) { r = Variant(platform::DateToStr(ArgDate(a, 0))); }
void DateTimeToStr(TMacro&, TVarList& a, Variant& r) { r = Variant(platform::DateTimeToStr(ArgDate(a, 0))); }
void TimeToStr(TMacro&, TVarList& a, Variant& r) { r = Variant(platform::TimeToStr(ArgDate(a, 0))); }

void StrToDate(TMacro&, TVarList& a, Variant& r) {
  std::string text = ArgText(a, 0);
  auto value = platform::TryStrToDateTime(text);
  if (!value) throw EConvertError("'" + text + "' is not a valid date");
  r = Variant::FromDate(*value);
}

void YearOf(TMacro&, TVarList& a, Variant& r) { r = Variant(platform::DecodeDateTime(ArgDate(a, 0)).year); }
void MonthOf(TMacro&, TVarList& a, Variant& r) { r = Variant(platform::DecodeDateTime(ArgDate(a, 0)).month); }
void DayOf(TMacro&, TVarList& a, Variant& r) { r = Variant(platform::DecodeDateTime(ArgDate(a, 0)).day); }
void DayOfWeek(TMacro&, TVarList& a, Variant& r) { r = Variant(DayOfWeekOf(DatePart(ArgDate(a, 0)))); }

// -- Arrays and variables -------------------------------------------------------------------------

void ArraySize(TMacro& m, TVarList& a, Variant& r) {
  TVarList* items = m.FindArray(UpperCaseAscii(ArgText(a, 0)));
  r = Variant(items ? static_cast<int32_t>(items->size()) : -1);
}

// SETARRAYSIZE(name, size): new elements empty, surplus ones removed from the end; false for a
// missing array or a size outside 0 to the largest array DIM makes.
void SetArraySize(TMacro& m, TVarList& a, Variant& r) {
  TVarList* items = m.FindArray(UpperCaseAscii(ArgText(a, 0)));
  int32_t size = ArgInt(a, 1);
  bool ok = items && size >= 0 && size <= kMaxFuncArraySize;
  if (ok) items->resize(static_cast<size_t>(size));
  r = Variant(ok);
}

void DeleteVar(TMacro& m, TVarList& a, Variant& r) { r = Variant(TMacroLibAccess::DeleteVariable(m, ArgText(a, 0))); }

// -- ODBC data sources ----------------------------------------------------------------------------

// DBCREATEDSN(request, driver, name, attributes): the ODBC installer's request 1 add, 2 configure,
// 3 remove with "DSN=" name and the attributes.
void DbCreateDsn(TMacro&, TVarList& a, Variant& r) {
  r = Variant(SetupOdbcDSN(nullptr, ArgInt(a, 0), ArgText(a, 1), ArgText(a, 2), ArgText(a, 3)));
}

void DbCreateAccessDsn(TMacro&, TVarList& a, Variant& r) {
  r = Variant(SetupAccessDSN(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2), ArgText(a, 3)));
}

// The table of this file, in the order of matching (the DBXML and file groups come between
// MESSAGE and INPUTBOX, see BaseFuncTable).
using TBaseFuncEntry = TMacroFuncEntry<TMacro>;
const TBaseFuncEntry kMessages[] = {
    {"MESSAGE", 0, kAnyArgs, Message},
};
const TBaseFuncEntry kBaseFuncs[] = {
    {"INPUTBOX", 1, 3, InputBox},
    {"MACROVERSION", 0, 0, MacroVersion},
    {"VERSION", 0, 0, Version},
    {"BUILDVERSION", 0, 1, BuildVersion},
    {"COMPAREBUILD", 1, 1, CompareBuild},
    {"COMPAREBUILDEX", 2, 2, CompareBuildEx},
    {"MAKESTR", 1, 1, DecodeStr},
    {"CODESTR", 1, 1, CodeStr},
    {"DECODESTR", 1, 1, DecodeStr},
    {"RGB", 3, 3, Rgb},
    {"STRVALUE", 1, 2, StrValue},
    {"STRNAME", 1, 2, StrName},
    {"SNOW", 0, 0, SNow},
    {"SDATE", 0, 0, SDate},
    {"STIME", 0, 0, STime},
    {"YEAR", 0, 0, Year},
    {"MONTH", 0, 0, Month},
    {"DAY", 0, 0, Day},
    {"WEEK", 0, 0, Week},
    {"NOW", 0, 0, Now},
    {"DATE", 0, 0, Date},
    {"TIME", 0, 0, Time},
    {"DATETOSTR", 1, 1, DateToStr},
    {"DATETIMETOSTR", 1, 1, DateTimeToStr},
    {"TIMETOSTR", 1, 1, TimeToStr},
    {"STRTODATE", 1, 1, StrToDate},
    {"YEAROF", 1, 1, YearOf},
    {"MONTHOF", 1, 1, MonthOf},
    {"DAYOF", 1, 1, DayOf},
    {"DAYOFWEEK", 1, 1, DayOfWeek},
    {"ARRAYSIZE", 1, 1, ArraySize},
    {"SETARRAYSIZE", 2, 2, SetArraySize},
    {"BELONG", 2, 2, Belong},
    {"DBCREATEDSN", 4, 4, DbCreateDsn},
    {"DBCREATEACCESSDSN", 4, 4, DbCreateAccessDsn},
    {"DELETEVAR", 1, 1, DeleteVar},
    {"CREATEGUID", 0, 0, CreateGuid},
};

}  // namespace

std::span<const TMacroFuncEntry<TMacro>> BaseFuncs() { return kBaseFuncs; }

const TMacroFuncTable<TMacro>& BaseFuncTable() {
  static const TMacroFuncTable<TMacro> table{std::span<const TBaseFuncEntry>(kMessages), DbXmlFuncs(), FileFuncs(), BaseFuncs()};
  return table;
}

void TMacro::GetFuncValue(const std::string& name, TVarList& para, Variant& value) {
  if (BaseFuncTable().Call(*this, name, para, value)) return;
  TExpress::GetFuncValue(name, para, value);
}
