// The bill-of-quantities print model: the in-memory form of the print data that the built-in
// bill-of-quantities source fills and writes as XML. A table TPntQdTable holds data items
// (TPntXmItem); a data item holds division items, BOQ items with their quota items and material
// lists, division subtotals, or first and last items. Every element but the data item carries
// free name/value variables; every element carries a caption list for report designers.
//
// Each class states its fields once in `Fields(V&)`, in declaration order, and gets the record
// protocol from TFieldRecord (base/core/records/RecordFields.h), whose visitors (XML, stream,
// copy, clear, swap) walk that table, each field in a form of the print model's own. Every
// element reads its stream into a fresh element and takes it over only when everything was read
// (kReadsWhole). The field tables are in PntQdFields_p.h, read at the end of this header, since
// every file that uses the protocol inline needs them. The XML form:
//   base packet fields, the variables as child elements (a variable with an empty name or value
//   is left out), the attributes "_Alias"/"_AtrAlias", the fields (empty texts and zero reals
//   left out; reals in the general 15-digit form, Clhl/Clhj/Zghj/Hl with 14 decimals), then
//   every non-empty list as a container element with "_ItemType" and "_Alias".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/records/DataPacket.h"
#include "base/core/records/RecordFields.h"

namespace printman {

// A caption list: one text shared by the many elements that carry the same list.
class TPntAlias {
public:
  TPntAlias() = default;
  TPntAlias(std::string_view text)
      : FText(text.empty() ? nullptr : std::make_shared<const std::string>(text)) {}
  TPntAlias(const std::string& text) : TPntAlias(std::string_view(text)) {}
  TPntAlias(const char* text) : TPntAlias(std::string_view(text)) {}
  bool empty() const noexcept { return !FText; }
  std::string_view view() const noexcept { return FText ? std::string_view(*FText) : std::string_view(); }
  operator std::string_view() const noexcept { return view(); }
  void clear() noexcept { FText.reset(); }
  // The same for every copy of one list (the shared text); none when empty.
  const void* Identity() const noexcept { return FText.get(); }
  friend bool operator==(const TPntAlias& a, std::string_view b) noexcept { return a.view() == b; }

private:
  std::shared_ptr<const std::string> FText;
};

// One variable of a print element (not the macro engine's variable record).
struct TVarRec {
  std::string Name;
  std::string Value;
};
using TPntVarList = std::vector<TVarRec>;

// An owning list of print elements.
template <class T>
class TPntList {
public:
  using value_type = T;
  T* Add(std::unique_ptr<T> item) {
    FItems.push_back(std::move(item));
    return FItems.back().get();
  }
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  bool Empty() const noexcept { return FItems.empty(); }
  T* Item(int32_t i) const { return FItems[static_cast<size_t>(i)].get(); }
  T* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  // Removes and frees item i.
  void Delete(int32_t i) { FItems.erase(FItems.begin() + i); }
  // Removes the first item and hands it over.
  std::unique_ptr<T> TakeFirst() {
    std::unique_ptr<T> item = std::move(FItems.front());
    FItems.erase(FItems.begin());
    return item;
  }
  void Clear() noexcept { FItems.clear(); }
  void Swap(TPntList& other) noexcept { FItems.swap(other.FItems); }
  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

private:
  std::vector<std::unique_ptr<T>> FItems;
};

// -- Element classes ------------------------------------------------------------------------------

// A fee row (a composite unit price line).
class TPntFjfybItem : public TFieldRecord<TPntFjfybItem> {
  LUMTREX_CLASS(TPntFjfybItem, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v);
  TPntAlias AtrAlias;
  std::string Xh, Fydh, Fymc, Jsgs;
  double Fl = 0, Dj = 0, Hj = 0;
  std::string Bz, Cc;
  TPntVarList VarList;
};

class CLItem;

// A material of a BOQ or quota item; created as CLItem.
class TPntClItem : public TFieldRecord<TPntClItem> {
  LUMTREX_CLASS(TPntClItem, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  TPntClItem();
  ~TPntClItem() override;
  template <class V>
  static void Fields(V& v);
  // The fields and, unlike the other elements, the variables (a new copy of each, in order).
  void AssignFrom(const TDataPacket* source) override;

  TPntAlias AtrAlias;
  std::string Xh, Cldm, CldmId, Clmc, Cldw;
  double Clsl = 0, Clhl = 0, Cldj = 0, Cldej = 0, Clhj = 0, Zgdj = 0, Zghj = 0;
  std::string Bz, Cj, Cd, Pp;
  double Cltzxs = 0;
  TPntVarList VarList;
  // Unused by the system: always empty and never written.
  TPntList<CLItem> PhList;
};

class CLItem : public TPntClItem {
  LUMTREX_CLASS(CLItem, TPntClItem)
};

// A division row.
class TPntFbItem : public TFieldRecord<TPntFbItem> {
  LUMTREX_CLASS(TPntFbItem, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v);
  TPntAlias AtrAlias;
  std::string Xh, Bm, Mc, Dw, Bz, Gcl;
  double Zhdj = 0, Zhhj = 0, Rgfh = 0, Clfh = 0, Jxfh = 0, Zhfh = 0, Zgjh = 0, Zchj = 0, Sbhj = 0,
         Cshj = 0, Glfh = 0, Lrfh = 0, Gfh = 0, Fxfh = 0, Sjhj = 0, Decdfhj = 0, Rjch = 0, Cjch = 0,
         Jjch = 0, Hjc = 0, DeRgfh = 0, DeClfh = 0, DeJxfh = 0, DeZhfh = 0, Rgzthj = 0, Clzthj = 0,
         Jxzthj = 0, Fchj = 0, Jghj = 0, Bjssbhj = 0, BjZhhj = 0, BjRgfh = 0, BjClfh = 0, BjJxfh = 0,
         BjGlfh = 0, BjLrh = 0, BjDeRgfh = 0, BjDeClfh = 0, BjDeJxfh = 0, BjZhfh = 0, Aqwmsgcshj = 0,
         Zfyshj = 0, Qtfhj = 0;
  TPntVarList VarList;
};

// The subtotal of a division.
class TPntFbXjItem : public TPntFbItem {
  LUMTREX_CLASS(TPntFbXjItem, TPntFbItem)
};

// The fields of the first and last items.
class TPntEndItem : public TFieldRecord<TPntEndItem> {
  LUMTREX_CLASS(TPntEndItem, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v);
  TPntAlias AtrAlias;
  std::string Xh, Bm, Mc, Dw, Bz, Gcl;
  double Zhdj = 0, Zhhj = 0;
  TPntVarList VarList;
};

// An item before the data.
class TPntFirstXmItem : public TPntEndItem {
  LUMTREX_CLASS(TPntFirstXmItem, TPntEndItem)
};

// An item after the data.
class TPntLastXmItem : public TPntEndItem {
  LUMTREX_CLASS(TPntLastXmItem, TPntEndItem)
};

// What BOQ items and quota items share: the fields present in both (each class's field table
// names them in its own order) and the fourteen category material lists.
struct TPntCostFields {
  TPntAlias AtrAlias;
  std::string Xh, Xh1, Bm, Mc, Dw, Bz, Gcl, Gcljss;
  double Zhdj = 0, Zhhj = 0, Rgf = 0, Rgfh = 0, Clf = 0, Clfh = 0, Jxf = 0, Jxfh = 0, Zhf = 0, Zhfh = 0,
         Zgj = 0, Zgjh = 0, Zcdj = 0, Zchj = 0, Sbdj = 0, Sbhj = 0, Csdj = 0, Cshj = 0, Glfl = 0, Glf = 0,
         Glfh = 0, Lrfl = 0, Lrf = 0, Lrfh = 0, Gf = 0, Gfh = 0, Fxf = 0, Fxfh = 0, Sjdj = 0, Sjhj = 0,
         Decdfdj = 0, Decdfhj = 0, Rjc = 0, Rjch = 0, Cjc = 0, Cjch = 0, Jjc = 0, Jjch = 0, Djc = 0, Hjc = 0,
         Fcdj = 0, Fchj = 0, DeRgf = 0, DeRgfh = 0, DeClf = 0, DeClfh = 0, DeJxf = 0, DeJxfh = 0, DeZhf = 0,
         DeZhfh = 0, Rgztdj = 0, Rgzthj = 0, Clztdj = 0, Clzthj = 0, Jxztdj = 0, Jxzthj = 0, Jgdj = 0,
         Jghj = 0, Bjssbdj = 0, Bjssbhj = 0, BjZhdj = 0, BjZhhj = 0, BjRgf = 0, BjRgfh = 0, BjClf = 0,
         BjClfh = 0, BjJxf = 0, BjJxfh = 0, BjGlf = 0, BjGlfh = 0, BjLr = 0, BjLrh = 0, BjDeRgf = 0,
         BjDeRgfh = 0, BjDeClf = 0, BjDeClfh = 0, BjDeJxf = 0, BjDeJxfh = 0, Qtclf = 0, Qtclfh = 0,
         Rgjjtzdj = 0, Rgjjtzhj = 0, Jsrgjjdj = 0, Jsrgjjhj = 0, Jsrgjjtzdj = 0, Jsrgjjtzhj = 0,
         Aqwmsgcsdj = 0, Aqwmsgcshj = 0, Zfysdj = 0, Zfyshj = 0, Qtfdj = 0, Qtfhj = 0, Rgztfl = 0,
         Clztfl = 0, Jxztfl = 0, Fxffl = 0, Gffl = 0, Aqwmsgcsfl = 0, Zfysfl = 0, Qtfyfl = 0, Sjfl = 0,
         Csfl = 0;
  TPntList<CLItem> RgCLList, FcCLList, ZcCLList, SbCLList, PbCLList, JxCLList, JxgCLList, FxCLList,
      PbjxCLList, JxjxCLList, ZgCLList, ZyCLList, PsCLList, QtCLList;
  TPntList<TPntFjfybItem> FjfybList;
  TPntVarList VarList;
};

// A quota item.
class TPntDeItem : public TFieldRecord<TPntDeItem>, public TPntCostFields {
  LUMTREX_CLASS(TPntDeItem, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v);
  std::string Sm;
  double Hl = 0;
  double Qtjxf = 0, Qtjxfh = 0;
  TPntList<CLItem> Clmx;
  // The quota's own quantity (Hl is it per BOQ unit): the analysis works its quantity per unit
  // out exactly from it. Not a print field.
  double FxQuantity = 0;
};

// A bill-of-quantities item.
class TPntQdItem : public TFieldRecord<TPntQdItem>, public TPntCostFields {
  LUMTREX_CLASS(TPntQdItem, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v);
  std::string Tz, GZNR, Jsgz;
  double Zycldj = 0, Zyclhj = 0;
  double QdZdxj = 0, Qdzgxj = 0;
  std::string Grdjs;
  TPntList<CLItem> CLList;
  TPntList<TPntDeItem> DeList;
  // The BOQ quantity the analysis divides by (1 for none). Not a print field.
  double FxDivisor = 1;
};

// One data item (one print row group).
class TPntXmItem : public TFieldRecord<TPntXmItem> {
  LUMTREX_CLASS(TPntXmItem, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v);
  TPntAlias AtrAlias;  // never written to XML
  TPntList<TPntFbItem> FbList;
  TPntList<TPntQdItem> QdList;
  TPntList<TPntDeItem> DeList;
  TPntList<TPntFbXjItem> FbXjList;
  TPntList<TPntFirstXmItem> FirstXmList;
  TPntList<TPntLastXmItem> LastXmList;
  bool IsFxTab = false;
  bool IsQdTab = false;
};

// The whole print data; its XML text is the packet XML form with the root "VqDataPacket".
class TPntQdTable : public TFieldRecord<TPntQdTable> {
  LUMTREX_CLASS(TPntQdTable, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v);
  // The packet's XML form; every element that carries one caption list refers to one copy of
  // it in the document (see WritePntAlias).
  void XMLEnCode(platform::XmlNode element) const override;
  std::string Alias;
  TPntAlias AtrAlias;
  TPntList<TPntXmItem> XmList;
  std::string Gcmc;
  std::string Bdmc;
  TPntVarList VarList;
  bool IsFxTab = false;
  bool IsQdTab = false;
};

}  // namespace printman

// Instantiated in PntQdModel.cpp.
extern template class TFieldRecord<printman::TPntFjfybItem>;
extern template class TFieldRecord<printman::TPntClItem>;
extern template class TFieldRecord<printman::TPntFbItem>;
extern template class TFieldRecord<printman::TPntEndItem>;
extern template class TFieldRecord<printman::TPntDeItem>;
extern template class TFieldRecord<printman::TPntQdItem>;
extern template class TFieldRecord<printman::TPntXmItem>;
extern template class TFieldRecord<printman::TPntQdTable>;

#include "PrintMan/sources/PntQdFields_p.h"
