#include "tables/records/StrRec.h"

#include <algorithm>
#include <array>

#include "base/core/records/XmlValues.h"

namespace {

constexpr std::array<std::string_view, 8> kKindCodes = {"NONE", "EMPT", "SPAC", "DATA",
                                                        "SDAT", "STOT", "TOTA", "DEND"};
static_assert(kKindCodes.size() == dtEnd + 1, "one kind code per row kind");

// How deep the reader of the calling thread is inside nested sub-records.
thread_local int ChildNesting = 0;

class TNestingScope {
public:
  TNestingScope() {
    if (++ChildNesting > kMaxChildNesting) {
      --ChildNesting;
      throw EReadError("子记录嵌套过深");
    }
  }
  ~TNestingScope() { --ChildNesting; }
  TNestingScope(const TNestingScope&) = delete;
  TNestingScope& operator=(const TNestingScope&) = delete;
};

void CheckDeep(int32_t deep) {
  if (deep > kMaxRecDeep) throw EReadError("记录层次错误: " + std::to_string(deep));
}

// A stored colour half of all ones stands for 0.
uint16_t ColorHalf(uint16_t half) { return half == 0xFFFF ? 0 : half; }

}  // namespace

std::string_view DataTypeCode(uint8_t kind) noexcept {
  return kind <= dtEnd ? kKindCodes[kind] : kKindCodes[dtNone];
}

// -- TStrRec ----------------------------------------------------------------------------------

TStrRec::~TStrRec() = default;

bool TStrRec::EnableEdit(int32_t) { return false; }

int32_t TStrRec::ShowRows() const {
  if (!Showable()) return 0;
  if (status != dsExpand) return 1;
  int32_t rows = 1;
  for (const auto& child : childs) rows += child->ShowRows();
  return rows;
}

std::unique_ptr<TStrRec> TStrRec::NewChild() const {
  auto child = ClassType().CreateAs<TStrRec>();
  child->FOwner = const_cast<TStrRec*>(this);
  return child;
}

TStrRec* TStrRec::InRowRec(int32_t r) { return r < 1 ? this : nullptr; }

std::string TStrRec::GetValue(int32_t) const { return "Base"; }

std::string TStrRec::GetDspValue(int32_t col) const { return std::to_string(col); }

void TStrRec::SetValue(int32_t, const std::string&) {}

bool TStrRec::Showable() const { return HideCnt >= 0; }

void TStrRec::Hide() noexcept {
  --HideCnt;
  RowLayoutEpoch.fetch_add(1, std::memory_order_relaxed);
}

void TStrRec::Show() noexcept {
  ++HideCnt;
  RowLayoutEpoch.fetch_add(1, std::memory_order_relaxed);
}

TTableField* TStrRec::FindShowField(int32_t col) const {
  if (!ShowFields) return nullptr;
  for (int i = 0; i < ShowFields->Count(); ++i)
    if (ShowFields->Items(i)->ID == col) return ShowFields->Items(i);
  return nullptr;
}

TStrRec* TStrRec::AddChild(std::unique_ptr<TStrRec> child) {
  child->FOwner = this;
  childs.push_back(std::move(child));
  return childs.back().get();
}

void TStrRec::SaveToStream(TStream& stream) const {
  TDataPacket::SaveToStream(stream);
  auto color = static_cast<uint32_t>(FBackColor);
  StreamWriteByte(stream, status);
  StreamWriteByte(stream, rtype);
  StreamWriteInt(stream, row);
  StreamWriteWord(stream, static_cast<uint16_t>(deep));
  StreamWriteWord(stream, static_cast<uint16_t>(color & 0xFFFFu));
  StreamWriteWord(stream, static_cast<uint16_t>(HideCnt));
  StreamWriteWord(stream, static_cast<uint16_t>(color >> 16));
  StreamWriteInt(stream, static_cast<int32_t>(childs.size()));
  for (const auto& child : childs) child->SaveToStream(stream);
}

void TStrRec::LoadFromStream(TStream& stream) {
  TNestingScope nesting;
  // Read aside (the packet header and the children) and taken over only when all is read.
  TDataPacket head;
  head.TDataPacket::LoadFromStream(stream);
  uint8_t st = 0, kind = 0;
  uint16_t dp = 0, colorLow = 0, hide = 0, colorHigh = 0;
  int32_t line = 0, count = 0;
  StreamReadByte(stream, st);
  StreamReadByte(stream, kind);
  StreamReadInt(stream, line);
  StreamReadWord(stream, dp);
  StreamReadWord(stream, colorLow);
  StreamReadWord(stream, hide);
  StreamReadWord(stream, colorHigh);
  StreamReadInt(stream, count);
  CheckDeep(dp);
  if (count < 0) throw EReadError("子记录数错误: " + std::to_string(count));
  TChildList children;
  LoadChildren(stream, count, children);
  TDataPacket::SwapContent(head);
  status = static_cast<TDataShow>(st);
  rtype = static_cast<TDataType>(kind);
  row = line;
  deep = dp;
  HideCnt = static_cast<int16_t>(hide);
  FBackColor = static_cast<TColor>(uint32_t{ColorHalf(colorHigh)} * 65536u + ColorHalf(colorLow));
  childs.swap(children);
}

