// Print definitions of print macros. A print macro (".mas") carries its adjustable definition
// in two blocks: the define block between ";;***Define Begin***" and ";;***Define End***", whose
// comment lines form a small macro program (title, header and footer texts, three switches and
// ADDPAR / ADDFIELD / ADDVAR calls), and the generated list between ";***Params/Fields List
// Autogeneration, Can't delete***" and ";***Autogeneration ListEnd***", which hands the
// definition to the print macro as variables and arrays.
//
// TPrnDefRec holds one definition (its XML form is the ".pdef" file); TAnalyseDefs reads a define
// block into it by running it; TPrnDefRec::GenPrintMac writes a macro text back with both
// blocks regenerated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "macro/funcs/AdvMacro.h"
#include "tables/records/StrRec.h"

inline constexpr const char* kDefineBegin = ";;***Define Begin***";
inline constexpr const char* kDefineEnd = ";;***Define End***";
inline constexpr const char* kListBegin = ";***Params/Fields List Autogeneration, Can't delete***";
inline constexpr const char* kListEnd = ";***Autogeneration ListEnd***";

// One report parameter: a value the user sets before printing. The type code Tp follows the
// type letter (upper-cased): "R" 1 real, "I" 2 integer, "D" 3 date, "B" 4 Boolean, else 0 text.
class TParRec : public TFieldRecord<TParRec> {
  LUMTREX_CLASS(TParRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("VName", &Self::VName);
    v.Elem("VType", &Self::VType);
    v.Elem("Label", &Self::Label);
    v.Elem("Value", &Self::Value);
    v.Elem("Defs", &Self::Defs);
  }

  // The type code of the type letter.
  int32_t Tp() const;
  const std::string& VLabel() const noexcept { return Label; }

  std::string VName;  // the macro variable
  std::string VType;  // the type letter
  std::string Label;  // the text shown
  std::string Value;  // the current value as text
  std::string Defs;   // the choices, separated by ","
};

// A variable alias usable in field formulas.
class TVardefRec : public TFieldRecord<TVardefRec, TStrRec> {
  LUMTREX_CLASS(TVardefRec, TStrRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("VName", &Self::VName);
    v.Elem("Formula", &Self::Formula);
  }

  std::string VName;
  std::string Formula;
};

// One printable field (a column of the printed table): `deep` nests fields, the check box marks
// it printed, the row kind says what kind of node it is.
class TFieldRec : public TFieldRecord<TFieldRec, TAdvStrRec> {
  LUMTREX_CLASS(TFieldRec, TAdvStrRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("FName", &Self::FName);
    v.Elem("Formula", &Self::Formula);
    v.Elem("FType", &Self::FType);
    v.Elem("Dec", &Self::Dec);
    v.Elem("Width", &Self::Width);
    v.Elem("Align", &Self::Align);
  }

  // Grid columns: 0 the row number, 1 FName, 2 Formula, 3 FType, 4 Dec, 5 Width (at most four
  // decimals, trailing zeros removed, empty when 0), 6 Align. Columns 1, 2, 4 and 5 are edited
  // in place; 4 takes the text's integer value, 5 its real value (0 when no number).
  bool EnableEdit(int32_t col) override;
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  void SetValue(int32_t col, const std::string& text) override;

  std::string FName;    // the label shown
  std::string Formula;  // the macro expression of the value
  std::string FType;    // "R" a number, "S" text
  int32_t Dec = 0;      // decimals
  double Width = 0;     // column width
  std::string Align;    // "左", "中" or "右"
};

// A whole print definition. Stream: the five texts, the switches EnChild, EnWidth, EnAlign (a
// byte each), then the three lists. XML (".pdef"): the same elements, the lists under "Params",
// "Fields" and "Vars".
class TPrnDefRec : public TFieldRecord<TPrnDefRec> {
  LUMTREX_CLASS(TPrnDefRec, TDataPacket)
public:
  TPrnDefRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("Title", &Self::Title);
    v.Elem("Top1", &Self::Top1);
    v.Elem("Top2", &Self::Top2);
    v.Elem("Bot1", &Self::Bot1);
    v.Elem("Bot2", &Self::Bot2);
    v.Elem("EnChild", &Self::EnChild);
    v.Elem("EnWidth", &Self::EnWidth);
    v.Elem("EnAlign", &Self::EnAlign);
    v.List("Params", &Self::Params);
    v.List("Fields", &Self::FieldList);
    v.List("Vars", &Self::Vars);
  }

  // Empties the three lists; the texts and switches stay.
  void Clear() override;

  // Reads the define block of the macro file into the record; false when the file does not
  // exist (the record is then unchanged) or the block does not compile or run.
  bool LoadMbFile(const std::string& fileName);
  // The lines of the macro file `Mb` with the define block (left out unless InDef) and every
  // generated list regenerated from the record. Raises EFOpenError when the file cannot be read.
  bool GenPrintMac(const std::string& Mb, std::vector<std::string>& Items, bool InDef) const;
  // Sets the formula of the alias of that name (any letter case), or appends an alias.
  void UpdateVar(const std::string& name, const std::string& formula);
  // The formula with every alias name replaced by the alias's formula (in parentheses when it
  // holds "+" or "-"); read token by token up to the end or a comment.
  std::string ExpandFormula(const std::string& formula) const;

  TParRec* Param(int32_t i) const { return Params.ItemAs<TParRec>(i); }
  TFieldRec* Field(int32_t i) const { return FieldList.ItemAs<TFieldRec>(i); }
  TVardefRec* Var(int32_t i) const { return Vars.ItemAs<TVardefRec>(i); }

  std::string Title;
  std::string Top1, Top2;  // left and right header texts
  std::string Bot1, Bot2;  // left and right footer texts
  bool EnChild = false;    // fields may nest
  bool EnWidth = false;    // fields carry a width
  bool EnAlign = false;    // fields carry an alignment
  TNorDataList Params;     // TParRec
  TNorDataList FieldList;  // TFieldRec, in print order, a tree by deep
  TNorDataList Vars;       // TVardefRec

private:
  void WriteDefineBlock(std::vector<std::string>& out) const;
  void WriteFieldList(std::vector<std::string>& out) const;
};

// Reads the define block of a print macro into a TPrnDefRec by running it as a macro program
// with the functions ADDPAR, ADDFIELD and ADDVAR.
class TAnalyseDefs : public TAdvMacro {
public:
  // The define block of the file as a macro program (its comment lines without the leading
  // ";", then "return 0"); true when the begin line was found. Raises EFOpenError for a file
  // that cannot be read.
  static bool GetDefCode(const std::string& fn, std::vector<std::string>& Code);
  // Runs a define-block program into PrnDef; true when it compiled and ran without error. A
  // program that does not compile leaves PrnDef unchanged.
  bool Analyse(const std::vector<std::string>& Code, TPrnDefRec& PrnDef);
  // GetDefCode, then Analyse; false when the file has no define block.
  bool AnalyseFile(const std::string& fn, TPrnDefRec& PrnDef);

  void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override;

  TPrnDefRec* FDefaultPrnDef = nullptr;  // the record being filled, not owned
};
