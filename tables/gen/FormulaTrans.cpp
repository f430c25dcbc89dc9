#include "tables/gen/FormulaTrans.h"

#include <filesystem>

#include "base/core/settings/SysDir.h"
#include "macro/lang/Parser.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"

// -- TColFormulaRec -----------------------------------------------------------------------------

void TColFormulaRec::LoadFromStream(TStream& stream) {
  TFieldRecord::LoadFromStream(stream);
  Attribs.clear();
}

void TColFormulaRec::Clear() {
  TFieldRecord::Clear();
  Col = -1;
}

// -- TColFormulaTransb --------------------------------------------------------------------------

TColFormulaTransb::TColFormulaTransb() { SetNewRecordClass<TColFormulaRec>(); }

TColFormulaRec* TColFormulaTransb::GetColFormulaRec(int32_t col) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* rec = ItemAs<TColFormulaRec>(i); rec && rec->Col == col) return rec;
  return nullptr;
}

std::string TColFormulaTransb::GetColFormulaDis(int32_t col) const {
  const TColFormulaRec* rec = GetColFormulaRec(col);
  if (!rec) return {};
  return rec->FormulaErr < 0 ? std::string(kFormulaFaultMark) : rec->FmlaDis;
}

TColFormulaRec* TColFormulaTransb::FindOrAdd(int32_t col) {
  if (TColFormulaRec* rec = GetColFormulaRec(col)) return rec;
  auto fresh = std::make_unique<TColFormulaRec>();
  fresh->Col = col;
  return ItemAs<TColFormulaRec>(AddItem(std::move(fresh)));
}

TColFormulaRec* TColFormulaTransb::UpdateRec(int32_t col, std::string_view text) {
  TColFormulaRec* rec = FindOrAdd(col);
  rec->FmlaDis = text;
  rec->FormulaErr = 0;
  return rec;
}

TColFormulaRec* TColFormulaTransb::UpdateRecJssErr(int32_t col, int32_t code) {
  TColFormulaRec* rec = FindOrAdd(col);
  if (!rec->FmlaDis.empty()) rec->FormulaErr = code;
  return rec;
}

std::string TColFormulaTransb::GetColFormulaVar(int32_t col) const {
  const TColFormulaRec* rec = GetColFormulaRec(col);
  return rec ? rec->FmlaDis : std::string();
}

int32_t TColFormulaTransb::GetColFormualErr(int32_t col) const {
  const TColFormulaRec* rec = GetColFormulaRec(col);
  return rec ? rec->FormulaErr : 0;
}

bool TColFormulaTransb::CopyFormulaToNewCol(int32_t from, int32_t to) {
  const TColFormulaRec* rec = GetColFormulaRec(from);
  if (!rec) return false;
  const std::string text = rec->FmlaDis;
  UpdateRec(to, text);
  return true;
}

// -- Translation tables -------------------------------------------------------------------------

void TFormulaTrasbRec::LoadFromStream(TStream& stream) {
  TFieldRecord::LoadFromStream(stream);
  Attribs.clear();
}

TFormulaTrasbFlRec::TFormulaTrasbFlRec() { SetNewRecordClass<TFormulaTrasbRec>(); }

// The tokenizer hands names over upper-cased, so names are compared ignoring letter case.
TFormulaTrasbRec* TFormulaTrasbFlRec::GetFormulaTrasbRec(std::string_view name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* rec = ItemAs<TFormulaTrasbRec>(i); rec && platform::SameTextAscii(rec->FmlaVar, name)) return rec;
  return nullptr;
}

TFormulaTrasb::TFormulaTrasb() { SetNewRecordClass<TFormulaTrasbFlRec>(); }

std::unique_ptr<TFormulaTrasb> TFormulaTrasb::CreateByFile(const std::string& fileName) {
  auto table = std::make_unique<TFormulaTrasb>();
  auto existing = [](const std::string& name) {
    std::error_code ec;
    std::string found = platform::ResolvePathNoCase(name).string();
    return std::filesystem::is_regular_file(found, ec) ? found : std::string();
  };
  std::string found = existing(fileName);
  table->FDefaultFile = fileName;
  if (found.empty()) {
    table->FDefaultFile = SysDir().System() + fileName;
    found = existing(table->FDefaultFile);
  }
  if (!found.empty()) table->LoadFromXMLFile(found);
  return table;
}

TFormulaTrasbRec* TFormulaTrasb::GetFormulaTrasbRec(std::string_view name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* group = ItemAs<TFormulaTrasbFlRec>(i))
      if (TFormulaTrasbRec* rec = group->GetFormulaTrasbRec(name)) return rec;
  return nullptr;
}

std::string TFormulaTrasb::GetFormulaBy(std::string_view name) const {
  const TFormulaTrasbRec* rec = GetFormulaTrasbRec(name);
  return rec ? rec->Formula : std::string(name);
}

std::string TranslateFormula(std::string_view text, const TFormulaTrasb& table) {
  TParser parser;
  parser.SetBuf(text);
  std::string result;
  result.reserve(text.size());
  for (TWordType type = parser.GetWord(); type != wtNone; type = parser.GetWord()) {
    if (type == wtVarName)
      result += table.GetFormulaBy(parser.AsString());
    else if (type == wtString)
      result += parser.AsStringEx();
    else
      result += parser.AsString();
  }
  return result;
}

// -- The program's tables -----------------------------------------------------------------------

namespace {

struct TSysTables {
  std::unique_ptr<TFormulaTrasb> Table;
  std::unique_ptr<TFormulaTrasb> Zhdjb;
};

TSysTables& SysTables() {
  static TSysTables tables;
  return tables;
}

// A table file that does not read leaves the table empty: formulas then pass unchanged.
std::unique_ptr<TFormulaTrasb> ReadSysTable(const std::string& folder, std::string_view file) {
  try {
    return TFormulaTrasb::CreateByFile(folder + std::string(file));
  } catch (const std::exception&) {
    auto empty = std::make_unique<TFormulaTrasb>();
    empty->FDefaultFile = folder + std::string(file);
    return empty;
  }
}

void EnsureSysTables() {
  if (!SysTables().Table) LoadSysFmlaTransbTables(SysDir().System());
}

}  // namespace

void LoadSysFmlaTransbTables(const std::string& folder) {
  SysTables().Table = ReadSysTable(folder, kSysFmlaTransbTableFile);
  SysTables().Zhdjb = ReadSysTable(folder, kSysFmlaTransbZhdjbFile);
}

void FreeSysFmlaTransbTables() {
  SysTables().Table.reset();
  SysTables().Zhdjb.reset();
}

const TFormulaTrasb& SysFmlaTransbTable() {
  EnsureSysTables();
  return *SysTables().Table;
}

const TFormulaTrasb& SysFmlaTransbZhdjb() {
  EnsureSysTables();
  return *SysTables().Zhdjb;
}
