// The row records of the bid tables: the material class (TClflRec), the line of a mix
// proportion (TPbMxbRec), the labour, material or machine resource (TRcjRec) and the
// bill-of-quantities row (TQdbRec) with its material detail list (TClmx). Each class names its
// fields once in `Fields`, which gives its stream and XML forms, copy, clear and its by-name
// property table; grid column n shows the n-th field unless the class says otherwise.
//
// Values are kept as the texts the bid file carries; sums read them as reals where needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/records/DataList.h"
#include "biddata/model/GenTblBaseRec.h"
#include "biddata/model/LazyTexts.h"

// A material class. Column 0: Lxmc.
class TClflRec : public TFieldRecord<TClflRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TClflRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TClflRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Lxmc", &Self::Lxmc);
  }

  // The variable cells first, then column 0 reads or writes Lxmc.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;

  std::string Lxmc;

private:
  static void BuildPropTable(TRecPropTable& table);
};

// One line of a resource's mix proportion. Column 0 shows the line number (`row`) and
// ignores writes; columns 1 to 6 are the fields.
class TPbMxbRec : public TFieldRecord<TPbMxbRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TPbMxbRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TPbMxbRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Cldm", &Self::Cldm);
    v.Elem("Clmc", &Self::Clmc);
    v.Elem("Dw", &Self::Dw);
    v.Elem("Dj", &Self::Dj);
    v.Elem("Sl", &Self::Sl);
    v.Elem("Wjj", &Self::Wjj);
  }

  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;

  TFieldStr Cldm;
  TFieldStr Clmc;
  TFieldStr Dw;
  TFieldStr Dj;
  TFieldStr Sl;
  bool Wjj = false;

private:
  static void BuildPropTable(TRecPropTable& table);
};

// A labour, material or machine resource; its children are the lines of its mix proportion.
// Columns 0 to 35 are the fields, after the variable cells.
class TRcjRec : public TFieldRecord<TRcjRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TRcjRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TRcjRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Xh", &Self::Xh);
    v.Elem("Cldm", &Self::Cldm);
    v.Elem("Clmc", &Self::Clmc);
    v.Elem("Gg", &Self::Gg);
    v.Elem("Dw", &Self::Dw);
    v.Elem("Sl", &Self::Sl);
    v.Elem("Dej", &Self::Dej);
    v.Elem("Scj", &Self::Scj);
    v.Elem("Ysj", &Self::Ysj);
    v.Elem("Tzxs", &Self::Tzxs);
    v.Elem("Je", &Self::Je);
    v.Elem("Djc", &Self::Djc);
    v.Elem("Hjc", &Self::Hjc);
    v.Elem("Fylb", &Self::Fylb);
    v.Elem("Clfl", &Self::Clfl);
    v.Elem("Clzbfl", &Self::Clzbfl);
    v.Elem("Dwxs", &Self::Dwxs);
    v.Elem("Gyfs", &Self::Gyfs);
    v.Elem("IsZy", &Self::IsZy);
    v.Elem("IsZg", &Self::IsZg);
    v.Elem("IsPs", &Self::IsPs);
    v.Elem("IsJg", &Self::IsJg);
    v.Elem("Isnohzmx", &Self::Isnohzmx);
    v.Elem("Isnojssb", &Self::Isnojssb);
    v.Elem("Jgly", &Self::Jgly);
    v.Elem("Cd", &Self::Cd);
    v.Elem("Cj", &Self::Cj);
    v.Elem("Zldj", &Self::Zldj);
    v.Elem("Pp", &Self::Pp);
    v.Elem("Bz", &Self::Bz);
    v.Elem("Zbbm", &Self::Zbbm);
    v.Elem("Qrsl", &Self::Qrsl);
    v.Elem("Qrdj", &Self::Qrdj);
    v.Elem("Qrhj", &Self::Qrhj);
    v.Elem("Cedj", &Self::Cedj);
    v.Elem("Cehj", &Self::Cehj);
  }

  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;
  // A new TPbMxbRec owned by the caller, this row its owner.
  std::unique_ptr<TStrRec> NewChild() const override;
  // The same resource: codes, name joined with its model and size, and units equal after dropping
  // every character at or below the blank and ignoring letter case; market prices (read as
  // reals, unreadable as 0) less than 0.01 apart.
  bool CheckIsSame(const TRcjRec& other) const;

  TFieldStr Xh;
  TFieldStr Cldm;
  TFieldStr Clmc;
  TFieldStr Gg;
  TFieldStr Dw;
  TFieldStr Sl;
  TFieldStr Dej;
  TFieldStr Scj;
  TFieldStr Ysj;
  TFieldStr Tzxs;
  TFieldStr Je;
  TFieldStr Djc;
  TFieldStr Hjc;
  TFieldStr Fylb;
  TFieldStr Clfl;
  TFieldStr Clzbfl;
  TFieldStr Dwxs;
  TFieldStr Gyfs;
  bool IsZy = false;
  bool IsZg = false;
  bool IsPs = false;
  bool IsJg = false;
  bool Isnohzmx = false;
  bool Isnojssb = false;
  TFieldStr Jgly;
  TFieldStr Cd;
  TFieldStr Cj;
  TFieldStr Zldj;
  TFieldStr Pp;
  TFieldStr Bz;
  TFieldStr Zbbm;
  TFieldStr Qrsl;
  TFieldStr Qrdj;
  TFieldStr Qrhj;
  TFieldStr Cedj;
  TFieldStr Cehj;

