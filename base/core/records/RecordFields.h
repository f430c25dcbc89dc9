// A record states its fields once. TFieldRecord<TRec, TBase> implements the six operations of
// the packet protocol (SaveToStream, LoadFromStream, AssignFrom, Clear, XMLEnCode, XMLDecode)
// for TRec from one static member template that lists its fields in stream order:
//
//   template <class V> static void Fields(V& v) {
//     v.Attr("NewsId", &Self::NewsId);            // XML attribute "NewsId"
//     v.Elem("Msg", &Self::Msg);                  // XML child element "Msg"
//     v.AttrDate("DscrDate", &Self::DscrDate);    // a TDateTime (a double to C++)
//     v.List("NewsList", &Self::NewsList);        // a nested list, left out when empty
//     if (v.Version() >= 1001) v.Elem("Value", &Self::FValue);  // newer streams only
//   }
//
// Each call names the field's XML name and its member (or `At(&Self::FArray, i)` for an
// element of an array member, `Nested(&Self::Head, &THead::Name)` for a member of a member
// struct, or a descriptor whose Ref overload answers the field: a reference, or for a
// writable record a stand-in value with its own ReadValue, ReadElem, ClearValue and swap);
// the member's C++ type picks the value form (int32_t, uint8_t, uint16_t, uint32_t,
// int64_t, double, bool, std::string, TBytes, std::vector<int32_t>, std::vector<std::string>,
// Variant). The kinds:
//   Attr, AttrDate   an attribute of the record's element
//   Elem, ElemDate   a child element (the writers of XmlValues.h, with their default rule)
//   Packet           a nested packet: its own stream form, a child element always written
//   List             a nested list: as Packet, but the element is left out when empty
//   Bin              the stream form only (copied and cleared, never in XML)
//   Own              a field with forms of its own: a descriptor that does each operation
//                    itself (see TMemberForms below), for what the value forms cannot say
// v.Version() is the version of the form being visited: the version written, the version the
// stream carried (0 without one), and the highest version for XML, copies and clears, so a
// condition on it changes only which fields a stream holds.
//
// The operations run the inherited one first and then the fields in order. AssignFrom copies
// from a packet of the same class (or a descendant), Clear empties every field. A list class
// with fields, and a record that declares `static constexpr bool kReadsWhole = true;`, reads its
// stream into a fresh record and takes it over only when everything was read. A record may
// still override an operation for what its fields cannot say.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/FieldStr.h"
#include "base/core/records/PacketXml.h"
#include "platform/objects/Variant.h"

