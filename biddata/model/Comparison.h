// The pieces of a table comparison: a compared cell (TDCellData) with its value, the
// expression it came from and the outcome of the comparison; a comparison result row
// (TZivGenContrastBaseRec, record type 27001) of key cells and compared cells; and the
// comparison configuration (TZivCtaTableManager), which says per table which columns are keys
// and which are compared. The shared configuration is created empty at start-up; its default
// file "SysCtaTablesCfg.XML" is read only by a caller that asks for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "tables/records/StrRec.h"

class TDataPageBase;

inline constexpr std::string_view kCtaTablesFile = "SysCtaTablesCfg.XML";

enum TContrastResult : uint8_t { crNone, crDiff, crAdd, crDecrease, crHight, crLow };
enum TZivContraColPrty : uint8_t { ctacolprty_String, ctacolpty_Integer, ctacolprty_Double };
enum TZivContraValPrty : uint8_t { ctavalprty_None, ctavalprty_Dif, ctavalprty_Per, ctavalprty_DifPer };

// The kinds of a compared cell (nType): how the expression gives the value.
inline constexpr int32_t kCellText = 0;
inline constexpr int32_t kCellReal = 1;
inline constexpr int32_t kCellInteger = 2;

// One compared cell. Writing the expression, the factor or the decimals recomputes Value.
class TDCellData : public TDataPacket {
  LUMTREX_CLASS(TDCellData, TDataPacket)
public:
  // Packet version at least 1200; DecimalDec 2; a text array of one empty text.
  TDCellData();

  // nType, Value, expression, Tzxs, DecimalDec, the text array (read from version 1101 on and
  // cut to one text), XValue (read from version 1102 on). XML: "ntype", "value", "expression",
  // "Tzxs", "DecimalDec", "ExXsArr", "XValue". ContrastResult is never stored.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;
  // Everything but ContrastResult, the owner included.
  void AssignFrom(const TDataPacket* source) override;
  // Type 0, value 0, no expression or factor, decimals 2, no owner, XValue 0, every text of
  // the array emptied (its length kept).
  void Clear() override;

  int32_t nType() const noexcept { return FnType; }
  void SetnType(int32_t value) noexcept { FnType = value; }
  double Value() const noexcept { return FValue; }
  void SetValue(double value) noexcept { FValue = value; }
  const std::string& expression() const noexcept { return Fexpression; }
  void Setexpression(std::string_view text);
  const std::string& Tzxs() const noexcept { return FTzxs; }
  void SetTzxs(std::string_view text);
  int32_t DecimalDec() const noexcept { return FDecimalDec; }
  void SetDecimalDec(int32_t value);
  // The evaluation context of the expression (not owned); none: the shared engine.
  TDataPageBase* OwnerTable() const noexcept { return FOwnerTable; }
  void SetOwnerTable(TDataPageBase* table) noexcept { FOwnerTable = table; }
  int32_t ExXsArrCnt() const noexcept { return static_cast<int32_t>(FExXsArr.size()); }
  std::vector<std::string>& ExXsArr() noexcept { return FExXsArr; }
  double XValue() const noexcept { return FXValue; }
  void SetXValue(double value) noexcept { FXValue = value; }

  TContrastResult ContrastResult = crNone;

private:
  void Recalc();

  int32_t FnType = kCellText;
  double FValue = 0;
  std::string Fexpression;
  std::string FTzxs;
  int32_t FDecimalDec = 2;
  TDataPageBase* FOwnerTable = nullptr;
  std::vector<std::string> FExXsArr{std::string()};
  double FXValue = 0;
};

// One row of a comparison result: key cells, then compared cells.
class TZivGenContrastBaseRec : public TAdvStrRec {
  LUMTREX_CLASS(TZivGenContrastBaseRec, TAdvStrRec)
public:
  using TCells = std::vector<std::unique_ptr<TDCellData>>;

  TZivGenContrastBaseRec();
  ~TZivGenContrastBaseRec() override;

  // Column 0: (deep - 1) blanks and the row number; 1..K the key cells' expressions; K+1..K+C
  // the compared cells'; empty elsewhere.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  // 0 while IsHide, else the inherited answer.
  int32_t ShowRows() const override;
  // The row form, then int32 K and K cells, int32 C and C cells. A count below zero or larger
  // than the stream can hold raises EReadError and leaves the row unchanged.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // Copies of the source's cells, then the row part.
  void AssignFrom(const TDataPacket* source) override;
  // The row fields, the four lists, CurColName and RelRec.
  void Clear() override;