private:
  static void BuildPropTable(TRecPropTable& table);
};

class TQdbRec;

// The materials collected under a bill-of-quantities row, keyed by their item code.
class TClmx : public TNorDataListEx {
  LUMTREX_CLASS(TClmx, TNorDataListEx)
public:
  TClmx();
  // The item's Xmbm.
  std::string GetKey(const TDataPacket* packet) const override;
};

// The fields of a bill-of-quantities row that most rows leave empty (the shipped load
// dictionary maps none of them onto division, bill, quota or material rows, and no
// calculation fills them): the basis and rate of measure rows, notes, quantity formulas, price
// limits and adjustments, the cost build-up beyond the item's own amounts, the adjusted and the
// quoted (Bj) amounts. A row keeps them in one block made with the first non-empty one
// (LazyTexts.h); they read and write as fields of the row in every form. Management fee (Glf)
// and profit (Lr), which the shipped dictionary maps onto every bill and quota row, stay in
// the row.
struct TQdbCosts {
  TFieldStr Jsjs;
  TFieldStr Fl;
  TFieldStr Sm;
  TFieldStr Gcljss;
  TFieldStr Zgxj;
  TFieldStr Zdxj;
  TFieldStr Clfhj;
  TFieldStr Zghj;
  TFieldStr Tzfl;
  TFieldStr Tzhje;
  TFieldStr Fylb;
  TFieldStr Jsjssm;
  TFieldStr Jsjsje;
  TFieldStr Dedj;
  TFieldStr Dehj;
  TFieldStr DekId;
  TFieldStr Ysdebh;
  TFieldStr Qdlb;
  TFieldStr Sljsfs;
  TFieldStr Fybl;
  TFieldStr Zbbm;
  TFieldStr Dergf;
  TFieldStr Dergfhj;
  TFieldStr Declf;
  TFieldStr Declfhj;
  TFieldStr Dejxf;
  TFieldStr Dejxfhj;
  TFieldStr Zhfl;
  TFieldStr Zhf;
  TFieldStr Zhfhj;
  TFieldStr Glfl;
  TFieldStr Glfhj;
  TFieldStr Lrfl;
  TFieldStr Lrhj;
  TFieldStr Fxfl;
  TFieldStr Fxf;
  TFieldStr Fxfhj;
  TFieldStr Zcdj;
  TFieldStr Zchj;
  TFieldStr Sbdj;
  TFieldStr Sbhj;
  TFieldStr Rgztfl;
  TFieldStr Rgztdj;
  TFieldStr Rgzthj;
  TFieldStr Clztfl;
  TFieldStr Clztdj;
  TFieldStr Clzthj;
  TFieldStr Jxztfl;
  TFieldStr Jxztdj;
  TFieldStr Jxzthj;
  TFieldStr BjGcl;
  TFieldStr BjDedj;
  TFieldStr BjDehj;
  TFieldStr BjZhhj;
  TFieldStr BjZhdj;
  TFieldStr BjDergf;
  TFieldStr BjDergfhj;
  TFieldStr BjDeclf;
  TFieldStr BjDeclfhj;
  TFieldStr BjDejxf;
  TFieldStr BjDejxfhj;
  TFieldStr BjRgf;
  TFieldStr BjRgfhj;
  TFieldStr BjClf;
  TFieldStr BjClfhj;
  TFieldStr BjJxf;
  TFieldStr BjJxfhj;
  TFieldStr BjZhf;
  TFieldStr BjZhfhj;
};

