#include "biddata/model/DicTableManager.h"

#include <filesystem>
#include <memory>

#include "base/core/settings/SysDir.h"
#include "base/core/streams/MemoryStreams.h"
#include "biddata/model/ConfigListFile.h"
#include "macro/lang/Parser.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"
#include "platform/xml/XmlDom.h"

// -- TDicTableColsDefRec ------------------------------------------------------------------------

TDicTableColsDefRec::TDicTableColsDefRec() { DicList.SetNewRecordClass<TDicDataDefRec>(); }

const TDicDataDefRec* TDicTableColsDefRec::GetRecByVarName(std::string_view code) const {
  for (TDataPacket* item : DicList) {
    const auto* rec = ObjectAs<TDicDataDefRec>(item);
    if (rec && rec->BH == code) return rec;
  }
  return nullptr;
}

std::string TDicTableColsDefRec::GetMcByVarName(std::string_view code) const {
  const TDicDataDefRec* rec = GetRecByVarName(code);
  return rec ? rec->MC : std::string(code);
}

namespace {

bool IsNameToken(TWordType t) { return t == wtVarName || t == wtAryName; }

// Tokens that end a translation or a check.
bool EndsExpression(TWordType t) { return t == wtNone || t == wtUnKnown || t == wtKeyWord || t == wtRem; }

}  // namespace

std::string TDicTableColsDefRec::GetTransExpress(std::string_view value) const {
  if (ColType == 0) return GetMcByVarName(value);
  TParser parser;
  parser.SetBuf(value);
  std::string out;
  for (;;) {
    TWordType t = parser.GetWord();
    if (EndsExpression(t)) break;
    if (IsNameToken(t) || t == wtFloat) {
      const TDicDataDefRec* rec = GetRecByVarName(parser.AsString());
      out += rec && !rec->MC.empty() ? rec->MC : parser.AsString();
    } else if (t == wtString) {
      out += '"';
      out += parser.AsString();
      out += '"';
    } else {
      out += parser.AsString();
    }
  }
  return out;
}

bool TDicTableColsDefRec::CheckVarAllExists(std::string_view value,
                                            const std::vector<std::string>* extraNames) const {
  if (ColType == 0) return GetMcByVarName(value) != value;
  TParser parser;
  parser.SetBuf(value);
  for (;;) {
    TWordType t = parser.GetWord();
    if (EndsExpression(t)) return true;
    if (!IsNameToken(t)) continue;
    const std::string& name = parser.AsString();
    if (GetMcByVarName(name) != name || !extraNames) continue;
    bool listed = false;
    for (const std::string& extra : *extraNames)
      if (platform::SameTextAscii(extra, name)) {
        listed = true;
        break;
      }
    if (!listed) return false;
  }
}

// -- TDicTablesDefRec ---------------------------------------------------------------------------

TDicTablesDefRec::TDicTablesDefRec() { ColList.SetNewRecordClass<TDicTableColsDefRec>(); }

const TDicTableColsDefRec* TDicTablesDefRec::GetRecByTblCol(int32_t col) const {
  for (TDataPacket* item : ColList) {
    const auto* rec = ObjectAs<TDicTableColsDefRec>(item);
    if (rec && rec->PCol == col) return rec;
  }
  return nullptr;
}

// -- TDicTableManager ---------------------------------------------------------------------------

TDicTableManager::TDicTableManager() { SetNewRecordClass<TDicTablesDefRec>(); }

std::string TDicTableManager::GetDefaultFile() const { return SystemConfigFile(kDicTableFile); }

const TDicTablesDefRec* TDicTableManager::GetRecByTableName(std::string_view tableName,
                                                            std::string_view typeName) const {
  return FindTableEntry<TDicTablesDefRec>(*this, tableName, typeName);
}

const TDicTableColsDefRec* TDicTableManager::GetRecByTblNameAndCol(std::string_view tableName,
                                                                   std::string_view typeName,
                                                                   int32_t col) const {
  const TDicTablesDefRec* table = GetRecByTableName(tableName, typeName);
  return table ? table->GetRecByTblCol(col) : nullptr;
}

void TDicTableManager::SetDicFile(const std::string& fileName) {
  std::filesystem::path path = platform::ResolvePathNoCase(fileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  LoadFromFile(path.string());
  FDicFile = fileName;
}

void TDicTableManager::LoadFromFile(const std::string& fileName) {
  TMemoryStream bytes;
  bytes.LoadFromFile(fileName);
  platform::XmlDocument doc;
  TDicTableManager fresh;
  bool parsed = true;
  try {
    doc.LoadBytes(bytes.View());
  } catch (const platform::EXmlParseError&) {
    parsed = false;
  }
  if (parsed) {
    for (platform::XmlNode top = doc.Node().FirstChild(); top; top = top.NextSibling()) {
      if (!top.IsElement() || !platform::SameTextAscii(top.Name(), kPacketXmlRoot)) continue;
      fresh.XMLDecode(top);
      break;
    }
  }
  // The entries are taken over whole: a decode that raises leaves the old ones.
  SwapContent(fresh);
  ++FGeneration;
}

void TDicTableManager::Clear() {
  TNorDataList::Clear();
  ++FGeneration;
}

// -- The shared dictionary ----------------------------------------------------------------------

TDicTableManager& DicTableManager() { return SharedConfig<TDicTableManager>(); }

void CreateDicTableManager() {
  auto manager = std::make_unique<TDicTableManager>();
  std::string file = manager->GetDefaultFile();
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) manager->SetDicFile(file);
  SharedConfigSlot<TDicTableManager>() = std::move(manager);
}

void FreeDicTableManager() { SharedConfigSlot<TDicTableManager>().reset(); }
