// What a bid table keeps between paints of the dictionary translation: per data column the
// dictionary's column entry (or that there is none) and the translations already made. The
// cache is dropped when the dictionary changes (its Generation), when another dictionary is
// asked, or when the table's key (table name and type name) changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "biddata/model/DicTableManager.h"

class TDicDisplayCache {
public:
  // The display text of `stored` in data column `col` of the table keyed (tableName, typeName):
  // the dictionary's translation, or none when the dictionary has no entry for that column.
  // The pointer is valid until the next call.
  const std::string* Translate(const TDicTableManager& dictionary, std::string_view tableName,
                               std::string_view typeName, int32_t col, const std::string& stored);
  // Forgets everything.
  void Invalidate();

private:
  struct TColumn {
    bool Resolved = false;
    const TDicTableColsDefRec* Entry = nullptr;
    std::unordered_map<std::string, std::string> Texts;
  };
  // Translations kept per column before the column's cache is emptied and refilled.
  static constexpr size_t kMaxTextsPerColumn = 4096;

  const TDicTableManager* FDictionary = nullptr;
  uint32_t FGeneration = 0;
  std::string FTableName, FTypeName;
  std::vector<TColumn> FColumns;
};
