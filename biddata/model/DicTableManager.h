// The data dictionary of coded columns: per table and data column, the codes a column holds
// and their names, so that the grid shows names where the stored value holds codes (alone,
// or inside a short expression). One shared TDicTableManager is made at start-up and filled
// from "TableDictionarycft.XML" in the system folder; the program never writes that file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"

// The name of the dictionary file in the system folder.
inline constexpr std::string_view kDicTableFile = "TableDictionarycft.XML";

// One code and its name.
class TDicDataDefRec : public TFieldRecord<TDicDataDefRec> {
  LUMTREX_CLASS(TDicDataDefRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("BH", &Self::BH);
    v.Elem("MC", &Self::MC);
  }

  std::string BH;  // the code
  std::string MC;  // its name
};

// One coded column of a table.
class TDicTableColsDefRec : public TFieldRecord<TDicTableColsDefRec> {
  LUMTREX_CLASS(TDicTableColsDefRec, TDataPacket)
public:
  TDicTableColsDefRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("PCol", &Self::PCol);
    v.Elem("ColType", &Self::ColType);
    v.List("DicList", &Self::DicList);
  }

  // The first code entry whose BH equals `code` exactly (letter case counts); none when absent.
  const TDicDataDefRec* GetRecByVarName(std::string_view code) const;
  // The entry's name, or the code itself when there is no entry.
  std::string GetMcByVarName(std::string_view code) const;
  // The display text of a stored value: with ColType 0 the name of the value; otherwise the
  // value read token by token with the macro tokenizer, names and numbers replaced by their
  // code names, string literals kept in double quotes, other tokens as the tokenizer spells
  // them; an unknown token, a keyword or a comment ends the text.
  std::string GetTransExpress(std::string_view value) const;
  // Whether every name of the value is a known code (ColType 0: the value has a name that
  // differs from it). An unknown name is accepted when `extraNames` is none or holds it
  // (ignoring letter case).
  bool CheckVarAllExists(std::string_view value, const std::vector<std::string>* extraNames) const;

  int32_t PCol = 0;     // data column index
  int32_t ColType = 0;  // 0: the whole value is one code; else an expression of codes
  TNorDataList DicList; // of TDicDataDefRec
};

// One table of the dictionary, found by its table name and type name.
class TDicTablesDefRec : public TFieldRecord<TDicTablesDefRec> {
  LUMTREX_CLASS(TDicTablesDefRec, TDataPacket)
public:
  TDicTablesDefRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("TableName", &Self::TableName);
    v.Elem("TableTypeName", &Self::TableTypeName);
    v.List("ColList", &Self::ColList);
  }

  // The first column entry whose PCol is `col`; none when absent.
  const TDicTableColsDefRec* GetRecByTblCol(int32_t col) const;
  bool CheckTblColIsInList(int32_t col) const { return GetRecByTblCol(col) != nullptr; }

  std::string TableName;      // the table page's TableName, or its frame's
  std::string TableTypeName;  // the table page's type name, or its frame's
  TNorDataList ColList;       // of TDicTableColsDefRec
};

class TDicTableManager : public TNorDataList {
  LUMTREX_CLASS(TDicTableManager, TNorDataList)
public:
  TDicTableManager();

  // The system folder's "TableDictionarycft.XML" (the name as found there, ignoring case).
  virtual std::string GetDefaultFile() const;

  // The first entry whose TableName and TableTypeName equal the texts, ignoring letter case.
  const TDicTablesDefRec* GetRecByTableName(std::string_view tableName, std::string_view typeName) const;
  bool CheckTblIsInList(std::string_view tableName, std::string_view typeName) const {
    return GetRecByTableName(tableName, typeName) != nullptr;
  }
  // The coded column `col` of that table; none when absent.
  const TDicTableColsDefRec* GetRecByTblNameAndCol(std::string_view tableName, std::string_view typeName,
                                                  int32_t col) const;
  bool CheckTblColIsInMgr(std::string_view tableName, std::string_view typeName, int32_t col) const {
    return GetRecByTblNameAndCol(tableName, typeName, col) != nullptr;
  }

  // The file last loaded through SetDicFile.
  const std::string& DicFile() const noexcept { return FDicFile; }
  // When the file exists, the entries are replaced by its content and the name kept;
  // otherwise nothing changes.
  void SetDicFile(const std::string& fileName);
  // Replaces the entries by the file's: the first element named "VqDataPacket" (letter case
  // ignored, as for every element of the file) is the list. A file that is not well-formed
  // XML or has no such element leaves the dictionary empty. Raises EFOpenError when the file
  // cannot be read.
  void LoadFromFile(const std::string& fileName);
  // Counts every change of the entries made through the manager (loads, clears), so callers
  // that cache translations know when to drop them.
  uint32_t Generation() const noexcept { return FGeneration; }
  void Clear() override;

private:
  std::string FDicFile;
  uint32_t FGeneration = 0;
};

// The shared dictionary; made by CreateDicTableManager at start-up (an empty one is made on
// first use when start-up did not run, as in tests).
TDicTableManager& DicTableManager();
// Makes the shared dictionary and loads it from its default file when that exists.
void CreateDicTableManager();
// Frees the shared dictionary (program end).
void FreeDicTableManager();
