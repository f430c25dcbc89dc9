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

#include "base/core/records/DataList.h"
#include "biddata/model/GenTblBaseRec.h"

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

  std::string Cldm;
  std::string Clmc;
  std::string Dw;
  std::string Dj;
  std::string Sl;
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
    v.Elem("Sm", &Self::Sm);
    v.Elem("Jsjs", &Self::Jsjs);
    v.Elem("Jsjssm", &Self::Jsjssm);
    v.Elem("Jsjsje", &Self::Jsjsje);
    v.Elem("Xhl", &Self::Xhl);
    v.Elem("Gcljss", &Self::Gcljss);
    v.Elem("Gcl", &Self::Gcl);
    v.Elem("Fl", &Self::Fl);
    v.Elem("Dedj", &Self::Dedj);
    v.Elem("Dehj", &Self::Dehj);
    v.Elem("Zhdj", &Self::Zhdj);
    v.Elem("Zhhj", &Self::Zhhj);
    v.Elem("IsZy", &Self::IsZy);
    v.Elem("IsPs", &Self::IsPs);
    v.Elem("IsZg", &Self::IsZg);
    v.Elem("IsFb", &Self::IsFb);
    v.Elem("Zgxj", &Self::Zgxj);
    v.Elem("Zdxj", &Self::Zdxj);
    v.Elem("Xmtz", &Self::Xmtz);
    v.Elem("Gznr", &Self::Gznr);
    v.Elem("Djgcwj", &Self::Djgcwj);
    v.Elem("DekId", &Self::DekId);
    v.Elem("Ysdebh", &Self::Ysdebh);
    v.Elem("Qdlb", &Self::Qdlb);
    v.Elem("QdType", &Self::QdType);
    v.Elem("Sljsfs", &Self::Sljsfs);
    v.Elem("Bjjcl", &Self::Bjjcl);
    v.Elem("Fybl", &Self::Fybl);
    v.Elem("Bz", &Self::Bz);
    v.Elem("Zbbm", &Self::Zbbm);
    v.Elem("Dergf", &Self::Dergf);
    v.Elem("Dergfhj", &Self::Dergfhj);
    v.Elem("Declf", &Self::Declf);
    v.Elem("Declfhj", &Self::Declfhj);
    v.Elem("Dejxf", &Self::Dejxf);
    v.Elem("Dejxfhj", &Self::Dejxfhj);
    v.Elem("Rgf", &Self::Rgf);
    v.Elem("Rgfhj", &Self::Rgfhj);
    v.Elem("Clf", &Self::Clf);
    v.Elem("Clfhj", &Self::Clfhj);
    v.Elem("Jxf", &Self::Jxf);
    v.Elem("Jxfhj", &Self::Jxfhj);
    v.Elem("Zhfl", &Self::Zhfl);
    v.Elem("Zhf", &Self::Zhf);
    v.Elem("Zhfhj", &Self::Zhfhj);
    v.Elem("Glfl", &Self::Glfl);
    v.Elem("Glf", &Self::Glf);
    v.Elem("Glfhj", &Self::Glfhj);
    v.Elem("Lrfl", &Self::Lrfl);
    v.Elem("Lr", &Self::Lr);
    v.Elem("Lrhj", &Self::Lrhj);
    v.Elem("Fxfl", &Self::Fxfl);
    v.Elem("Fxf", &Self::Fxf);
    v.Elem("Fxfhj", &Self::Fxfhj);
    v.Elem("Zcdj", &Self::Zcdj);
    v.Elem("Zchj", &Self::Zchj);
    v.Elem("Sbdj", &Self::Sbdj);
    v.Elem("Sbhj", &Self::Sbhj);
    v.Elem("Zgdj", &Self::Zgdj);
    v.Elem("Zghj", &Self::Zghj);
    v.Elem("Rgztfl", &Self::Rgztfl);
    v.Elem("Rgztdj", &Self::Rgztdj);
    v.Elem("Rgzthj", &Self::Rgzthj);
    v.Elem("Clztfl", &Self::Clztfl);
    v.Elem("Clztdj", &Self::Clztdj);
    v.Elem("Clzthj", &Self::Clzthj);
    v.Elem("Jxztfl", &Self::Jxztfl);
    v.Elem("Jxztdj", &Self::Jxztdj);
    v.Elem("Jxzthj", &Self::Jxzthj);
    v.Elem("BjGcl", &Self::BjGcl);
    v.Elem("BjDedj", &Self::BjDedj);
    v.Elem("BjDehj", &Self::BjDehj);
    v.Elem("BjZhhj", &Self::BjZhhj);
    v.Elem("BjZhdj", &Self::BjZhdj);
    v.Elem("BjDergf", &Self::BjDergf);
    v.Elem("BjDergfhj", &Self::BjDergfhj);
    v.Elem("BjDeclf", &Self::BjDeclf);
    v.Elem("BjDeclfhj", &Self::BjDeclfhj);
    v.Elem("BjDejxf", &Self::BjDejxf);
    v.Elem("BjDejxfhj", &Self::BjDejxfhj);
    v.Elem("BjRgf", &Self::BjRgf);
    v.Elem("BjRgfhj", &Self::BjRgfhj);
    v.Elem("BjClf", &Self::BjClf);
    v.Elem("BjClfhj", &Self::BjClfhj);
    v.Elem("BjJxf", &Self::BjJxf);
    v.Elem("BjJxfhj", &Self::BjJxfhj);
    v.Elem("BjZhf", &Self::BjZhf);
    v.Elem("BjZhfhj", &Self::BjZhfhj);
    v.Elem("Tzfl", &Self::Tzfl);
    v.Elem("Tzhje", &Self::Tzhje);
    v.Elem("ClggXh", &Self::ClggXh);
    v.Elem("Fylb", &Self::Fylb);
    v.Elem("CalcByfl", &Self::CalcByfl);
  }

  // The fields only, without the variable cells; column 93 reads empty and ignores writes.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;
  // A new TRcjRec owned by the caller, this row its owner.
  std::unique_ptr<TStrRec> NewChild() const override;
  // Every field but Xh emptied, QdType 0, the Booleans false, Clmx emptied.
  void Clear() override;

  // The material detail list, made when first asked for (most rows never have one): not part
  // of the stream, XML or copies.
  TClmx& Clmx() const;
  // The number of its entries, without making it.
  int32_t ClmxCount() const noexcept;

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
  TFieldStr Sm;
  TFieldStr Jsjs;
  TFieldStr Jsjssm;
  TFieldStr Jsjsje;
  TFieldStr Xhl;
  TFieldStr Gcljss;
  TFieldStr Gcl;
  TFieldStr Fl;
  TFieldStr Dedj;
  TFieldStr Dehj;
  TFieldStr Zhdj;
  TFieldStr Zhhj;
  TFieldStr Zgxj;
  TFieldStr Zdxj;
  TFieldStr Xmtz;
  TFieldStr Gznr;
  TFieldStr Djgcwj;
  TFieldStr DekId;
  TFieldStr Ysdebh;
  TFieldStr Qdlb;
  TFieldStr Sljsfs;
  TFieldStr Fybl;
  TFieldStr Bz;
  TFieldStr Zbbm;
  TFieldStr Dergf;
  TFieldStr Dergfhj;
  TFieldStr Declf;
  TFieldStr Declfhj;
  TFieldStr Dejxf;
  TFieldStr Dejxfhj;
  TFieldStr Rgf;
  TFieldStr Rgfhj;
  TFieldStr Clf;
  TFieldStr Clfhj;
  TFieldStr Jxf;
  TFieldStr Jxfhj;
  TFieldStr Zhfl;
  TFieldStr Zhf;
  TFieldStr Zhfhj;
  TFieldStr Glfl;
  TFieldStr Glf;
  TFieldStr Glfhj;
  TFieldStr Lrfl;
  TFieldStr Lr;
  TFieldStr Lrhj;
  TFieldStr Fxfl;
  TFieldStr Fxf;
  TFieldStr Fxfhj;
  TFieldStr Zcdj;
  TFieldStr Zchj;
  TFieldStr Sbdj;
  TFieldStr Sbhj;
  TFieldStr Zgdj;
  TFieldStr Zghj;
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
  TFieldStr Tzfl;
  TFieldStr Tzhje;
  TFieldStr ClggXh;
  TFieldStr Fylb;

private:
  static void BuildPropTable(TRecPropTable& table);
  mutable std::unique_ptr<TClmx> FClmx;
};