// A bill-of-quantities row: division, bill item, quota item or quota material (QdType 1..4;
// 0 a total line). Columns 0 to 96 are the fields, column 93 excepted: Tzhje is kept in the
// stream and XML forms but shows in no column. Xh is rebuilt by numbering and is not part of
// the stream form. Its children are resources.
class TQdbRec : public TFieldRecord<TQdbRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TQdbRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TQdbRec, TGenTblBaseRec)
public:
  TQdbRec();
  ~TQdbRec() override;

  template <class V>
  static void Fields(V& v) {
    if constexpr (!kStreamForm<V>) v.Elem("Xh", &Self::Xh);  // rebuilt by numbering
    v.Elem("Xmbm", &Self::Xmbm);
    v.Elem("Xmmc", &Self::Xmmc);
    v.Elem("Dw", &Self::Dw);
    v.Elem("Sm", Lazy(&Self::FCosts, &TQdbCosts::Sm));
    v.Elem("Jsjs", Lazy(&Self::FCosts, &TQdbCosts::Jsjs));
    v.Elem("Jsjssm", Lazy(&Self::FCosts, &TQdbCosts::Jsjssm));
    v.Elem("Jsjsje", Lazy(&Self::FCosts, &TQdbCosts::Jsjsje));
    v.Elem("Xhl", &Self::Xhl);
    v.Elem("Gcljss", Lazy(&Self::FCosts, &TQdbCosts::Gcljss));
    v.Elem("Gcl", &Self::Gcl);
    v.Elem("Fl", Lazy(&Self::FCosts, &TQdbCosts::Fl));
    v.Elem("Dedj", Lazy(&Self::FCosts, &TQdbCosts::Dedj));
    v.Elem("Dehj", Lazy(&Self::FCosts, &TQdbCosts::Dehj));
    v.Elem("Zhdj", &Self::Zhdj);
    v.Elem("Zhhj", &Self::Zhhj);
    v.Elem("IsZy", &Self::IsZy);
    v.Elem("IsPs", &Self::IsPs);
    v.Elem("IsZg", &Self::IsZg);
    v.Elem("IsFb", &Self::IsFb);
    v.Elem("Zgxj", Lazy(&Self::FCosts, &TQdbCosts::Zgxj));
    v.Elem("Zdxj", Lazy(&Self::FCosts, &TQdbCosts::Zdxj));
    v.Elem("Xmtz", &Self::Xmtz);
    v.Elem("Gznr", &Self::Gznr);
    v.Elem("Djgcwj", &Self::Djgcwj);
    v.Elem("DekId", Lazy(&Self::FCosts, &TQdbCosts::DekId));
    v.Elem("Ysdebh", Lazy(&Self::FCosts, &TQdbCosts::Ysdebh));
    v.Elem("Qdlb", Lazy(&Self::FCosts, &TQdbCosts::Qdlb));
    v.Elem("QdType", &Self::QdType);
    v.Elem("Sljsfs", Lazy(&Self::FCosts, &TQdbCosts::Sljsfs));
    v.Elem("Bjjcl", &Self::Bjjcl);
    v.Elem("Fybl", Lazy(&Self::FCosts, &TQdbCosts::Fybl));
    v.Elem("Bz", &Self::Bz);
    v.Elem("Zbbm", Lazy(&Self::FCosts, &TQdbCosts::Zbbm));
    v.Elem("Dergf", Lazy(&Self::FCosts, &TQdbCosts::Dergf));
    v.Elem("Dergfhj", Lazy(&Self::FCosts, &TQdbCosts::Dergfhj));
    v.Elem("Declf", Lazy(&Self::FCosts, &TQdbCosts::Declf));
    v.Elem("Declfhj", Lazy(&Self::FCosts, &TQdbCosts::Declfhj));
    v.Elem("Dejxf", Lazy(&Self::FCosts, &TQdbCosts::Dejxf));
    v.Elem("Dejxfhj", Lazy(&Self::FCosts, &TQdbCosts::Dejxfhj));
    v.Elem("Rgf", &Self::Rgf);
    v.Elem("Rgfhj", &Self::Rgfhj);
    v.Elem("Clf", &Self::Clf);
    v.Elem("Clfhj", Lazy(&Self::FCosts, &TQdbCosts::Clfhj));
    v.Elem("Jxf", &Self::Jxf);
    v.Elem("Jxfhj", &Self::Jxfhj);
    v.Elem("Zhfl", Lazy(&Self::FCosts, &TQdbCosts::Zhfl));
    v.Elem("Zhf", Lazy(&Self::FCosts, &TQdbCosts::Zhf));
    v.Elem("Zhfhj", Lazy(&Self::FCosts, &TQdbCosts::Zhfhj));
    v.Elem("Glfl", Lazy(&Self::FCosts, &TQdbCosts::Glfl));
    v.Elem("Glf", &Self::Glf);
    v.Elem("Glfhj", Lazy(&Self::FCosts, &TQdbCosts::Glfhj));
    v.Elem("Lrfl", Lazy(&Self::FCosts, &TQdbCosts::Lrfl));
    v.Elem("Lr", &Self::Lr);
    v.Elem("Lrhj", Lazy(&Self::FCosts, &TQdbCosts::Lrhj));
    v.Elem("Fxfl", Lazy(&Self::FCosts, &TQdbCosts::Fxfl));
    v.Elem("Fxf", Lazy(&Self::FCosts, &TQdbCosts::Fxf));
    v.Elem("Fxfhj", Lazy(&Self::FCosts, &TQdbCosts::Fxfhj));
    v.Elem("Zcdj", Lazy(&Self::FCosts, &TQdbCosts::Zcdj));
    v.Elem("Zchj", Lazy(&Self::FCosts, &TQdbCosts::Zchj));
    v.Elem("Sbdj", Lazy(&Self::FCosts, &TQdbCosts::Sbdj));
    v.Elem("Sbhj", Lazy(&Self::FCosts, &TQdbCosts::Sbhj));
    v.Elem("Zgdj", &Self::Zgdj);
    v.Elem("Zghj", Lazy(&Self::FCosts, &TQdbCosts::Zghj));
    v.Elem("Rgztfl", Lazy(&Self::FCosts, &TQdbCosts::Rgztfl));
    v.Elem("Rgztdj", Lazy(&Self::FCosts, &TQdbCosts::Rgztdj));
    v.Elem("Rgzthj", Lazy(&Self::FCosts, &TQdbCosts::Rgzthj));
    v.Elem("Clztfl", Lazy(&Self::FCosts, &TQdbCosts::Clztfl));
    v.Elem("Clztdj", Lazy(&Self::FCosts, &TQdbCosts::Clztdj));
    v.Elem("Clzthj", Lazy(&Self::FCosts, &TQdbCosts::Clzthj));
    v.Elem("Jxztfl", Lazy(&Self::FCosts, &TQdbCosts::Jxztfl));
    v.Elem("Jxztdj", Lazy(&Self::FCosts, &TQdbCosts::Jxztdj));
    v.Elem("Jxzthj", Lazy(&Self::FCosts, &TQdbCosts::Jxzthj));
    v.Elem("BjGcl", Lazy(&Self::FCosts, &TQdbCosts::BjGcl));
    v.Elem("BjDedj", Lazy(&Self::FCosts, &TQdbCosts::BjDedj));
    v.Elem("BjDehj", Lazy(&Self::FCosts, &TQdbCosts::BjDehj));
    v.Elem("BjZhhj", Lazy(&Self::FCosts, &TQdbCosts::BjZhhj));
    v.Elem("BjZhdj", Lazy(&Self::FCosts, &TQdbCosts::BjZhdj));
    v.Elem("BjDergf", Lazy(&Self::FCosts, &TQdbCosts::BjDergf));
    v.Elem("BjDergfhj", Lazy(&Self::FCosts, &TQdbCosts::BjDergfhj));
    v.Elem("BjDeclf", Lazy(&Self::FCosts, &TQdbCosts::BjDeclf));
    v.Elem("BjDeclfhj", Lazy(&Self::FCosts, &TQdbCosts::BjDeclfhj));
    v.Elem("BjDejxf", Lazy(&Self::FCosts, &TQdbCosts::BjDejxf));
    v.Elem("BjDejxfhj", Lazy(&Self::FCosts, &TQdbCosts::BjDejxfhj));
    v.Elem("BjRgf", Lazy(&Self::FCosts, &TQdbCosts::BjRgf));
    v.Elem("BjRgfhj", Lazy(&Self::FCosts, &TQdbCosts::BjRgfhj));
    v.Elem("BjClf", Lazy(&Self::FCosts, &TQdbCosts::BjClf));
    v.Elem("BjClfhj", Lazy(&Self::FCosts, &TQdbCosts::BjClfhj));
    v.Elem("BjJxf", Lazy(&Self::FCosts, &TQdbCosts::BjJxf));
    v.Elem("BjJxfhj", Lazy(&Self::FCosts, &TQdbCosts::BjJxfhj));
    v.Elem("BjZhf", Lazy(&Self::FCosts, &TQdbCosts::BjZhf));
    v.Elem("BjZhfhj", Lazy(&Self::FCosts, &TQdbCosts::BjZhfhj));
    v.Elem("Tzfl", Lazy(&Self::FCosts, &TQdbCosts::Tzfl));
    v.Elem("Tzhje", Lazy(&Self::FCosts, &TQdbCosts::Tzhje));
    v.Elem("ClggXh", &Self::ClggXh);
    v.Elem("Fylb", Lazy(&Self::FCosts, &TQdbCosts::Fylb));
    v.Elem("CalcByfl", &Self::CalcByfl);
  }

  // The fields only, without the variable cells; column 93 reads empty and ignores writes.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;
  // A new TRcjRec owned by the caller, this row its owner.
  std::unique_ptr<TStrRec> NewChild() const override;
  // The fields in the order of Fields. A memory copy (PacketSwitches.MemoryCopy) writes the
  // cost fields after the others, behind a flag, and only when the row has any; its text
  // fields stay UTF-8 (the file form converts them to code page 936).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // Every field but Xh emptied (the cost fields' block freed), QdType 0, the Booleans false,
  // Clmx emptied.
  void Clear() override;

  // A cost field (TQdbCosts): read without making the block of them, written into it.
  const TFieldStr& Cost(TFieldStr TQdbCosts::*field) const noexcept { return FCosts.Text(field); }
  void SetCost(TFieldStr TQdbCosts::*field, std::string_view text) { FCosts.SetText(field, text); }

  // The material detail list, made when first asked for (most rows never have one): not part
  // of the stream, XML or copies.
  TClmx& Clmx() const;
  // The number of its entries, without making it.
  int32_t ClmxCount() const noexcept;
  // Lets the list go; it is made again, empty, when next asked for.
  void ReleaseClmx() noexcept { FClmx.reset(); }

  // The Booleans and QdType ahead of the texts, where the base's tail padding takes them.
  int32_t QdType = 0;
  bool IsZy = false;
  bool IsPs = false;
  bool IsZg = false;
  bool IsFb = false;
  bool Bjjcl = false;
  bool CalcByfl = false;
  TFieldStr Xh;
  TFieldStr Xmbm;
  TFieldStr Xmmc;
  TFieldStr Dw;
  TFieldStr Xhl;
  TFieldStr Gcl;
  TFieldStr Zhdj;
  TFieldStr Zhhj;
  TFieldStr Xmtz;
  TFieldStr Gznr;
  TFieldStr Djgcwj;
  TFieldStr Bz;
  TFieldStr Rgf;
  TFieldStr Rgfhj;
  TFieldStr Clf;
  TFieldStr Jxf;
  TFieldStr Jxfhj;
  TFieldStr Glf;
  TFieldStr Lr;
  TFieldStr Zgdj;
  TFieldStr ClggXh;

private:
  static void BuildPropTable(TRecPropTable& table);
  TLazyTexts<TQdbCosts> FCosts;
  mutable std::unique_ptr<TClmx> FClmx;
};

// A text field of a bill-of-quantities row, kept in the row or among its cost fields: for
// tables that name row fields.
class TQdbText {
public:
  constexpr TQdbText(TFieldStr TQdbRec::*field) noexcept : FField(field) {}
  constexpr TQdbText(TFieldStr TQdbCosts::*cost) noexcept : FCost(cost) {}
  const TFieldStr& Of(const TQdbRec& row) const noexcept { return FField ? row.*FField : row.Cost(FCost); }

private:
  TFieldStr TQdbRec::*FField = nullptr;
  TFieldStr TQdbCosts::*FCost = nullptr;
};