void TStrRec::LoadChildren(TStream& stream, int32_t count, TChildList& children) {
  // A forged count ends at the stream's end: every child consumes bytes.
  children.reserve(static_cast<size_t>(std::min(count, 4096)));
  for (int32_t i = 0; i < count; ++i) {
    auto child = NewChild();
    child->LoadFromStream(stream);
    child->FOwner = this;  // while the child is at hand, not in a second pass over them all
    children.push_back(std::move(child));
  }
}

void TStrRec::AssignFrom(const TDataPacket* source) {
  const auto* from = ObjectAs<TStrRec>(source);
  if (from && from != this) {
    status = from->status;
    rtype = from->rtype;
    row = from->row;
    deep = from->deep;
    HideCnt = from->HideCnt;
    FBackColor = from->FBackColor;
    TChildList copies;
    copies.reserve(from->childs.size());
    for (const auto& child : from->childs) {
      auto copy = NewChild();
      copy->AssignFrom(child.get());
      copies.push_back(std::move(copy));
    }
    childs.swap(copies);
  }
  TDataPacket::AssignFrom(source);
}

void TStrRec::Clear() {
  TDataPacket::Clear();
  FBackColor = 0;
  status = dsNormal;
  rtype = dtSpace;
  childs.clear();
  row = 0;
  deep = 0;
  HideCnt = 0;
}

void TStrRec::XMLEnCode(platform::XmlNode element) const {
  TDataPacket::XMLEnCode(element);
  XmlWriteInt(element, "status", status);
  XmlWriteInt(element, "rtype", rtype);
  XmlWriteInt(element, "row", row);
  XmlWriteInt(element, "deep", deep);
  XmlWriteInt(element, "HideCnt", HideCnt);
  XmlWriteInt(element, "BackColor", FBackColor);
  if (childs.empty()) return;
  XmlNode list = XmlAddChild(element, "Childs");
  for (size_t i = 0; i < childs.size(); ++i)
    childs[i]->XMLEnCode(XmlAddChild(list, childs[i]->ClassName() + std::to_string(i)));
}

void TStrRec::XMLDecode(platform::XmlNode element) {
  TNestingScope nesting;
  int32_t st = 0, kind = 0, line = 0, dp = 0, hide = 0, color = 0;
  XmlReadInt(element, "status", st);
  XmlReadInt(element, "rtype", kind);
  XmlReadInt(element, "row", line);
  XmlReadInt(element, "deep", dp);
  XmlReadInt(element, "HideCnt", hide);
  XmlReadInt(element, "BackColor", color);
  CheckDeep(dp);
  TChildList read;
  if (XmlNode list = XmlFindChild(element, "Childs")) {
    for (XmlNode node = list.FirstChild(); node; node = node.NextSibling()) {
      if (!node.IsElement()) continue;
      auto child = NewChild();
      child->XMLDecode(node);
      read.push_back(std::move(child));
    }
  }
  TDataPacket::XMLDecode(element);
  status = static_cast<TDataShow>(st);
  rtype = static_cast<TDataType>(kind);
  row = line;
  deep = dp;
  HideCnt = hide;
  FBackColor = color;
  childs.swap(read);
  for (auto& child : childs) child->FOwner = this;
}

void TStrRec::SwapContent(TDataPacket& fresh) noexcept {
  TDataPacket::SwapContent(fresh);
  auto& other = static_cast<TStrRec&>(fresh);
  std::swap(FBackColor, other.FBackColor);
  std::swap(status, other.status);
  std::swap(rtype, other.rtype);
  childs.swap(other.childs);
  std::swap(row, other.row);
  std::swap(deep, other.deep);
  std::swap(HideCnt, other.HideCnt);
  for (auto& child : childs) child->FOwner = this;
  for (auto& child : other.childs) child->FOwner = &other;
}

// -- TAdvStrRec -------------------------------------------------------------------------------

TAdvStrRec::TAdvStrRec() {
  deep = 1;
  SetMinVersion(2);
}

void TAdvStrRec::LoadFromStream(TStream& stream) {
  // A handler, not a scope guard: asking for uncaught exceptions at every record costs more
  // than the rest of a small record's header.
  const bool kept = CheckBox;
  CheckBox = false;
  try {
    TFieldRecord::LoadFromStream(stream);
  } catch (...) {
    CheckBox = kept;
    throw;
  }
}

void TAdvStrRec::Clear() {
  TFieldRecord::Clear();
  ImageIndex = -1;
}
