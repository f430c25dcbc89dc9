// Display formulas and formula translation. Users type formulas into the number cells and the
// amount column of a general row table in a display form that may use names from a
// translation table; the table evaluates the translated form, in which each such name is
// replaced by the formula the translation table gives for it. TColFormulaTransb keeps the
// display formulas of one row (at most one per column); TFormulaTrasb is a translation table
// (groups of translations), read from a packet XML file.
//
// Stream forms after the packet head: TColFormulaRec int32 Col, string FmlaDis, string array
// Attribs, int32 FormulaErr; TFormulaTrasbRec strings FmlaScope, FmlaVar, Formula, FmlaDis, Sm,
// string array Attribs, strings CostMode, Mbver (attributes are dropped after reading);
// TFormulaTrasbFlRec the packet list's form, then strings FlName, Sm, Attribs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"

// What a faulty display formula reads as.
inline constexpr std::string_view kFormulaFaultMark = "#公式可能有误！";
// The translation table files in the system folder.
inline constexpr std::string_view kSysFmlaTransbTableFile = "SysFmlaTransb_Table.xml";
inline constexpr std::string_view kSysFmlaTransbZhdjbFile = "SysFmlaTransb_Zhdjb.xml";

// The display formula of one cell.
class TColFormulaRec : public TFieldRecord<TColFormulaRec> {
  LUMTREX_CLASS(TColFormulaRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Col", &Self::Col);
    v.Elem("FmlaDis", &Self::FmlaDis);
    v.Elem("Attribs", &Self::Attribs);
    v.Elem("FormulaErr", &Self::FormulaErr);
  }

  // The fields, then the attributes are dropped.
  void LoadFromStream(TStream& stream) override;
  // The packet's Clear, then Col -1.
  void Clear() override;
  int32_t AttribCount() const { return static_cast<int32_t>(Attribs.size()); }

  int32_t Col = -1;                  // logical column
  std::string FmlaDis;               // the formula as typed
  std::vector<std::string> Attribs;  // attribute entries
  int32_t FormulaErr = 0;            // below 0: the formula is marked faulty
};

// The display formulas of one row; operations act on the first record of a column.
class TColFormulaTransb : public TNorDataList {
  LUMTREX_CLASS(TColFormulaTransb, TNorDataList)
public:
  TColFormulaTransb();

  // The first record of the column, or none.
  TColFormulaRec* GetColFormulaRec(int32_t col) const;
  // The record's FmlaDis, "#公式可能有误！" when it is marked faulty; empty without a record.
  std::string GetColFormulaDis(int32_t col) const;
  // Finds or appends the column's record: FmlaDis := text, FormulaErr := 0. Owned by the list.
  TColFormulaRec* UpdateRec(int32_t col, std::string_view text);
  // Finds or appends the column's record; FormulaErr := code only when FmlaDis is not empty.
  TColFormulaRec* UpdateRecJssErr(int32_t col, int32_t code);
  // FmlaDis (never the fault mark); empty without a record.
  std::string GetColFormulaVar(int32_t col) const;
  // FormulaErr; 0 without a record.
  int32_t GetColFormualErr(int32_t col) const;
  // UpdateRec(to, FmlaDis of from) when `from` has a record; whether it had one.
  bool CopyFormulaToNewCol(int32_t from, int32_t to);

private:
  TColFormulaRec* FindOrAdd(int32_t col);
};

// One translation: FmlaVar is the name users write, Formula what replaces it.
class TFormulaTrasbRec : public TFieldRecord<TFormulaTrasbRec> {
  LUMTREX_CLASS(TFormulaTrasbRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("FmlaScope", &Self::FmlaScope);
    v.Elem("FmlaVar", &Self::FmlaVar);
    v.Elem("Formula", &Self::Formula);
    v.Elem("FmlaDis", &Self::FmlaDis);
    v.Elem("Sm", &Self::Sm);
    v.Elem("Attribs", &Self::Attribs);
    v.Elem("CostMode", &Self::CostMode);
    v.Elem("MbVer", &Self::Mbver);
  }

  // The fields, then the attributes are dropped.
  void LoadFromStream(TStream& stream) override;
  int32_t AttribsCount() const { return static_cast<int32_t>(Attribs.size()); }

  std::string FmlaScope;
  std::string FmlaVar;
  std::string Formula;
  std::string FmlaDis;
  std::string Sm;
  std::vector<std::string> Attribs;
  std::string CostMode;
  std::string Mbver;
};

// A group of translations.
class TFormulaTrasbFlRec : public TFieldRecord<TFormulaTrasbFlRec, TNorDataList> {
  LUMTREX_CLASS(TFormulaTrasbFlRec, TNorDataList)
public:
  TFormulaTrasbFlRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("FlName", &Self::FlName);
    v.Elem("Sm", &Self::Sm);
    v.Elem("Attribs", &Self::Attribs);
  }

  // The first translation whose FmlaVar equals the name, ASCII letter case ignored; none.
  TFormulaTrasbRec* GetFormulaTrasbRec(std::string_view name) const;

  std::string FlName;
  std::string Sm;
  std::string Attribs;
};

// A translation table.
class TFormulaTrasb : public TNorDataList {
  LUMTREX_CLASS(TFormulaTrasb, TNorDataList)
public:
  TFormulaTrasb();

  // A table read from the file: a name without such a file gets the system folder in front;
  // an existing file is read as packet XML (found ignoring case), a missing one leaves the
  // table empty. FDefaultFile is the name tried last. A file that does not read raises.
  static std::unique_ptr<TFormulaTrasb> CreateByFile(const std::string& fileName);

  // Searched group by group; the first hit, or none.
  TFormulaTrasbRec* GetFormulaTrasbRec(std::string_view name) const;
  // The hit's Formula, or the name itself.
  std::string GetFormulaBy(std::string_view name) const;

  std::string FDefaultFile;
};

// The translated text: the text split by the macro tokenizer; identifiers replaced by their
// translation in `table`, string literals written back in double quotes with their escapes,
// every other token as the tokenizer gives it; blanks between tokens are not kept.
std::string TranslateFormula(std::string_view text, const TFormulaTrasb& table);

// The program's two translation tables, read from the system folder at their first use (or by
// LoadSysFmlaTransbTables): the one of "SysFmlaTransb_Table.xml", which the general row table
// uses, and the one of "SysFmlaTransb_Zhdjb.xml", which is kept without a user. A file that
// does not read gives an empty table.
const TFormulaTrasb& SysFmlaTransbTable();
const TFormulaTrasb& SysFmlaTransbZhdjb();
// Reads both tables from `folder` (ending with "/"), replacing what was read.
void LoadSysFmlaTransbTables(const std::string& folder);
// Frees both tables; the next use reads them again.
void FreeSysFmlaTransbTables();
