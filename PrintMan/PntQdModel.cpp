/*
 * Derives the stream form, XML form, copying, clearing and swapping of the print records from one
 * field table per record. A record's Fields template lists its members in order and hands each to
 * a visitor, whose type decides what is done with it. The TPntRecord methods run the base class's
 * part first, then build the matching visitor and pass it to Fields. Saving and loading recurse
 * through the list fields, so one call on a table covers everything beneath it. XML finds fields
 * by name, but the stream holds no names and depends on reader and writer walking the same table
 * in the same order.
 */
#include "PrintMan/PntQdModel.h"

#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"

namespace printman {

// The reals written with 14 decimals.
constexpr int kFixedDecimals = 14;
// Container attributes.
constexpr std::string_view kItemTypeAttr = "_ItemType";
// On a list container this attribute is written but not read back, since TXmlReader::List ignores
// the caption and finds the container by its element name. TPntQdTable uses the same attribute
// name on its own element, where it does carry a field.
constexpr std::string_view kAliasAttr = "_Alias";

namespace pnt_fields {

// Texts and caption lists alike.
void ReadAttrInto(XmlNode e, std::string_view name, std::string& v) { XmlReadAttr(e, name, v); }
// A TPntAlias is filled by assignment from a text instead of by reference. Having both overloads
// lets the readers use one call for either member type, with the type of the member choosing
// between them.
void ReadAttrInto(XmlNode e, std::string_view name, TPntAlias& v) { v = XmlReadAttr(e, name); }
void ReadStreamInto(TStream& s, std::string& v) { StreamReadStr(s, v); }
// Reads into a local first, so an exception from the stream leaves the alias with its old value.
void ReadStreamInto(TStream& s, TPntAlias& v) {
  std::string text;
  StreamReadStr(s, text);
  v = text;
}

// -- Field kinds a field table uses -----------------------------------------------------------
//   Vars(member)                 the variables (XML child elements before the attributes)
//   Attr(name, member)           a text written as an attribute
//   Text(name, member)           a text child element, left out when empty
//   Real(name, member)           a real child element in the general form, left out when 0
//   Fixed(name, member)          a real child element with 14 decimals, left out when 0
//   Quiet(member), Flag(member)  a text / a Boolean kept in the stream form only
//   List(name, member, alias)    an owned list: a container element with "_ItemType", "_Alias"
//   BareList(name, member)       the same container without attributes
//   Unused(member)               an owned list that is only cleared

template <class R>
class TXmlWriter {
public:
  // Writes the XML form. Empty texts, zero reals and empty lists produce no output, so a document
  // cannot tell such a value from a field that is absent. The record is held by reference and must
  // outlive the visitor.
  TXmlWriter(const R& rec, XmlNode element) : FRec(rec), FElement(element) {}
  template <class M>
  void Vars(M m) {
    // The variable's own name becomes the element name, so a variable without a name cannot be
    // written; one without a value is skipped as well. TXmlReader::Vars does nothing, which makes
    // these elements output for other readers of the document.
    for (const TVarRec& var : FRec.*m)
      if (!var.Name.empty() && !var.Value.empty()) XmlWriteStr(FElement, var.Name, var.Value);
  }
  template <class M>
  void Attr(std::string_view name, M m) {
    // The conversion to string_view lets this line serve std::string and TPntAlias members alike.
    if (!(FRec.*m).empty()) FElement.SetAttribute(name, std::string_view(FRec.*m));
  }
  template <class M>
  void Text(std::string_view name, M m) {
    if (!(FRec.*m).empty()) XmlWriteStr(FElement, name, FRec.*m);
  }
  template <class M>
  void Real(std::string_view name, M m) {
    if (FRec.*m != 0) XmlWriteFloat(FElement, name, FRec.*m);
  }
  template <class M>
  void Fixed(std::string_view name, M m) {
    // The test looks at the unrounded value: 1.25 is written as 1.25000000000000, and 1e-16, which
    // is not 0, is still written, as a zero with 14 decimals.
    if (FRec.*m != 0) XmlWriteStr(FElement, name, platform::FloatToStrFixed(FRec.*m, kFixedDecimals));
  }
  template <class M>
  void Quiet(M) {}
  template <class M>
  void Flag(M) {}
  template <class M>
  void List(std::string_view name, M m, std::string_view alias) {
    // Items returns an empty node for an empty list, so the attributes are added only where a
    // container was made. They can follow the children because attributes belong to the element
    // itself, not to its content.
    if (XmlNode container = Items(name, FRec.*m)) {
      using TItem = typename std::remove_cvref_t<decltype(FRec.*m)>::value_type;
      container.SetAttribute(kItemTypeAttr, TItem::StaticClass().Name());
      container.SetAttribute(kAliasAttr, alias);
    }
  }
  template <class M>
  void BareList(std::string_view name, M m) {
    Items(name, FRec.*m);
  }
  template <class M>
  void Unused(M) {}

private:
  template <class L>
  XmlNode Items(std::string_view name, const L& list) {
    if (list.Empty()) return {};
    XmlNode container = FElement.AppendElement(name);
    // Each child element is named after the item's own class and the item encodes itself into it,
    // which is how nested lists get written.
    for (const auto& item : list) item->XMLEnCode(container.AppendElement(item->ClassName()));
    return container;
  }
  const R& FRec;
  XmlNode FElement;
};

// Reads the XML form straight into the given record. Vars, Quiet, Flag and Unused do nothing here,
// so those members keep whatever the record held before decoding.
template <class R>
class TXmlReader {
public:
  TXmlReader(R& rec, XmlNode element) : FRec(rec), FElement(element) {}
  template <class M>
  void Vars(M) {}
  template <class M>
  void Attr(std::string_view name, M m) {
    ReadAttrInto(FElement, name, FRec.*m);
  }
  template <class M>
  void Text(std::string_view name, M m) {
    XmlReadStr(FElement, name, FRec.*m);
  }
  template <class M>
  void Real(std::string_view name, M m) {
    XmlReadFloat(FElement, name, FRec.*m);
  }
  template <class M>
  void Fixed(std::string_view name, M m) {
    // Needs no counterpart to the 14 decimals: fixed and general notation are read by the same
    // call.
    XmlReadFloat(FElement, name, FRec.*m);
  }
  template <class M>
  void Quiet(M) {}
  template <class M>
  void Flag(M) {}
  template <class M>
  void List(std::string_view name, M m, std::string_view) {
    BareList(name, m);
  }
  template <class M>
  void BareList(std::string_view name, M m) {
    auto& list = FRec.*m;
    using TItem = typename std::remove_cvref_t<decltype(list)>::value_type;
    // Cleared before the items are read, so decoding twice into one record replaces the items
    // instead of doubling them.
    list.Clear();
    XmlNode container = XmlFindChild(FElement, name);
    for (XmlNode child = container.FirstChild(); child; child = child.NextSibling()) {
      // Text or comments between the items are nodes too; without this test each would become an
      // extra blank item.
      if (!child.IsElement()) continue;
      auto item = std::make_unique<TItem>();
      // The item type comes from the member's declaration. Neither the child's element name nor
      // "_ItemType" is checked, so every child element is decoded as a TItem.
      item->XMLDecode(child);
      list.Add(std::move(item));
    }
  }
  template <class M>
  void Unused(M) {}

private:
  R& FRec;
  XmlNode FElement;
};

// Writes the stream form. Unlike the XML writer it writes empty texts and zeros too: a value is
// known by its position alone, and leaving one out would shift all that follow. Vars and Unused
// write nothing, and their counterparts in TStreamReader read nothing.
template <class R>
class TStreamWriter {
public:
  TStreamWriter(const R& rec, TStream& stream) : FRec(rec), FStream(stream) {}
  template <class M>
  void Vars(M) {}
  template <class M>
  void Attr(std::string_view, M m) {
    StreamWriteStr(FStream, std::string_view(FRec.*m));
  }
  template <class M>
  void Text(std::string_view, M m) {
    StreamWriteStr(FStream, FRec.*m);
  }
  template <class M>
  void Real(std::string_view, M m) {
    StreamWriteDouble(FStream, FRec.*m);
  }
  template <class M>
  void Fixed(std::string_view, M m) {
    // The stream takes the double itself, so the 14 decimals of the XML form do not round it here.
    StreamWriteDouble(FStream, FRec.*m);
  }
  template <class M>
  void Quiet(M m) {
    StreamWriteStr(FStream, std::string_view(FRec.*m));
  }
  template <class M>
  void Flag(M m) {
    StreamWriteBool(FStream, FRec.*m);
  }
  template <class M>
  void List(std::string_view name, M m, std::string_view) {
    BareList(name, m);
  }
  template <class M>
  void BareList(std::string_view, M m) {
    const auto& list = FRec.*m;
    // The count goes first so that the reader knows where the list ends. An empty list is written
    // as a 0, whereas the XML form leaves its container out.
    StreamWriteInt(FStream, list.Count());
    for (const auto& item : list) item->SaveToStream(FStream);
  }
  template <class M>
  void Unused(M) {}

private:
  const R& FRec;
  TStream& FStream;
};

// Reads what TStreamWriter wrote. Each method must take exactly the value its namesake there
// writes, or every later field is read from the wrong place. It is meant for a newly made record,
// as LoadFromStream supplies.
template <class R>
class TStreamReader {
public:
  TStreamReader(R& rec, TStream& stream) : FRec(rec), FStream(stream) {}
  template <class M>
  void Vars(M) {}
  template <class M>
  void Attr(std::string_view, M m) {
    ReadStreamInto(FStream, FRec.*m);
  }
  template <class M>
  void Text(std::string_view, M m) {
    StreamReadStr(FStream, FRec.*m);
  }
  template <class M>
  void Real(std::string_view, M m) {
    StreamReadDouble(FStream, FRec.*m);
  }
  template <class M>
  void Fixed(std::string_view, M m) {
    StreamReadDouble(FStream, FRec.*m);
  }
  template <class M>
  void Quiet(M m) {
    ReadStreamInto(FStream, FRec.*m);
  }
  template <class M>
  void Flag(M m) {
    StreamReadBool(FStream, FRec.*m);
  }
  template <class M>
  void List(std::string_view name, M m, std::string_view) {
    // The name is passed on only for the error text; nothing in the stream is matched against it.
    BareList(name, m);
  }
  // A count below 0 or above the bytes left (every item takes some) is refused before
  // anything is allocated.
  template <class M>
  void BareList(std::string_view name, M m) {
    auto& list = FRec.*m;
    using TItem = typename std::remove_cvref_t<decltype(list)>::value_type;
    int32_t count = 0;
    StreamReadInt(FStream, count);
    if (count < 0 || count > FStream.Remaining())
      throw EReadError("列表 " + std::string(name) + " 的项数错误: " + std::to_string(count));
    // The list is not cleared first, because the record being filled is new. With 40 bytes left a
    // count of 41 is refused above; a count of 40 gets through, and the items' own reads then
    // decide whether the data suffices.
    for (int32_t i = 0; i < count; ++i) {
      auto item = std::make_unique<TItem>();
      item->LoadFromStream(FStream);
      // An item joins the list only once it has loaded completely; if its load throws, the
      // unique_ptr frees it.
      list.Add(std::move(item));
    }
  }
  template <class M>
  void Unused(M) {}

private:
  R& FRec;
  TStream& FStream;
};

// Texts, reals and Booleans; lists and variables stay as they are.
template <class R>
class TCopier {
public:
  // Source and destination share one field table, so a field added there is copied without any
  // change here, unless it is a list or a variable.
  TCopier(R& dest, const R& source) : FDest(dest), FSource(source) {}
  template <class M>
  void Vars(M) {}
  template <class M>
  void Attr(std::string_view, M m) {
    FDest.*m = FSource.*m;
  }
  template <class M>
  void Text(std::string_view, M m) {
    FDest.*m = FSource.*m;
  }
  template <class M>
  void Real(std::string_view, M m) {
    FDest.*m = FSource.*m;
  }
  template <class M>
  void Fixed(std::string_view, M m) {
    FDest.*m = FSource.*m;
  }
  template <class M>
  void Quiet(M m) {
    FDest.*m = FSource.*m;
  }
  template <class M>
  void Flag(M m) {
    FDest.*m = FSource.*m;
  }
  template <class M>
  void List(std::string_view, M, std::string_view) {}
  template <class M>
  void BareList(std::string_view, M) {}
  template <class M>
  void Unused(M) {}

private:
  R& FDest;
  const R& FSource;
};

// Resets every kind of field, including those the stream and XML forms pass over. An Unused list
// is emptied here too, so nothing survives a Clear by being left out of the saved forms.
template <class R>
class TClearer {
public:
  explicit TClearer(R& rec) : FRec(rec) {}
  template <class M>
  void Vars(M m) {
    (FRec.*m).clear();
  }
  template <class M>
  void Attr(std::string_view, M m) {
    (FRec.*m).clear();
  }
  template <class M>
  void Text(std::string_view, M m) {
    (FRec.*m).clear();
  }
  template <class M>
  void Real(std::string_view, M m) {
    FRec.*m = 0;
  }
  template <class M>
  void Fixed(std::string_view, M m) {
    FRec.*m = 0;
  }
  template <class M>
  void Quiet(M m) {
    (FRec.*m).clear();
  }
  template <class M>
  void Flag(M m) {
    FRec.*m = false;
  }
  template <class M>
  void List(std::string_view, M m, std::string_view) {
    (FRec.*m).Clear();
  }
  template <class M>
  void BareList(std::string_view, M m) {
    (FRec.*m).Clear();
  }
  template <class M>
  void Unused(M m) {
    (FRec.*m).Clear();
  }

private:
  R& FRec;
};

// Exchanges every kind of field, the variables and Unused lists included. After a stream load
// those two therefore come from the new record, not from the old content. Lists are exchanged
// whole, without copying items.
template <class R>
class TSwapper {
public:
  TSwapper(R& a, R& b) : FA(a), FB(b) {}
  template <class M>
  void Vars(M m) {
    (FA.*m).swap(FB.*m);
  }
  template <class M>
  void Attr(std::string_view, M m) {
    std::swap(FA.*m, FB.*m);
  }
  template <class M>
  void Text(std::string_view, M m) {
    std::swap(FA.*m, FB.*m);
  }
  template <class M>
  void Real(std::string_view, M m) {
    std::swap(FA.*m, FB.*m);
  }
  template <class M>
  void Fixed(std::string_view, M m) {
    std::swap(FA.*m, FB.*m);
  }
  template <class M>
  void Quiet(M m) {
    std::swap(FA.*m, FB.*m);
  }
  template <class M>
  void Flag(M m) {
    std::swap(FA.*m, FB.*m);
  }
  template <class M>
  void List(std::string_view, M m, std::string_view) {
    (FA.*m).Swap(FB.*m);
  }
  template <class M>
  void BareList(std::string_view, M m) {
    (FA.*m).Swap(FB.*m);
  }
  template <class M>
  void Unused(M m) {
    (FA.*m).Swap(FB.*m);
  }

private:
  R& FA;
  R& FB;
};

}  // namespace pnt_fields

// -- The protocol from the field tables -----------------------------------------------------------

template <class TRec, class TBase>
void TPntRecord<TRec, TBase>::SaveToStream(TStream& stream) const {
  // The base part goes first, and LoadFromStream reads it first; the two must stay in step.
  TBase::SaveToStream(stream);
  pnt_fields::TStreamWriter<TRec> v(static_cast<const TRec&>(*this), stream);
  TRec::Fields(v);
}

template <class TRec, class TBase>
void TPntRecord<TRec, TBase>::LoadFromStream(TStream& stream) {
  // Everything is read into a separate record, so an exception part way leaves this one unchanged.
  // The stream is not moved back in that case.
  TRec fresh;
  // The qualified call runs just the base class's part; calling fresh.LoadFromStream would enter
  // this method again without end.
  fresh.TBase::LoadFromStream(stream);
  pnt_fields::TStreamReader<TRec> v(fresh, stream);
  TRec::Fields(v);
  // The last step, and noexcept, so the record changes entirely or not at all. The old content
  // moves into fresh and is released with it on return.
  SwapContent(fresh);
}

template <class TRec, class TBase>
void TPntRecord<TRec, TBase>::AssignFrom(const TDataPacket* source) {
  // Runs before the type test, so the base class sees every source, also one that is not a TRec.
  // In that case the fields of this level stay as they were.
  TBase::AssignFrom(source);
  const TRec* from = ObjectAs<TRec>(source);
  if (!from || from == this) return;
  pnt_fields::TCopier<TRec> v(static_cast<TRec&>(*this), *from);
  TRec::Fields(v);
}

template <class TRec, class TBase>
void TPntRecord<TRec, TBase>::Clear() {
  TBase::Clear();
  pnt_fields::TClearer<TRec> v(static_cast<TRec&>(*this));
  TRec::Fields(v);
}

template <class TRec, class TBase>
void TPntRecord<TRec, TBase>::XMLEnCode(platform::XmlNode element) const {
  // Called on the element made for this record; the caller creates and names it, as
  // TXmlWriter::Items does for list items.
  TBase::XMLEnCode(element);
  pnt_fields::TXmlWriter<TRec> v(static_cast<const TRec&>(*this), element);
  TRec::Fields(v);
}

template <class TRec, class TBase>
void TPntRecord<TRec, TBase>::XMLDecode(platform::XmlNode element) {
  // Fills the record in place, without the separate copy that LoadFromStream uses, so fields read
  // before an exception keep their new values.
  TBase::XMLDecode(element);
  pnt_fields::TXmlReader<TRec> v(static_cast<TRec&>(*this), element);
  TRec::Fields(v);
}

// The parameter is a TDataPacket but must really be a TRec, since the cast below is unchecked.
// LoadFromStream meets this by passing a record of its own type. Being noexcept, the exchange must
// not throw: an escaping exception would end the program.
template <class TRec, class TBase>
void TPntRecord<TRec, TBase>::SwapContent(TDataPacket& fresh) noexcept {
  TBase::SwapContent(fresh);
  pnt_fields::TSwapper<TRec> v(static_cast<TRec&>(*this), static_cast<TRec&>(fresh));
  TRec::Fields(v);
}

// -- Field tables ---------------------------------------------------------------------------------

template <class V>
void TPntFjfybItem::Fields(V& v) {
  // The order of these lines is the stream layout: here five texts from AtrAlias to Jsgs, three
  // doubles, then Bz and Cc. Moving, adding or removing a line in any of these tables makes
  // streams saved earlier unreadable, while the quoted names matter to the XML form. Vars stands
  // first so that the variables precede the other child elements.
  v.Vars(&Self::VarList);
  v.Attr("_AtrAlias", &Self::AtrAlias);
  v.Text("Xh", &Self::Xh);
  v.Text("Fydh", &Self::Fydh);
  v.Text("Fymc", &Self::Fymc);
  v.Text("Jsgs", &Self::Jsgs);
  v.Real("Fl", &Self::Fl);
  v.Real("Dj", &Self::Dj);
  v.Real("Hj", &Self::Hj);
  v.Text("Bz", &Self::Bz);
  v.Text("Cc", &Self::Cc);
}

template <class V>
void TPntClItem::Fields(V& v) {
  v.Vars(&Self::VarList);
  v.Attr("_AtrAlias", &Self::AtrAlias);
  v.Text("Xh", &Self::Xh);
  v.Text("Cldm", &Self::Cldm);
  v.Text("CldmId", &Self::CldmId);
  v.Text("Clmc", &Self::Clmc);
  v.Text("Cldw", &Self::Cldw);
  v.Real("Clsl", &Self::Clsl);
  // Clhl, Clhj and Zghj use Fixed and the other reals Real; this changes their XML text but not
  // their stream form.
  v.Fixed("Clhl", &Self::Clhl);
  v.Real("Cldj", &Self::Cldj);
  v.Real("Cldej", &Self::Cldej);
  v.Fixed("Clhj", &Self::Clhj);
  v.Real("Zgdj", &Self::Zgdj);
  v.Fixed("Zghj", &Self::Zghj);
  v.Text("Bz", &Self::Bz);
  v.Text("Cj", &Self::Cj);
  v.Text("Cd", &Self::Cd);
  v.Text("Pp", &Self::Pp);
  v.Real("Cltzxs", &Self::Cltzxs);
  // Takes no part in either saved form or in copying, but is listed so that Clear empties it and
  // SwapContent exchanges it. Loading from a stream thus leaves it as a new record has it, while
  // XMLDecode does not touch it.
  v.Unused(&Self::PhList);
}

TPntClItem::TPntClItem() = default;
TPntClItem::~TPntClItem() = default;

// TCopier passes over variables, so they are copied here after the table's fields. A source of
// another class, or the record itself, leaves VarList alone.
void TPntClItem::AssignFrom(const TDataPacket* source) {
  TPntRecord::AssignFrom(source);
  if (const auto* from = ObjectAs<TPntClItem>(source); from && from != this) VarList = from->VarList;
}

// Division items and subtotals.
template <class V>
void TPntFbItem::Fields(V& v) {
  v.Vars(&Self::VarList);
  v.Attr("_AtrAlias", &Self::AtrAlias);
  v.Text("Xh", &Self::Xh);
  v.Text("Bm", &Self::Bm);
  v.Text("Mc", &Self::Mc);
  v.Text("Dw", &Self::Dw);
  v.Text("Bz", &Self::Bz);
  // Gcl is a text among real amounts, so its characters are kept as they are. A text "0" is
  // written to XML, where a real 0 would be left out.
  v.Text("Gcl", &Self::Gcl);
  v.Real("Zhdj", &Self::Zhdj);
  v.Real("Zhhj", &Self::Zhhj);
  v.Real("Rgfh", &Self::Rgfh);
  v.Real("Clfh", &Self::Clfh);
  v.Real("Jxfh", &Self::Jxfh);
  v.Real("Zhfh", &Self::Zhfh);
  v.Real("Zgjh", &Self::Zgjh);
  v.Real("Zchj", &Self::Zchj);
  v.Real("Sbhj", &Self::Sbhj);
  v.Real("Cshj", &Self::Cshj);
  v.Real("Glfh", &Self::Glfh);
  v.Real("Lrfh", &Self::Lrfh);
  v.Real("Gfh", &Self::Gfh);
  v.Real("Fxfh", &Self::Fxfh);
  v.Real("Sjhj", &Self::Sjhj);
  v.Real("Decdfhj", &Self::Decdfhj);
  v.Real("Rjch", &Self::Rjch);
  v.Real("Cjch", &Self::Cjch);
  v.Real("Jjch", &Self::Jjch);
  v.Real("Hjc", &Self::Hjc);
  v.Real("DeRgfh", &Self::DeRgfh);
  v.Real("DeClfh", &Self::DeClfh);
  v.Real("DeJxfh", &Self::DeJxfh);
  v.Real("DeZhfh", &Self::DeZhfh);
  v.Real("Rgzthj", &Self::Rgzthj);
  v.Real("Clzthj", &Self::Clzthj);
  v.Real("Jxzthj", &Self::Jxzthj);
  v.Real("Fchj", &Self::Fchj);
  v.Real("Jghj", &Self::Jghj);
  v.Real("Bjssbhj", &Self::Bjssbhj);
  v.Real("BjZhhj", &Self::BjZhhj);
  v.Real("BjRgfh", &Self::BjRgfh);
  v.Real("BjClfh", &Self::BjClfh);
  v.Real("BjJxfh", &Self::BjJxfh);
  v.Real("BjGlfh", &Self::BjGlfh);
  v.Real("BjLrh", &Self::BjLrh);
  v.Real("BjDeRgfh", &Self::BjDeRgfh);
  v.Real("BjDeClfh", &Self::BjDeClfh);
  v.Real("BjDeJxfh", &Self::BjDeJxfh);
  v.Real("BjZhfh", &Self::BjZhfh);
  v.Real("Aqwmsgcshj", &Self::Aqwmsgcshj);
  v.Real("Zfyshj", &Self::Zfyshj);
  v.Real("Qtfhj", &Self::Qtfhj);
}

// First and last items.
template <class V>
void TPntEndItem::Fields(V& v) {
  // The same fields as the start of TPntFbItem, which continues with further amounts. The two are
  // therefore not interchangeable in a stream.
  v.Vars(&Self::VarList);
  v.Attr("_AtrAlias", &Self::AtrAlias);
  v.Text("Xh", &Self::Xh);
  v.Text("Bm", &Self::Bm);
  v.Text("Mc", &Self::Mc);
  v.Text("Dw", &Self::Dw);
  v.Text("Bz", &Self::Bz);
  v.Text("Gcl", &Self::Gcl);
  v.Real("Zhdj", &Self::Zhdj);
  v.Real("Zhhj", &Self::Zhhj);
}

namespace {

// The fourteen category lists of BOQ and quota items, in their order. ORDER: TPntCostFields.
template <class V, class R>
void CategoryLists(V& v) {
  // Names and captions affect the XML form; in the stream only the order counts, and fourteen
  // counts are written even when all the lists are empty.
  v.List("RgCLList", &R::RgCLList, "人工");
  v.List("FcCLList", &R::FcCLList, "辅材");
  v.List("ZcCLList", &R::ZcCLList, "主材");
  v.List("SbCLList", &R::SbCLList, "设备");
  v.List("PbCLList", &R::PbCLList, "配合");
  v.List("JxCLList", &R::JxCLList, "机械");
  v.List("JxgCLList", &R::JxgCLList, "机械工");
  v.List("FxCLList", &R::FxCLList, "解析材料");
  v.List("PbjxCLList", &R::PbjxCLList, "配合解析");
  v.List("JxjxCLList", &R::JxjxCLList, "机械解析");
  v.List("ZgCLList", &R::ZgCLList, "暂估材料");
  v.List("ZyCLList", &R::ZyCLList, "主要材料");
  v.List("PsCLList", &R::PsCLList, "评审材料");
  v.List("QtCLList", &R::QtCLList, "其它材料");
}

// The fields from Zhdj to Jxzthj, which both item classes have in this order.
template <class V, class R>
void CostsToJxzthj(V& v) {
  // R is the record class, named explicitly by the caller because it cannot be deduced from v.
  // Both item tables call this helper, so a change here alters the stream layout of both.
  v.Real("Zhdj", &R::Zhdj);
  v.Real("Zhhj", &R::Zhhj);
  v.Real("Rgf", &R::Rgf);
  v.Real("Rgfh", &R::Rgfh);
  v.Real("Clf", &R::Clf);
  v.Real("Clfh", &R::Clfh);
  v.Real("Jxf", &R::Jxf);
  v.Real("Jxfh", &R::Jxfh);
  v.Real("Zhf", &R::Zhf);
  v.Real("Zhfh", &R::Zhfh);
  v.Real("Zgj", &R::Zgj);
  v.Real("Zgjh", &R::Zgjh);
  v.Real("Zcdj", &R::Zcdj);
  v.Real("Zchj", &R::Zchj);
  v.Real("Sbdj", &R::Sbdj);
  v.Real("Sbhj", &R::Sbhj);
  v.Real("Csdj", &R::Csdj);
  v.Real("Cshj", &R::Cshj);
  v.Real("Glfl", &R::Glfl);
  v.Real("Glf", &R::Glf);
  v.Real("Glfh", &R::Glfh);
  v.Real("Lrfl", &R::Lrfl);
  v.Real("Lrf", &R::Lrf);
  v.Real("Lrfh", &R::Lrfh);
  v.Real("Gf", &R::Gf);
  v.Real("Gfh", &R::Gfh);
  v.Real("Fxf", &R::Fxf);
  v.Real("Fxfh", &R::Fxfh);
  v.Real("Sjdj", &R::Sjdj);
  v.Real("Sjhj", &R::Sjhj);
  v.Real("Decdfdj", &R::Decdfdj);
  v.Real("Decdfhj", &R::Decdfhj);
  v.Real("Rjc", &R::Rjc);
  v.Real("Rjch", &R::Rjch);
  v.Real("Cjc", &R::Cjc);
  v.Real("Cjch", &R::Cjch);
  v.Real("Jjc", &R::Jjc);
  v.Real("Jjch", &R::Jjch);
  v.Real("Djc", &R::Djc);
  v.Real("Hjc", &R::Hjc);
  v.Real("Fcdj", &R::Fcdj);
  v.Real("Fchj", &R::Fchj);
  v.Real("DeRgf", &R::DeRgf);
  v.Real("DeRgfh", &R::DeRgfh);
  v.Real("DeClf", &R::DeClf);
  v.Real("DeClfh", &R::DeClfh);
  v.Real("DeJxf", &R::DeJxf);
  v.Real("DeJxfh", &R::DeJxfh);
  v.Real("DeZhf", &R::DeZhf);
  v.Real("DeZhfh", &R::DeZhfh);
  v.Real("Rgztdj", &R::Rgztdj);
  v.Real("Rgzthj", &R::Rgzthj);
  v.Real("Clztdj", &R::Clztdj);
  v.Real("Clzthj", &R::Clzthj);
  v.Real("Jxztdj", &R::Jxztdj);
  v.Real("Jxzthj", &R::Jxzthj);
}

// The fields from Jgdj to Qtclfh.
template <class V, class R>
void CostsJgdjToQtclfh(V& v) {
  // Kept apart from CostsToJxzthj because TPntQdItem has Zycldj and Zyclhj between the two groups,
  // where TPntDeItem has nothing.
  v.Real("Jgdj", &R::Jgdj);
  v.Real("Jghj", &R::Jghj);
  v.Real("Bjssbdj", &R::Bjssbdj);
  v.Real("Bjssbhj", &R::Bjssbhj);
  v.Real("BjZhdj", &R::BjZhdj);
  v.Real("BjZhhj", &R::BjZhhj);
  v.Real("BjRgf", &R::BjRgf);
  v.Real("BjRgfh", &R::BjRgfh);
  v.Real("BjClf", &R::BjClf);
  v.Real("BjClfh", &R::BjClfh);
  v.Real("BjJxf", &R::BjJxf);
  v.Real("BjJxfh", &R::BjJxfh);
  v.Real("BjGlf", &R::BjGlf);
  v.Real("BjGlfh", &R::BjGlfh);
  v.Real("BjLr", &R::BjLr);
  v.Real("BjLrh", &R::BjLrh);
  v.Real("BjDeRgf", &R::BjDeRgf);
  v.Real("BjDeRgfh", &R::BjDeRgfh);
  v.Real("BjDeClf", &R::BjDeClf);
  v.Real("BjDeClfh", &R::BjDeClfh);
  v.Real("BjDeJxf", &R::BjDeJxf);
  v.Real("BjDeJxfh", &R::BjDeJxfh);
  v.Real("Qtclf", &R::Qtclf);
  v.Real("Qtclfh", &R::Qtclfh);
}

// The fields from Rgjjtzdj to Csfl.
template <class V, class R>
void CostsRgjjtzdjToCsfl(V& v) {
  // A group of its own because the fields before it differ: QdZdxj and Qdzgxj in TPntQdItem, Qtjxf
  // and Qtjxfh in TPntDeItem.
  v.Real("Rgjjtzdj", &R::Rgjjtzdj);
  v.Real("Rgjjtzhj", &R::Rgjjtzhj);
  v.Real("Jsrgjjdj", &R::Jsrgjjdj);
  v.Real("Jsrgjjhj", &R::Jsrgjjhj);
  v.Real("Jsrgjjtzdj", &R::Jsrgjjtzdj);
  v.Real("Jsrgjjtzhj", &R::Jsrgjjtzhj);
  v.Real("Aqwmsgcsdj", &R::Aqwmsgcsdj);
  v.Real("Aqwmsgcshj", &R::Aqwmsgcshj);
  v.Real("Zfysdj", &R::Zfysdj);
  v.Real("Zfyshj", &R::Zfyshj);
  v.Real("Qtfdj", &R::Qtfdj);
  v.Real("Qtfhj", &R::Qtfhj);
  v.Real("Rgztfl", &R::Rgztfl);
  v.Real("Clztfl", &R::Clztfl);
  v.Real("Jxztfl", &R::Jxztfl);
  v.Real("Fxffl", &R::Fxffl);
  v.Real("Gffl", &R::Gffl);
  v.Real("Aqwmsgcsfl", &R::Aqwmsgcsfl);
  v.Real("Zfysfl", &R::Zfysfl);
  v.Real("Qtfyfl", &R::Qtfyfl);
  v.Real("Sjfl", &R::Sjfl);
  v.Real("Csfl", &R::Csfl);
}

}  // namespace

template <class V>
void TPntQdItem::Fields(V& v) {
  v.Vars(&Self::VarList);
  v.Attr("_AtrAlias", &Self::AtrAlias);
  v.Text("Xh", &Self::Xh);
  v.Text("Xh1", &Self::Xh1);
  v.Text("Bm", &Self::Bm);
  v.Text("Mc", &Self::Mc);
  v.Text("Tz", &Self::Tz);
  v.Text("GZNR", &Self::GZNR);
  v.Text("Jsgz", &Self::Jsgz);
  v.Text("Dw", &Self::Dw);
  v.Text("Bz", &Self::Bz);
  v.Text("Gcl", &Self::Gcl);
  v.Text("Gcljss", &Self::Gcljss);
  // The helper calls stand exactly where their fields belong in the stream, so they cannot be
  // gathered together or moved past the single fields between them.
  CostsToJxzthj<V, Self>(v);
  v.Real("Zycldj", &Self::Zycldj);
  v.Real("Zyclhj", &Self::Zyclhj);
  CostsJgdjToQtclfh<V, Self>(v);
  v.Real("QdZdxj", &Self::QdZdxj);
  v.Real("Qdzgxj", &Self::Qdzgxj);
  CostsRgjjtzdjToCsfl<V, Self>(v);
  v.Text("Grdjs", &Self::Grdjs);
  // The XML name differs from the member name here, as with "DEList" below. Renaming the member is
  // harmless, but changing the quoted name stops existing documents from being read into it.
  v.List("AllCLList", &Self::CLList, "全部材料");
  CategoryLists<V, Self>(v);
  v.List("DEList", &Self::DeList, "定额");
  v.List("FjfybList", &Self::FjfybList, "综合单价计算表");
}

template <class V>
void TPntDeItem::Fields(V& v) {
  v.Vars(&Self::VarList);
  v.Attr("_AtrAlias", &Self::AtrAlias);
  v.Text("Xh", &Self::Xh);
  v.Text("Xh1", &Self::Xh1);
  v.Text("Bm", &Self::Bm);
  v.Text("Mc", &Self::Mc);
  v.Text("Dw", &Self::Dw);
  v.Text("Sm", &Self::Sm);
  v.Text("Bz", &Self::Bz);
  v.Text("Gcl", &Self::Gcl);
  // The one Fixed field of this table; in XML it stands between Gcl and Gcljss with 14 decimals.
  v.Fixed("Hl", &Self::Hl);
  v.Text("Gcljss", &Self::Gcljss);
  CostsToJxzthj<V, Self>(v);
  CostsJgdjToQtclfh<V, Self>(v);
  v.Real("Qtjxf", &Self::Qtjxf);
  v.Real("Qtjxfh", &Self::Qtjxfh);
  CostsRgjjtzdjToCsfl<V, Self>(v);
  v.List("Clmx", &Self::Clmx, "定额材料");
  CategoryLists<V, Self>(v);
  // This container carries no "_ItemType" or "_Alias", and its name differs from the "FjfybList"
  // that TPntQdItem uses for its member of the same name. In the stream List and BareList are
  // alike.
  v.BareList("JsbList", &Self::FjfybList);
}

template <class V>
void TPntXmItem::Fields(V& v) {
  // These three reach the stream but not the XML form, so a record decoded from XML keeps the
  // values it had before. In the stream they come ahead of all the lists.
  v.Quiet(&Self::AtrAlias);
  v.Flag(&Self::IsFxTab);
  v.Flag(&Self::IsQdTab);
  // The lists are independent of each other in both forms: each has its own container or count,
  // and the order of items across different lists is not recorded.
  v.List("FBList", &Self::FbList, "分部");
  v.List("QDList", &Self::QdList, "清单");
  v.List("DEList", &Self::DeList, "定额");
  v.List("FBXJList", &Self::FbXjList, "小计");
  v.List("FirstXmList", &Self::FirstXmList, "首项");
  v.List("LastXmList", &Self::LastXmList, "尾项");
}

template <class V>
void TPntQdTable::Fields(V& v) {
  v.Vars(&Self::VarList);
  // This caption belongs to the table's own element and is read back, unlike the "_Alias" that
  // List puts on the "XMList" container.
  v.Attr("_Alias", &Self::Alias);
  v.Attr("_AtrAlias", &Self::AtrAlias);
  v.Text("Gcmc", &Self::Gcmc);
  v.Text("Bdmc", &Self::Bdmc);
  // Held in the stream separately from the flags of the same names in each TPntXmItem; nothing
  // here compares or aligns them.
  v.Flag(&Self::IsFxTab);
  v.Flag(&Self::IsQdTab);
  v.List("XMList", &Self::XmList, "数据项目");
}

// The TPntRecord method bodies are defined in this source file, so other sources can link to them
// only through these instantiations. A new record class needs its field table and a line here.
template class TPntRecord<TPntFjfybItem>;
template class TPntRecord<TPntClItem>;
template class TPntRecord<TPntFbItem>;
template class TPntRecord<TPntEndItem>;
template class TPntRecord<TPntDeItem>;
template class TPntRecord<TPntQdItem>;
template class TPntRecord<TPntXmItem>;
template class TPntRecord<TPntQdTable>;

}  // namespace printman
