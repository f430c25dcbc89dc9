// The ready-made summaries a bid file carries: TZyQdHzb, the main bill items (table type
// 25009, rows TZyQdHzbRec), and TPsClHzb, the materials under review (25010, rows
// TPsClHzbRec). The loader fills them row by row in file order; the tables only number and
// show them. Column 0 shows the running number, never the stored Xh (which it writes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "biddata/model/GenTblBase.h"

class TZyQdHzbRec : public TFieldRecord<TZyQdHzbRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TZyQdHzbRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TZyQdHzbRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Xh", &Self::Xh);
    v.Elem("Xmbm", &Self::Xmbm);
    v.Elem("Xmmc", &Self::Xmmc);
    v.Elem("Dw", &Self::Dw);
    v.Elem("Gcl", &Self::Gcl);
    v.Elem("Zhdj", &Self::Zhdj);
    v.Elem("Zhhj", &Self::Zhhj);
    v.Elem("Bz", &Self::Bz);
  }

  // Column 0 the row number, 1 to 7 Xmbm .. Bz, others empty.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  // Column 0 writes Xh, 1 to 7 the fields; others are ignored.
  void SetValue(int32_t col, const std::string& text) override;

  std::string Xh, Xmbm, Xmmc, Dw, Gcl, Zhdj, Zhhj, Bz;

private:
  static void BuildPropTable(TRecPropTable& table);
};

class TPsClHzbRec : public TFieldRecord<TPsClHzbRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TPsClHzbRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TPsClHzbRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Xh", &Self::Xh);
    v.Elem("Dm", &Self::Dm);
    v.Elem("Mc", &Self::Mc);
    v.Elem("Gg", &Self::Gg);
    v.Elem("Dw", &Self::Dw);
    v.Elem("Scj", &Self::Scj);
  }

  // Column 0 the row number, 1 to 5 Dm .. Scj, others empty.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  void SetValue(int32_t col, const std::string& text) override;

  std::string Xh, Dm, Mc, Gg, Dw, Scj;

private:
  static void BuildPropTable(TRecPropTable& table);
};

class TZyQdHzb : public TGenTblBase {
  LUMTREX_CLASS(TZyQdHzb, TGenTblBase)
public:
  explicit TZyQdHzb(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "主要清单汇总表"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // The bid table's title set-up, then 3 fixed columns with grey columns shown.
  void SetViewTitle() override;
  // Only the numbering; no totals.
  void ReCalcTable() override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;

  TZyQdHzbRec* ItemRec(int32_t i) const { return ObjectAs<TZyQdHzbRec>(RecByIndex(i)); }
};

class TPsClHzb : public TGenTblBase {
  LUMTREX_CLASS(TPsClHzb, TGenTblBase)
public:
  explicit TPsClHzb(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "评审材料汇总表"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  void SetViewTitle() override;
  // The record view, then two grid rows more than the rows shown, at least 20.
  void FormView() override;
  void ReCalcTable() override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;

  TPsClHzbRec* MaterialRec(int32_t i) const { return ObjectAs<TPsClHzbRec>(RecByIndex(i)); }
};