namespace record_fields {

enum class TKind { Attr, AttrDate, Elem, ElemDate, Packet, List, Bin, Own };

// An element of an array member.
template <class M>
struct TIndexed {
  M Member;
  size_t Index;
};

// A member of a member struct.
template <class O, class M>
struct TNested {
  O Outer;
  M Inner;
};

template <class R, class M>
decltype(auto) Ref(R& rec, M member) {
  return (rec.*member);
}
template <class R, class M>
decltype(auto) Ref(R& rec, TIndexed<M> field) {
  return (rec.*(field.Member))[field.Index];
}
template <class R, class O, class M>
decltype(auto) Ref(R& rec, TNested<O, M> field) {
  return ((rec.*(field.Outer)).*(field.Inner));
}

// -- Value forms by C++ type ------------------------------------------------------------------
inline void WriteValue(TStream& s, int32_t v) { StreamWriteInt(s, v); }
inline void WriteValue(TStream& s, uint8_t v) { StreamWriteByte(s, v); }
inline void WriteValue(TStream& s, uint16_t v) { StreamWriteWord(s, v); }
inline void WriteValue(TStream& s, uint32_t v) { StreamWriteInt(s, static_cast<int32_t>(v)); }
inline void WriteValue(TStream& s, int64_t v) { StreamWriteInt64(s, v); }
inline void WriteValue(TStream& s, double v) { StreamWriteDouble(s, v); }
inline void WriteValue(TStream& s, bool v) { StreamWriteBool(s, v); }
inline void WriteValue(TStream& s, const std::string& v) { StreamWriteStr(s, v); }
inline void WriteValue(TStream& s, const TFieldStr& v) { StreamWriteStr(s, v.view()); }
inline void WriteValue(TStream& s, const TBytes& v) { StreamWriteByteArray(s, v); }
inline void WriteValue(TStream& s, const std::vector<int32_t>& v) { StreamWriteIntArray(s, v); }
inline void WriteValue(TStream& s, const std::vector<std::string>& v) { StreamWriteStrings(s, v); }
inline void WriteValue(TStream& s, const Variant& v) { StreamWriteVariant(s, v); }

inline void ReadValue(TStream& s, int32_t& v) { StreamReadInt(s, v); }
inline void ReadValue(TStream& s, uint8_t& v) { StreamReadByte(s, v); }
inline void ReadValue(TStream& s, uint16_t& v) { StreamReadWord(s, v); }
inline void ReadValue(TStream& s, uint32_t& v) {
  int32_t i = 0;
  StreamReadInt(s, i);
  v = static_cast<uint32_t>(i);
}
inline void ReadValue(TStream& s, int64_t& v) { StreamReadInt64(s, v); }
inline void ReadValue(TStream& s, double& v) { StreamReadDouble(s, v); }
inline void ReadValue(TStream& s, bool& v) { StreamReadBool(s, v); }
inline void ReadValue(TStream& s, std::string& v) { StreamReadStr(s, v); }
inline void ReadValue(TStream& s, TFieldStr& v) {
  std::string text;
  StreamReadStr(s, text);
  v = text;
}
inline void ReadValue(TStream& s, TBytes& v) { StreamReadByteArray(s, v); }
inline void ReadValue(TStream& s, std::vector<int32_t>& v) { StreamReadIntArray(s, v); }
inline void ReadValue(TStream& s, std::vector<std::string>& v) { StreamReadStrings(s, v); }
inline void ReadValue(TStream& s, Variant& v) { StreamReadVariant(s, v); }

inline void WriteElem(XmlNode e, std::string_view n, int32_t v) { XmlWriteInt(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, uint8_t v) { XmlWriteByte(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, uint16_t v) { XmlWriteWord(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, uint32_t v) { XmlWriteCardinal(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, int64_t v) { XmlWriteInt64(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, double v) { XmlWriteFloat(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, bool v) { XmlWriteBool(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, const std::string& v) { XmlWriteStr(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, const TFieldStr& v) { XmlWriteStr(e, n, v.view()); }
inline void WriteElem(XmlNode e, std::string_view n, const TBytes& v) { XmlWriteBytes(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, const std::vector<int32_t>& v) { XmlWriteIntArray(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, const std::vector<std::string>& v) { XmlWriteStrings(e, n, v); }
inline void WriteElem(XmlNode e, std::string_view n, const Variant& v) { XmlWriteVariant(e, n, v); }

inline void ReadElem(XmlNode e, std::string_view n, int32_t& v) { XmlReadInt(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, uint8_t& v) { XmlReadByte(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, uint16_t& v) { XmlReadWord(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, uint32_t& v) { XmlReadCardinal(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, int64_t& v) { XmlReadInt64(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, double& v) { XmlReadFloat(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, bool& v) { XmlReadBool(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, std::string& v) { XmlReadStr(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, TFieldStr& v) {
  std::string text = v;
  XmlReadStr(e, n, text);
  v = text;
}
inline void ReadElem(XmlNode e, std::string_view n, TBytes& v) { XmlReadBytes(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, std::vector<int32_t>& v) { XmlReadIntArray(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, std::vector<std::string>& v) { XmlReadStrings(e, n, v); }
inline void ReadElem(XmlNode e, std::string_view n, Variant& v) { XmlReadVariant(e, n, v); }

inline void WriteAttr(XmlNode e, std::string_view n, int32_t v) { XmlWriteAttrInt(e, n, v); }
inline void WriteAttr(XmlNode e, std::string_view n, uint8_t v) { XmlWriteAttrByte(e, n, v); }
inline void WriteAttr(XmlNode e, std::string_view n, uint16_t v) { XmlWriteAttrWord(e, n, v); }
inline void WriteAttr(XmlNode e, std::string_view n, int64_t v) { XmlWriteAttrInt64(e, n, v); }
inline void WriteAttr(XmlNode e, std::string_view n, double v) { XmlWriteAttrFloat(e, n, v); }
inline void WriteAttr(XmlNode e, std::string_view n, bool v) { XmlWriteAttrBool(e, n, v); }
inline void WriteAttr(XmlNode e, std::string_view n, const std::string& v) { XmlWriteAttr(e, n, v); }
inline void WriteAttr(XmlNode e, std::string_view n, const TFieldStr& v) { XmlWriteAttr(e, n, v.view()); }
inline void WriteAttr(XmlNode e, std::string_view n, const TBytes& v) { XmlWriteAttrBytes(e, n, v); }

inline void ReadAttr(XmlNode e, std::string_view n, int32_t& v) { XmlReadAttrInt(e, n, v); }
inline void ReadAttr(XmlNode e, std::string_view n, uint8_t& v) { XmlReadAttrByte(e, n, v); }
inline void ReadAttr(XmlNode e, std::string_view n, uint16_t& v) { XmlReadAttrWord(e, n, v); }
inline void ReadAttr(XmlNode e, std::string_view n, int64_t& v) { XmlReadAttrInt64(e, n, v); }
inline void ReadAttr(XmlNode e, std::string_view n, double& v) { XmlReadAttrFloat(e, n, v); }
inline void ReadAttr(XmlNode e, std::string_view n, bool& v) { XmlReadAttrBool(e, n, v); }
inline void ReadAttr(XmlNode e, std::string_view n, std::string& v) { XmlReadAttr(e, n, v); }
inline void ReadAttr(XmlNode e, std::string_view n, TFieldStr& v) {
  std::string text = v;
  XmlReadAttr(e, n, text);
  v = text;
}
inline void ReadAttr(XmlNode e, std::string_view n, TBytes& v) { XmlReadAttrBytes(e, n, v); }

// Empties a field; a class whose fields are reached through a stand-in value gives its own.
template <class T>
void ClearValue(T& v) {
  v = T{};
}

// -- Visitors ---------------------------------------------------------------------------------
// What Fields calls; each visitor implements Visit<Kind>(name, field).
template <class TVisitor>
class TFieldVisitor {
public:
  template <class M>
  void Attr(std::string_view name, M field) { Self().template Visit<TKind::Attr>(name, field); }
  template <class M>
  void AttrDate(std::string_view name, M field) { Self().template Visit<TKind::AttrDate>(name, field); }
  template <class M>
  void Elem(std::string_view name, M field) { Self().template Visit<TKind::Elem>(name, field); }
  template <class M>
  void ElemDate(std::string_view name, M field) { Self().template Visit<TKind::ElemDate>(name, field); }
  template <class M>
  void Packet(std::string_view name, M field) { Self().template Visit<TKind::Packet>(name, field); }
  template <class M>
  void List(std::string_view name, M field) { Self().template Visit<TKind::List>(name, field); }
  template <class M>
  void Bin(M field) { Self().template Visit<TKind::Bin>({}, field); }
  template <class D>
  void Own(std::string_view name, D field) { Self().template Visit<TKind::Own>(name, field); }

private:
  TVisitor& Self() { return static_cast<TVisitor&>(*this); }
};

constexpr bool IsNested(TKind k) { return k == TKind::Packet || k == TKind::List; }

// Whether R reads its stream into a fresh record (see the file comment).
template <class R>
constexpr bool ReadsWhole() {
  if constexpr (requires { R::kReadsWhole; }) return R::kReadsWhole;
  else return false;
}

// The base of a descriptor of kind Own for the member `Member`: its stream form by its C++
// type, copied, cleared and swapped as a value, and no XML form. A descriptor derives from it
// and hides what its field does otherwise; the operations it must answer:
//   Save(const R&, TStream&)   Load(R&, TStream&, name)   (the name for its messages)
//   Write(const R&, XmlNode, name)   Read(R&, XmlNode, name)
//   Copy(R& dest, const R& source)   Clear(R&)   Swap(R&, R&)
template <class M>
struct TMemberForms {
  M Member;
  template <class R>
  void Save(const R& rec, TStream& stream) const { WriteValue(stream, Ref(rec, Member)); }
  template <class R>
  void Load(R& rec, TStream& stream, std::string_view) const { ReadValue(stream, Ref(rec, Member)); }
  template <class R>
  void Write(const R&, XmlNode, std::string_view) const {}
  template <class R>
  void Read(R&, XmlNode, std::string_view) const {}
  template <class R>
  void Copy(R& dest, const R& source) const { Ref(dest, Member) = Ref(source, Member); }
  template <class R>
  void Clear(R& rec) const { ClearValue(Ref(rec, Member)); }
  template <class R>
  void Swap(R& a, R& b) const {
    using std::swap;
    swap(Ref(a, Member), Ref(b, Member));
  }
};

// A 64-bit integer kept as its low 32 bits in the stream form (read back sign-extended) and
// whole in XML (a child element).
template <class M>
struct TInt32InStream : TMemberForms<M> {
  template <class R>
  void Save(const R& rec, TStream& stream) const {
    StreamWriteInt(stream, static_cast<int32_t>(Ref(rec, this->Member)));
  }
  template <class R>
  void Load(R& rec, TStream& stream, std::string_view) const {
    int32_t v = 0;
    StreamReadInt(stream, v);
    Ref(rec, this->Member) = v;
  }
  template <class R>
  void Write(const R& rec, XmlNode e, std::string_view name) const { XmlWriteInt64(e, name, Ref(rec, this->Member)); }
  template <class R>
  void Read(R& rec, XmlNode e, std::string_view name) const { XmlReadInt64(e, name, Ref(rec, this->Member)); }
};

template <class R>
class TStreamWriter : public TFieldVisitor<TStreamWriter<R>> {
public:
  TStreamWriter(const R& rec, TStream& stream) : FRec(rec), FStream(stream) {}
  int32_t Version() const { return FRec.Version(); }
  template <TKind K, class M>
  void Visit(std::string_view, M field) {
    if constexpr (K == TKind::Own) field.Save(FRec, FStream);
    else if constexpr (IsNested(K)) Ref(FRec, field).SaveToStream(FStream);
    else WriteValue(FStream, Ref(FRec, field));
  }

private:
  const R& FRec;
  TStream& FStream;
};

template <class R>
class TStreamReader : public TFieldVisitor<TStreamReader<R>> {
public:
  TStreamReader(R& rec, TStream& stream) : FRec(rec), FStream(stream) {}
  int32_t Version() const { return FRec.LoadVersion(); }
  template <TKind K, class M>
  void Visit(std::string_view name, M field) {
    if constexpr (K == TKind::Own) field.Load(FRec, FStream, name);
    else if constexpr (IsNested(K)) Ref(FRec, field).LoadFromStream(FStream);
    else ReadValue(FStream, Ref(FRec, field));
  }

private:
  R& FRec;
  TStream& FStream;
};

template <class R>
class TXmlWriter : public TFieldVisitor<TXmlWriter<R>> {
public:
  TXmlWriter(const R& rec, XmlNode element) : FRec(rec), FElement(element) {}
  int32_t Version() const { return INT32_MAX; }
  template <TKind K, class M>
  void Visit(std::string_view name, M field) {
    if constexpr (K == TKind::Own) {
      field.Write(FRec, FElement, name);
    } else {
      const auto& value = Ref(FRec, field);
      if constexpr (K == TKind::Attr) WriteAttr(FElement, name, value);
      else if constexpr (K == TKind::AttrDate) XmlWriteAttrDateTime(FElement, name, value);
      else if constexpr (K == TKind::Elem) WriteElem(FElement, name, value);
      else if constexpr (K == TKind::ElemDate) XmlWriteDateTime(FElement, name, value);
      else if constexpr (K == TKind::Packet) XmlWritePacket(FElement, name, value);
      else if constexpr (K == TKind::List) XmlWriteNestedList(FElement, name, value);
    }
  }

private:
  const R& FRec;
  XmlNode FElement;
};

template <class R>
class TXmlReader : public TFieldVisitor<TXmlReader<R>> {
public:
  TXmlReader(R& rec, XmlNode element) : FRec(rec), FElement(element) {}
  int32_t Version() const { return INT32_MAX; }
  template <TKind K, class M>
  void Visit(std::string_view name, M field) {
    if constexpr (K == TKind::Own) {
      field.Read(FRec, FElement, name);
    } else {
      auto&& value = Ref(FRec, field);  // a reference, or a value that stands for the field
      if constexpr (K == TKind::Attr) ReadAttr(FElement, name, value);
      else if constexpr (K == TKind::AttrDate) XmlReadAttrDateTime(FElement, name, value);
      else if constexpr (K == TKind::Elem) ReadElem(FElement, name, value);
      else if constexpr (K == TKind::ElemDate) XmlReadDateTime(FElement, name, value);
      else if constexpr (IsNested(K)) XmlReadPacket(FElement, name, value);
    }
  }

private:
  R& FRec;
  XmlNode FElement;
};

// Copies every field from `source`; nested packets by AssignFrom.
template <class R>
class TCopier : public TFieldVisitor<TCopier<R>> {
public:
  TCopier(R& dest, const R& source) : FDest(dest), FSource(source) {}
  int32_t Version() const { return INT32_MAX; }
  template <TKind K, class M>
  void Visit(std::string_view, M field) {
    if constexpr (K == TKind::Own) field.Copy(FDest, FSource);
    else if constexpr (IsNested(K)) Ref(FDest, field).AssignFrom(&Ref(FSource, field));
    else Ref(FDest, field) = Ref(FSource, field);
  }

private:
  R& FDest;
  const R& FSource;
};

// Swaps every field with `other` (nested packets swap their content).
template <class R>
class TSwapper : public TFieldVisitor<TSwapper<R>> {
public:
  TSwapper(R& a, R& b) : FA(a), FB(b) {}
  int32_t Version() const { return INT32_MAX; }
  template <TKind K, class M>
  void Visit(std::string_view, M field) {
    if constexpr (K == TKind::Own)
      field.Swap(FA, FB);
    else if constexpr (IsNested(K))
      static_cast<TDataPacket&>(Ref(FA, field)).SwapContent(Ref(FB, field));
    else {
      using std::swap;
      swap(Ref(FA, field), Ref(FB, field));
    }
  }

private:
  R& FA;
  R& FB;
};

// Empties every field; nested packets by Clear.
template <class R>
class TClearer : public TFieldVisitor<TClearer<R>> {
public:
  explicit TClearer(R& rec) : FRec(rec) {}
  int32_t Version() const { return INT32_MAX; }
  template <TKind K, class M>
  void Visit(std::string_view, M field) {
    if constexpr (K == TKind::Own) {
      field.Clear(FRec);
    } else {
      auto&& value = Ref(FRec, field);
      if constexpr (IsNested(K)) value.Clear();
      else ClearValue(value);
    }
  }

private:
  R& FRec;
};

}  // namespace record_fields

// `At(&Self::FInts, 2)` names the element 2 of the array member FInts.
template <class M>
record_fields::TIndexed<M> At(M member, size_t index) {
  return {member, index};
}

// `Nested(&Self::Head, &TTableHead::Name)` names the member Name of the struct member Head.
template <class O, class M>
record_fields::TNested<O, M> Nested(O outer, M inner) {
  return {outer, inner};
}

// `v.Own("FileSize", Int32InStream(&Self::FileSize))`: a 64-bit member kept as 32 bits in the
// stream form.
template <class M>
record_fields::TInt32InStream<M> Int32InStream(M member) {
  return {{member}};
}

template <class TRec, class TBase = TDataPacket>
class TFieldRecord : public TBase {
public:
  // The record class itself, for naming members in Fields: &Self::NewsId.
  using Self = TRec;

  void SaveToStream(TStream& stream) const override {
    TBase::SaveToStream(stream);
    record_fields::TStreamWriter<TRec> v(AsRec(), stream);
    TRec::Fields(v);
  }

  void LoadFromStream(TStream& stream) override {
    if constexpr (std::is_base_of_v<TDataList, TBase> || record_fields::ReadsWhole<TRec>()) {
      TRec fresh;
      fresh.TBase::LoadFromStream(stream);
      record_fields::TStreamReader<TRec> v(fresh, stream);
      TRec::Fields(v);
      this->TFieldRecord::SwapContent(fresh);
    } else {
      TBase::LoadFromStream(stream);
      record_fields::TStreamReader<TRec> v(AsRec(), stream);
      TRec::Fields(v);
    }
  }

  void AssignFrom(const TDataPacket* source) override {
    TBase::AssignFrom(source);
    const TRec* from = ObjectAs<TRec>(source);
    if (from && from != this) CopyFields(*from);
  }

  void Clear() override {
    TBase::Clear();
    record_fields::TClearer<TRec> v(AsRec());
    TRec::Fields(v);
  }

  void XMLEnCode(platform::XmlNode element) const override {
    TBase::XMLEnCode(element);
    record_fields::TXmlWriter<TRec> v(AsRec(), element);
    TRec::Fields(v);
  }

  void XMLDecode(platform::XmlNode element) override {
    TBase::XMLDecode(element);
    record_fields::TXmlReader<TRec> v(AsRec(), element);
    TRec::Fields(v);
  }

protected:
  void SwapContent(TDataPacket& fresh) noexcept override {
    TBase::SwapContent(fresh);
    record_fields::TSwapper<TRec> v(AsRec(), static_cast<TRec&>(fresh));
    TRec::Fields(v);
  }

private:
  // Kept out of line: inlined into a caller that passes a packet of a base class, the compiler
  // would warn about field reads that the class test above never lets happen.
  [[gnu::noinline]] void CopyFields(const TRec& from) {
    record_fields::TCopier<TRec> v(AsRec(), from);
    TRec::Fields(v);
  }
  TRec& AsRec() { return static_cast<TRec&>(*this); }
  const TRec& AsRec() const { return static_cast<const TRec&>(*this); }
};