  // The cell of grid column `col`; none for column 0 and past the last cell.
  TDCellData* GetCellRecByCol(int32_t col) const;

  TCells KeyCols;
  TCells CtaCols;
  std::vector<std::string> CtaGuids;
  std::vector<std::unique_ptr<TObject>> CtaDetails;
  std::string CurColName;
  TContrastResult ContrastResult = crNone;
  bool IsHide = false;
  std::string Xhs;
  bool UseSts = false;
  TStrRec* RelRec = nullptr;  // not owned
};

// The settings of one compared or key column.
class TZivCtaTableColsDefRec : public TFieldRecord<TZivCtaTableColsDefRec> {
  LUMTREX_CLASS(TZivCtaTableColsDefRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("MasName", &Self::MasName);
    v.Elem("DifName", &Self::DifName);
    v.Elem("PerName", &Self::PerName);
    v.Elem("ValName", &Self::ValName);
    v.Elem("PCol", &Self::PCol);
    v.Elem("ColWid", &Self::ColWid);
    v.Elem("DisFormulas", &Self::DisFormulas);
    v.Elem("CtaColPrty", &Self::CtaColPrty);
    v.Elem("CtaValPrty", &Self::CtaValPrty);
    v.Elem("UnChecked", &Self::UnChecked);
    v.Elem("IsHide", &Self::IsHide);
    v.Elem("IsFix", &Self::IsFix);
    v.Elem("CheckTypeValues", &Self::CheckTypeValues);
  }

  std::string MasName;
  std::string DifName;
  std::string PerName;
  std::string ValName;
  int32_t PCol = 0;
  int32_t ColWid = 0;
  std::string DisFormulas;
  uint8_t CtaColPrty = ctacolprty_String;  // TZivContraColPrty
  uint8_t CtaValPrty = ctavalprty_None;    // TZivContraValPrty
  bool UnChecked = false;
  bool IsHide = false;
  bool IsFix = false;
  std::string CheckTypeValues;
};

// The comparison settings of one table.
class TZivCtaTablesDefRec : public TFieldRecord<TZivCtaTablesDefRec> {
  LUMTREX_CLASS(TZivCtaTablesDefRec, TDataPacket)
public:
  TZivCtaTablesDefRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("TableName", &Self::TableName);
    v.Elem("TableTypeName", &Self::TableTypeName);
    v.Elem("NeedContrast", &Self::NeedContrast);
    v.Packet("CtaTableCols", &Self::CtaTableCols);
    v.Packet("KeyTableCols", &Self::KeyTableCols);
    v.Elem("CmprKeyCols", &Self::CmprKeyCols);
    v.Elem("NeedConfig", &Self::NeedConfig);
    v.Elem("DisplayName", &Self::DisplayName);
    v.Elem("SortCol", &Self::SortCol);
  }
  // The defaults: NeedContrast and NeedConfig true, SortCol -1.
  void Clear() override;

  std::string TableName;
  std::string TableTypeName;
  bool NeedContrast = true;
  TNorDataList CtaTableCols;  // of TZivCtaTableColsDefRec
  TNorDataList KeyTableCols;  // of TZivCtaTableColsDefRec
  std::string CmprKeyCols;
  bool NeedConfig = true;
  std::string DisplayName;
  int32_t SortCol = -1;
};

// The comparison configuration.
class TZivCtaTableManager : public TNorDataList {
  LUMTREX_CLASS(TZivCtaTableManager, TNorDataList)
public:
  TZivCtaTableManager();
  // The system folder's "SysCtaTablesCfg.XML".
  virtual std::string GetDefaultFile() const;
  // The first entry whose TableName and TableTypeName equal the texts ignoring case; none.
  TZivCtaTablesDefRec* GetRecByTableName(std::string_view tableName, std::string_view typeName) const;
  // Whether such an entry exists (its NeedContrast is not consulted).
  bool CheckTblIsNeedContrast(std::string_view tableName, std::string_view typeName) const {
    return GetRecByTableName(tableName, typeName) != nullptr;
  }
};

// The shared configuration, created empty at start-up.
TZivCtaTableManager& ZivCtaTableManager();
void CreateZivCtaTableManager();
void FreeZivCtaTableManager();
