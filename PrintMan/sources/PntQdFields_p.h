// The field tables of the print model and the field forms they use, read at the end of
// PntQdModel.h and by nothing else. They live in a header because TFieldRecord's operations,
// inline in RecordFields.h, instantiate `Fields` in every file that streams, copies or writes a
// print-model element: an optimising compiler inlines those operations into the caller, which
// then needs the table itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/core/records/PacketXml.h"
#include "base/core/records/RecordFields.h"
#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"

namespace printman {

namespace pntqd_forms {

// The reals written with 14 decimals.
inline constexpr int kFixedDecimals = 14;
// Container attributes.
inline constexpr std::string_view kItemTypeAttr = "_ItemType";
inline constexpr std::string_view kAliasAttr = "_Alias";


// A caption list as the attribute `name`: while a whole model is written, the elements that carry
// one list (every item of a kind) share its text in the document, which then holds a list of some
// kilobytes once instead of once an item; else as any text.
void WritePntAlias(XmlNode e, std::string_view name, const TPntAlias& v);
inline void WritePntAttr(XmlNode e, std::string_view name, const std::string& v) { e.SetAttribute(name, v); }
inline void WritePntAttr(XmlNode e, std::string_view name, const TPntAlias& v) { WritePntAlias(e, name, v); }

// Texts and caption lists alike.
inline void ReadPntAttr(XmlNode e, std::string_view name, std::string& v) { XmlReadAttr(e, name, v); }
inline void ReadPntAttr(XmlNode e, std::string_view name, TPntAlias& v) { v = XmlReadAttr(e, name); }
inline void ReadPntStreamText(TStream& s, std::string& v) { StreamReadStr(s, v); }
inline void ReadPntStreamText(TStream& s, TPntAlias& v) {
  std::string text;
  StreamReadStr(s, text);
  v = text;
}

// -- The field forms of the print model ---------------------------------------------------------
// Each is a field of kind Own (RecordFields.h); the print model writes its XML whatever the
// packet switches say.
using record_fields::TMemberForms;

// A text or caption list written as an attribute when not empty; a text in the stream.
template <class M>
struct TPntAttrForm : TMemberForms<M> {
  template <class R>
  void Save(const R& rec, TStream& s) const { StreamWriteStr(s, std::string_view(rec.*this->Member)); }
  template <class R>
  void Load(R& rec, TStream& s, std::string_view) const { ReadPntStreamText(s, rec.*this->Member); }
  template <class R>
  void Write(const R& rec, XmlNode e, std::string_view name) const {
    if (!(rec.*this->Member).empty()) WritePntAttr(e, name, rec.*this->Member);
  }
  template <class R>
  void Read(R& rec, XmlNode e, std::string_view name) const { ReadPntAttr(e, name, rec.*this->Member); }
};

// The same in the stream form only.
template <class M>
struct TPntQuietForm : TPntAttrForm<M> {
  template <class R>
  void Write(const R&, XmlNode, std::string_view) const {}
  template <class R>
  void Read(R&, XmlNode, std::string_view) const {}
};

// A text child element, left out when empty.
template <class M>
struct TPntTextForm : TMemberForms<M> {
  template <class R>
  void Write(const R& rec, XmlNode e, std::string_view name) const {
    if (!(rec.*this->Member).empty()) XmlWriteStr(e, name, rec.*this->Member);
  }
  template <class R>
  void Read(R& rec, XmlNode e, std::string_view name) const { XmlReadStr(e, name, rec.*this->Member); }
};

// A real child element in the general form (`Decimals` 0) or with that many decimals, left out
// when 0.
template <class M, int Decimals>
struct TPntRealForm : TMemberForms<M> {
  template <class R>
  void Write(const R& rec, XmlNode e, std::string_view name) const {
    const double v = rec.*this->Member;
    if (v == 0) return;
    if constexpr (Decimals == 0) XmlWriteFloat(e, name, v);
    else XmlWriteStr(e, name, platform::FloatToStrFixed(v, Decimals));
  }
  template <class R>
  void Read(R& rec, XmlNode e, std::string_view name) const { XmlReadFloat(e, name, rec.*this->Member); }
};

// A member kept out of the stream, of copies and of reading: only emptied and swapped (a list
// the system never fills). The lists and the variables below add their forms.
template <class M>
struct TPntKeptForm {
  M Member;
  template <class R>
  void Save(const R&, TStream&) const {}
  template <class R>
  void Load(R&, TStream&, std::string_view) const {}
  template <class R>
  void Write(const R&, XmlNode, std::string_view) const {}
  template <class R>
  void Read(R&, XmlNode, std::string_view) const {}
  template <class R>
  void Copy(R&, const R&) const {}
  template <class R>
  void Clear(R& rec) const { rec.*Member = {}; }
  template <class R>
  void Swap(R& a, R& b) const {
    using std::swap;
    swap(a.*Member, b.*Member);
  }
};

// An owned list: the count and the items in the stream; in XML a container element, left out
// when empty, with "_ItemType" and "_Alias" unless `Alias` is null, holding one element per
// item named by its class. Copies leave it as it is.
template <class M>
struct TPntListForm : TPntKeptForm<M> {
  const char* Alias = nullptr;
  template <class R>
  void Save(const R& rec, TStream& s) const {
    const auto& list = rec.*this->Member;
    StreamWriteInt(s, list.Count());
    for (const auto& item : list) item->SaveToStream(s);
  }
  // A count below 0 or above the bytes left (every item takes some) is refused before
  // anything is allocated.
  template <class R>
  void Load(R& rec, TStream& s, std::string_view name) const {
    auto& list = rec.*this->Member;
    using TItem = typename std::remove_cvref_t<decltype(list)>::value_type;
    int32_t count = 0;
    StreamReadInt(s, count);
    if (count < 0 || count > s.Remaining())
      throw EReadError("列表 " + std::string(name) + " 的项数错误: " + std::to_string(count));
    for (int32_t i = 0; i < count; ++i) {
      auto item = std::make_unique<TItem>();
      item->LoadFromStream(s);
      list.Add(std::move(item));
    }
  }
  template <class R>
  void Write(const R& rec, XmlNode e, std::string_view name) const {
    const auto& list = rec.*this->Member;
    using TItem = typename std::remove_cvref_t<decltype(list)>::value_type;
    if (list.Empty()) return;
    XmlNode container = e.AppendElement(name);
    for (const auto& item : list) item->XMLEnCode(container.AppendElement(item->ClassName()));
    if (Alias) {
      container.SetAttribute(kItemTypeAttr, TItem::StaticClass().Name());
      container.SetAttribute(kAliasAttr, Alias);
    }
  }
  template <class R>
  void Read(R& rec, XmlNode e, std::string_view name) const {
    auto& list = rec.*this->Member;
    using TItem = typename std::remove_cvref_t<decltype(list)>::value_type;
    list.Clear();
    XmlNode container = XmlFindChild(e, name);
    for (XmlNode child = container.FirstChild(); child; child = child.NextSibling()) {
      if (!child.IsElement()) continue;
      auto item = std::make_unique<TItem>();
      item->XMLDecode(child);
      list.Add(std::move(item));
    }
  }
};

// The variables: child elements before every other field (a variable with an empty name or
// value is left out); not read back, not streamed, not copied.
template <class M>
struct TPntVarsForm : TPntKeptForm<M> {
  template <class R>
  void Write(const R& rec, XmlNode e, std::string_view) const {
    for (const TVarRec& var : rec.*this->Member)
      if (!var.Name.empty() && !var.Value.empty()) XmlWriteStr(e, var.Name, var.Value);
  }
};

template <class M>
TPntAttrForm<M> PntAttr(M m) { return {{m}}; }
template <class M>
TPntQuietForm<M> PntQuiet(M m) { return {{{m}}}; }
template <class M>
TPntTextForm<M> PntText(M m) { return {{m}}; }
template <class M>
TPntRealForm<M, 0> PntReal(M m) { return {{m}}; }
// Reals written with 14 decimals.
template <class M>
TPntRealForm<M, kFixedDecimals> PntFixed(M m) { return {{m}}; }
template <class M>
TPntListForm<M> PntList(M m, const char* alias) { return {{m}, alias}; }
template <class M>
TPntListForm<M> PntBareList(M m) { return {{m}, nullptr}; }
template <class M>
TPntKeptForm<M> PntUnused(M m) { return {m}; }
template <class M>
TPntVarsForm<M> PntVars(M m) { return {{m}}; }

}  // namespace pntqd_forms

// -- Field tables ---------------------------------------------------------------------------------

template <class V>
void TPntFjfybItem::Fields(V& v) {
  using namespace pntqd_forms;
  v.Own("", PntVars(&Self::VarList));
  v.Own("_AtrAlias", PntAttr(&Self::AtrAlias));
  v.Own("Xh", PntText(&Self::Xh));
  v.Own("Fydh", PntText(&Self::Fydh));
  v.Own("Fymc", PntText(&Self::Fymc));
  v.Own("Jsgs", PntText(&Self::Jsgs));
  v.Own("Fl", PntReal(&Self::Fl));
  v.Own("Dj", PntReal(&Self::Dj));
  v.Own("Hj", PntReal(&Self::Hj));
  v.Own("Bz", PntText(&Self::Bz));
  v.Own("Cc", PntText(&Self::Cc));
}

template <class V>
void TPntClItem::Fields(V& v) {
  using namespace pntqd_forms;
  v.Own("", PntVars(&Self::VarList));
  v.Own("_AtrAlias", PntAttr(&Self::AtrAlias));
  v.Own("Xh", PntText(&Self::Xh));
  v.Own("Cldm", PntText(&Self::Cldm));
  v.Own("CldmId", PntText(&Self::CldmId));
  v.Own("Clmc", PntText(&Self::Clmc));
  v.Own("Cldw", PntText(&Self::Cldw));
  v.Own("Clsl", PntReal(&Self::Clsl));
  v.Own("Clhl", PntFixed(&Self::Clhl));
  v.Own("Cldj", PntReal(&Self::Cldj));
  v.Own("Cldej", PntReal(&Self::Cldej));
  v.Own("Clhj", PntFixed(&Self::Clhj));
  v.Own("Zgdj", PntReal(&Self::Zgdj));
  v.Own("Zghj", PntFixed(&Self::Zghj));
  v.Own("Bz", PntText(&Self::Bz));
  v.Own("Cj", PntText(&Self::Cj));
  v.Own("Cd", PntText(&Self::Cd));
  v.Own("Pp", PntText(&Self::Pp));
  v.Own("Cltzxs", PntReal(&Self::Cltzxs));
  v.Own("", PntUnused(&Self::PhList));
}


namespace pntqd_forms {

// The first fields of division rows and of first and last items, in their order.
template <class V, class R>
void RowHeadFields(V& v) {
  v.Own("", PntVars(&R::VarList));
  v.Own("_AtrAlias", PntAttr(&R::AtrAlias));
  v.Own("Xh", PntText(&R::Xh));
  v.Own("Bm", PntText(&R::Bm));
  v.Own("Mc", PntText(&R::Mc));
  v.Own("Dw", PntText(&R::Dw));
  v.Own("Bz", PntText(&R::Bz));
  v.Own("Gcl", PntText(&R::Gcl));
  v.Own("Zhdj", PntReal(&R::Zhdj));
  v.Own("Zhhj", PntReal(&R::Zhhj));
}

}  // namespace pntqd_forms

// Division items and subtotals.
template <class V>
void TPntFbItem::Fields(V& v) {
  using namespace pntqd_forms;
  RowHeadFields<V, Self>(v);
  v.Own("Rgfh", PntReal(&Self::Rgfh));
  v.Own("Clfh", PntReal(&Self::Clfh));
  v.Own("Jxfh", PntReal(&Self::Jxfh));
  v.Own("Zhfh", PntReal(&Self::Zhfh));
  v.Own("Zgjh", PntReal(&Self::Zgjh));
  v.Own("Zchj", PntReal(&Self::Zchj));
  v.Own("Sbhj", PntReal(&Self::Sbhj));
  v.Own("Cshj", PntReal(&Self::Cshj));
  v.Own("Glfh", PntReal(&Self::Glfh));
  v.Own("Lrfh", PntReal(&Self::Lrfh));
  v.Own("Gfh", PntReal(&Self::Gfh));
  v.Own("Fxfh", PntReal(&Self::Fxfh));
  v.Own("Sjhj", PntReal(&Self::Sjhj));
  v.Own("Decdfhj", PntReal(&Self::Decdfhj));
  v.Own("Rjch", PntReal(&Self::Rjch));
  v.Own("Cjch", PntReal(&Self::Cjch));
  v.Own("Jjch", PntReal(&Self::Jjch));
  v.Own("Hjc", PntReal(&Self::Hjc));
  v.Own("DeRgfh", PntReal(&Self::DeRgfh));
  v.Own("DeClfh", PntReal(&Self::DeClfh));
  v.Own("DeJxfh", PntReal(&Self::DeJxfh));
  v.Own("DeZhfh", PntReal(&Self::DeZhfh));
  v.Own("Rgzthj", PntReal(&Self::Rgzthj));
  v.Own("Clzthj", PntReal(&Self::Clzthj));
  v.Own("Jxzthj", PntReal(&Self::Jxzthj));
  v.Own("Fchj", PntReal(&Self::Fchj));
  v.Own("Jghj", PntReal(&Self::Jghj));
  v.Own("Bjssbhj", PntReal(&Self::Bjssbhj));
  v.Own("BjZhhj", PntReal(&Self::BjZhhj));
  v.Own("BjRgfh", PntReal(&Self::BjRgfh));
  v.Own("BjClfh", PntReal(&Self::BjClfh));
  v.Own("BjJxfh", PntReal(&Self::BjJxfh));
  v.Own("BjGlfh", PntReal(&Self::BjGlfh));
  v.Own("BjLrh", PntReal(&Self::BjLrh));
  v.Own("BjDeRgfh", PntReal(&Self::BjDeRgfh));
  v.Own("BjDeClfh", PntReal(&Self::BjDeClfh));
  v.Own("BjDeJxfh", PntReal(&Self::BjDeJxfh));
  v.Own("BjZhfh", PntReal(&Self::BjZhfh));
  v.Own("Aqwmsgcshj", PntReal(&Self::Aqwmsgcshj));
  v.Own("Zfyshj", PntReal(&Self::Zfyshj));
  v.Own("Qtfhj", PntReal(&Self::Qtfhj));
}

// First and last items.
template <class V>
void TPntEndItem::Fields(V& v) {
  using namespace pntqd_forms;
  RowHeadFields<V, Self>(v);
}

namespace pntqd_forms {

// The fourteen category lists of BOQ and quota items, in their order. ORDER: TPntCostFields.
template <class V, class R>
void CategoryLists(V& v) {
  v.Own("RgCLList", PntList(&R::RgCLList, "人工"));
  v.Own("FcCLList", PntList(&R::FcCLList, "辅材"));
  v.Own("ZcCLList", PntList(&R::ZcCLList, "主材"));
  v.Own("SbCLList", PntList(&R::SbCLList, "设备"));
  v.Own("PbCLList", PntList(&R::PbCLList, "配合"));
  v.Own("JxCLList", PntList(&R::JxCLList, "机械"));
  v.Own("JxgCLList", PntList(&R::JxgCLList, "机械工"));
  v.Own("FxCLList", PntList(&R::FxCLList, "解析材料"));
  v.Own("PbjxCLList", PntList(&R::PbjxCLList, "配合解析"));
  v.Own("JxjxCLList", PntList(&R::JxjxCLList, "机械解析"));
  v.Own("ZgCLList", PntList(&R::ZgCLList, "暂估材料"));
  v.Own("ZyCLList", PntList(&R::ZyCLList, "主要材料"));
  v.Own("PsCLList", PntList(&R::PsCLList, "评审材料"));
  v.Own("QtCLList", PntList(&R::QtCLList, "其它材料"));
}

// The fields from Zhdj to Jxzthj, which both item classes have in this order.
template <class V, class R>
void CostsToJxzthj(V& v) {
  v.Own("Zhdj", PntReal(&R::Zhdj));
  v.Own("Zhhj", PntReal(&R::Zhhj));
  v.Own("Rgf", PntReal(&R::Rgf));
  v.Own("Rgfh", PntReal(&R::Rgfh));
  v.Own("Clf", PntReal(&R::Clf));
  v.Own("Clfh", PntReal(&R::Clfh));
  v.Own("Jxf", PntReal(&R::Jxf));
  v.Own("Jxfh", PntReal(&R::Jxfh));
  v.Own("Zhf", PntReal(&R::Zhf));
  v.Own("Zhfh", PntReal(&R::Zhfh));
  v.Own("Zgj", PntReal(&R::Zgj));
  v.Own("Zgjh", PntReal(&R::Zgjh));
  v.Own("Zcdj", PntReal(&R::Zcdj));
  v.Own("Zchj", PntReal(&R::Zchj));
  v.Own("Sbdj", PntReal(&R::Sbdj));
  v.Own("Sbhj", PntReal(&R::Sbhj));
  v.Own("Csdj", PntReal(&R::Csdj));
  v.Own("Cshj", PntReal(&R::Cshj));
  v.Own("Glfl", PntReal(&R::Glfl));
  v.Own("Glf", PntReal(&R::Glf));
  v.Own("Glfh", PntReal(&R::Glfh));
  v.Own("Lrfl", PntReal(&R::Lrfl));
  v.Own("Lrf", PntReal(&R::Lrf));
  v.Own("Lrfh", PntReal(&R::Lrfh));
  v.Own("Gf", PntReal(&R::Gf));
  v.Own("Gfh", PntReal(&R::Gfh));
  v.Own("Fxf", PntReal(&R::Fxf));
  v.Own("Fxfh", PntReal(&R::Fxfh));
  v.Own("Sjdj", PntReal(&R::Sjdj));
  v.Own("Sjhj", PntReal(&R::Sjhj));
  v.Own("Decdfdj", PntReal(&R::Decdfdj));
  v.Own("Decdfhj", PntReal(&R::Decdfhj));
  v.Own("Rjc", PntReal(&R::Rjc));
  v.Own("Rjch", PntReal(&R::Rjch));
  v.Own("Cjc", PntReal(&R::Cjc));
  v.Own("Cjch", PntReal(&R::Cjch));
  v.Own("Jjc", PntReal(&R::Jjc));
  v.Own("Jjch", PntReal(&R::Jjch));
  v.Own("Djc", PntReal(&R::Djc));
  v.Own("Hjc", PntReal(&R::Hjc));
  v.Own("Fcdj", PntReal(&R::Fcdj));
  v.Own("Fchj", PntReal(&R::Fchj));
  v.Own("DeRgf", PntReal(&R::DeRgf));
  v.Own("DeRgfh", PntReal(&R::DeRgfh));
  v.Own("DeClf", PntReal(&R::DeClf));
  v.Own("DeClfh", PntReal(&R::DeClfh));
  v.Own("DeJxf", PntReal(&R::DeJxf));
  v.Own("DeJxfh", PntReal(&R::DeJxfh));
  v.Own("DeZhf", PntReal(&R::DeZhf));
  v.Own("DeZhfh", PntReal(&R::DeZhfh));
  v.Own("Rgztdj", PntReal(&R::Rgztdj));
  v.Own("Rgzthj", PntReal(&R::Rgzthj));
  v.Own("Clztdj", PntReal(&R::Clztdj));
  v.Own("Clzthj", PntReal(&R::Clzthj));
  v.Own("Jxztdj", PntReal(&R::Jxztdj));
  v.Own("Jxzthj", PntReal(&R::Jxzthj));
}

// The fields from Jgdj to Qtclfh.
template <class V, class R>
void CostsJgdjToQtclfh(V& v) {
  v.Own("Jgdj", PntReal(&R::Jgdj));
  v.Own("Jghj", PntReal(&R::Jghj));
  v.Own("Bjssbdj", PntReal(&R::Bjssbdj));
  v.Own("Bjssbhj", PntReal(&R::Bjssbhj));
  v.Own("BjZhdj", PntReal(&R::BjZhdj));
  v.Own("BjZhhj", PntReal(&R::BjZhhj));
  v.Own("BjRgf", PntReal(&R::BjRgf));
  v.Own("BjRgfh", PntReal(&R::BjRgfh));
  v.Own("BjClf", PntReal(&R::BjClf));
  v.Own("BjClfh", PntReal(&R::BjClfh));
  v.Own("BjJxf", PntReal(&R::BjJxf));
  v.Own("BjJxfh", PntReal(&R::BjJxfh));
  v.Own("BjGlf", PntReal(&R::BjGlf));
  v.Own("BjGlfh", PntReal(&R::BjGlfh));
  v.Own("BjLr", PntReal(&R::BjLr));
  v.Own("BjLrh", PntReal(&R::BjLrh));
  v.Own("BjDeRgf", PntReal(&R::BjDeRgf));
  v.Own("BjDeRgfh", PntReal(&R::BjDeRgfh));
  v.Own("BjDeClf", PntReal(&R::BjDeClf));
  v.Own("BjDeClfh", PntReal(&R::BjDeClfh));
  v.Own("BjDeJxf", PntReal(&R::BjDeJxf));
  v.Own("BjDeJxfh", PntReal(&R::BjDeJxfh));
  v.Own("Qtclf", PntReal(&R::Qtclf));
  v.Own("Qtclfh", PntReal(&R::Qtclfh));
}

// The fields from Rgjjtzdj to Csfl.
template <class V, class R>
void CostsRgjjtzdjToCsfl(V& v) {
  v.Own("Rgjjtzdj", PntReal(&R::Rgjjtzdj));
  v.Own("Rgjjtzhj", PntReal(&R::Rgjjtzhj));
  v.Own("Jsrgjjdj", PntReal(&R::Jsrgjjdj));
  v.Own("Jsrgjjhj", PntReal(&R::Jsrgjjhj));
  v.Own("Jsrgjjtzdj", PntReal(&R::Jsrgjjtzdj));
  v.Own("Jsrgjjtzhj", PntReal(&R::Jsrgjjtzhj));
  v.Own("Aqwmsgcsdj", PntReal(&R::Aqwmsgcsdj));
  v.Own("Aqwmsgcshj", PntReal(&R::Aqwmsgcshj));
  v.Own("Zfysdj", PntReal(&R::Zfysdj));
  v.Own("Zfyshj", PntReal(&R::Zfyshj));
  v.Own("Qtfdj", PntReal(&R::Qtfdj));
  v.Own("Qtfhj", PntReal(&R::Qtfhj));
  v.Own("Rgztfl", PntReal(&R::Rgztfl));
  v.Own("Clztfl", PntReal(&R::Clztfl));
  v.Own("Jxztfl", PntReal(&R::Jxztfl));
  v.Own("Fxffl", PntReal(&R::Fxffl));
  v.Own("Gffl", PntReal(&R::Gffl));
  v.Own("Aqwmsgcsfl", PntReal(&R::Aqwmsgcsfl));
  v.Own("Zfysfl", PntReal(&R::Zfysfl));
  v.Own("Qtfyfl", PntReal(&R::Qtfyfl));
  v.Own("Sjfl", PntReal(&R::Sjfl));
  v.Own("Csfl", PntReal(&R::Csfl));
}

}  // namespace pntqd_forms

template <class V>
void TPntQdItem::Fields(V& v) {
  using namespace pntqd_forms;
  v.Own("", PntVars(&Self::VarList));
  v.Own("_AtrAlias", PntAttr(&Self::AtrAlias));
  v.Own("Xh", PntText(&Self::Xh));
  v.Own("Xh1", PntText(&Self::Xh1));
  v.Own("Bm", PntText(&Self::Bm));
  v.Own("Mc", PntText(&Self::Mc));
  v.Own("Tz", PntText(&Self::Tz));
  v.Own("GZNR", PntText(&Self::GZNR));
  v.Own("Jsgz", PntText(&Self::Jsgz));
  v.Own("Dw", PntText(&Self::Dw));
  v.Own("Bz", PntText(&Self::Bz));
  v.Own("Gcl", PntText(&Self::Gcl));
  v.Own("Gcljss", PntText(&Self::Gcljss));
  CostsToJxzthj<V, Self>(v);
  v.Own("Zycldj", PntReal(&Self::Zycldj));
  v.Own("Zyclhj", PntReal(&Self::Zyclhj));
  CostsJgdjToQtclfh<V, Self>(v);
  v.Own("QdZdxj", PntReal(&Self::QdZdxj));
  v.Own("Qdzgxj", PntReal(&Self::Qdzgxj));
  CostsRgjjtzdjToCsfl<V, Self>(v);
  v.Own("Grdjs", PntText(&Self::Grdjs));
  v.Own("AllCLList", PntList(&Self::CLList, "全部材料"));
  CategoryLists<V, Self>(v);
  v.Own("DEList", PntList(&Self::DeList, "定额"));
  v.Own("FjfybList", PntList(&Self::FjfybList, "综合单价计算表"));
}

template <class V>
void TPntDeItem::Fields(V& v) {
  using namespace pntqd_forms;
  v.Own("", PntVars(&Self::VarList));
  v.Own("_AtrAlias", PntAttr(&Self::AtrAlias));
  v.Own("Xh", PntText(&Self::Xh));
  v.Own("Xh1", PntText(&Self::Xh1));
  v.Own("Bm", PntText(&Self::Bm));
  v.Own("Mc", PntText(&Self::Mc));
  v.Own("Dw", PntText(&Self::Dw));
  v.Own("Sm", PntText(&Self::Sm));
  v.Own("Bz", PntText(&Self::Bz));
  v.Own("Gcl", PntText(&Self::Gcl));
  v.Own("Hl", PntFixed(&Self::Hl));
  v.Own("Gcljss", PntText(&Self::Gcljss));
  CostsToJxzthj<V, Self>(v);
  CostsJgdjToQtclfh<V, Self>(v);
  v.Own("Qtjxf", PntReal(&Self::Qtjxf));
  v.Own("Qtjxfh", PntReal(&Self::Qtjxfh));
  CostsRgjjtzdjToCsfl<V, Self>(v);
  v.Own("Clmx", PntList(&Self::Clmx, "定额材料"));
  CategoryLists<V, Self>(v);
  v.Own("JsbList", PntBareList(&Self::FjfybList));
}

template <class V>
void TPntXmItem::Fields(V& v) {
  using namespace pntqd_forms;
  v.Own("", PntQuiet(&Self::AtrAlias));
  v.Bin(&Self::IsFxTab);
  v.Bin(&Self::IsQdTab);
  v.Own("FBList", PntList(&Self::FbList, "分部"));
  v.Own("QDList", PntList(&Self::QdList, "清单"));
  v.Own("DEList", PntList(&Self::DeList, "定额"));
  v.Own("FBXJList", PntList(&Self::FbXjList, "小计"));
  v.Own("FirstXmList", PntList(&Self::FirstXmList, "首项"));
  v.Own("LastXmList", PntList(&Self::LastXmList, "尾项"));
}

template <class V>
void TPntQdTable::Fields(V& v) {
  using namespace pntqd_forms;
  v.Own("", PntVars(&Self::VarList));
  v.Own("_Alias", PntAttr(&Self::Alias));
  v.Own("_AtrAlias", PntAttr(&Self::AtrAlias));
  v.Own("Gcmc", PntText(&Self::Gcmc));
  v.Own("Bdmc", PntText(&Self::Bdmc));
  v.Bin(&Self::IsFxTab);
  v.Bin(&Self::IsQdTab);
  v.Own("XMList", PntList(&Self::XmList, "数据项目"));
}

}  // namespace printman
