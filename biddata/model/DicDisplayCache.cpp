#include "biddata/model/DicDisplayCache.h"

void TDicDisplayCache::Invalidate() {
  FDictionary = nullptr;
  FColumns.clear();
}

const std::string* TDicDisplayCache::Translate(const TDicTableManager& dictionary, std::string_view tableName,
                                               std::string_view typeName, int32_t col,
                                               const std::string& stored) {
  if (col < 0) return nullptr;
  if (FDictionary != &dictionary || FGeneration != dictionary.Generation() || FTableName != tableName ||
      FTypeName != typeName) {
    FColumns.clear();
    FDictionary = &dictionary;
    FGeneration = dictionary.Generation();
    FTableName = tableName;
    FTypeName = typeName;
  }
  if (static_cast<size_t>(col) >= FColumns.size()) FColumns.resize(static_cast<size_t>(col) + 1);
  TColumn& column = FColumns[static_cast<size_t>(col)];
  if (!column.Resolved) {
    column.Entry = dictionary.GetRecByTblNameAndCol(tableName, typeName, col);
    column.Resolved = true;
  }
  if (!column.Entry) return nullptr;
  auto found = column.Texts.find(stored);
  if (found != column.Texts.end()) return &found->second;
  if (column.Texts.size() >= kMaxTextsPerColumn) column.Texts.clear();
  return &column.Texts.emplace(stored, column.Entry->GetTransExpress(stored)).first->second;
}
