#include "doc/model/MemoRecords.h"

#include <algorithm>

#include "base/core/records/XmlValues.h"
#include "doc/model/ObjManager.h"
#include "platform/Exception.h"

namespace {

// Packets nest through memo fields; a forged stream must not nest without end.
constexpr int kMaxPacketNesting = 32;
thread_local int gPacketNesting = 0;

class TNestingScope {
public:
  TNestingScope() {
    if (++gPacketNesting > kMaxPacketNesting) {
      --gPacketNesting;
      throw EReadError();
    }
  }
  ~TNestingScope() { --gPacketNesting; }
  TNestingScope(const TNestingScope&) = delete;
  TNestingScope& operator=(const TNestingScope&) = delete;
};

// A count read from a stream whose items take at least `minItemSize` bytes each.
int32_t ReadCount(TStream& s, int64_t minItemSize) {
  int32_t n = 0;
  StreamReadInt(s, n);
  if (n < 0 || n > s.Remaining() / minItemSize) throw EReadError();
  return n;
}

}  // namespace

void WriteIdPacket(TStream& s, const TDataPacket* packet) {
  if (!packet) {
    StreamWriteInt(s, 0);
    return;
  }
  const int32_t id = GlobalObjManager().GetClassID(packet->ClassType());
  if (id == 0) throw Exception("类未注册:" + std::string(packet->ClassType().Name()));
  StreamWriteInt(s, id);
  packet->SaveToStream(s);
}

std::unique_ptr<TDataPacket> ReadIdPacket(TStream& s) {
  int32_t id = 0;
  StreamReadInt(s, id);
  if (id == 0) return nullptr;
  TClassRef cls = GlobalObjManager().GetByID(id);
  if (!cls) throw Exception("类未注册：" + std::to_string(id));
  if (!cls->InheritsFrom(TDataPacket::StaticClass()) || !cls->CanCreate())
    throw Exception(std::string(cls->Name()) + " 类必须是TDataPacket");
  std::unique_ptr<TDataPacket> packet = CreatePacket(cls);
  TNestingScope nesting;
  packet->LoadFromStream(s);
  return packet;
}

// -- TMemoIndexsRec ---------------------------------------------------------------------------

TMemoIndexsRec::TMemoIndexsRec() { SetMinVersion(kMemoIndexsVersion); }
TMemoIndexsRec::~TMemoIndexsRec() = default;

void TMemoIndexsRec::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteIntArray(s, FIndexs);
  StreamWriteIntArray(s, FFormats);
  StreamWriteInt(s, static_cast<int32_t>(FDataList.size()));
  for (const auto& packet : FDataList) WriteIdPacket(s, packet.get());
}

void TMemoIndexsRec::LoadFromStream(TStream& s) {
  TMemoIndexsRec fresh;
  fresh.TDataPacket::LoadFromStream(s);
  StreamReadIntArray(s, fresh.FIndexs);
  StreamReadIntArray(s, fresh.FFormats);
  if (fresh.FFormats.size() != fresh.FIndexs.size()) throw EReadError();
  if (fresh.LoadVersion() >= kMemoIndexsVersion) {
    const int32_t n = ReadCount(s, 4);
    for (int32_t i = 0; i < n; ++i) {
      std::unique_ptr<TDataPacket> packet = ReadIdPacket(s);
      // Entries past the arrays have no memo to belong to.
      if (i < fresh.Count()) fresh.FDataList.push_back(std::move(packet));
    }
  }
  fresh.FDataList.resize(fresh.FIndexs.size());
  SwapContent(fresh);
}

void TMemoIndexsRec::SwapContent(TDataPacket& other) noexcept {
  TDataPacket::SwapContent(other);
  auto& fresh = static_cast<TMemoIndexsRec&>(other);
  FIndexs.swap(fresh.FIndexs);
  FFormats.swap(fresh.FFormats);
  FDataList.swap(fresh.FDataList);
}

void TMemoIndexsRec::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* from = ObjectAs<TMemoIndexsRec>(source);
  if (!from || from == this) return;
  FIndexs = from->FIndexs;
  FFormats = from->FFormats;
  FDataList.clear();
  FDataList.resize(FIndexs.size());
}

void TMemoIndexsRec::Clear() {
  TDataPacket::Clear();
  FIndexs.clear();
  FFormats.clear();
  FDataList.clear();
}

void TMemoIndexsRec::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteIntArray(e, "Indexs", FIndexs);
  XmlWriteIntArray(e, "Formats", FFormats);
}

void TMemoIndexsRec::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadIntArray(e, "Indexs", FIndexs);
  XmlReadIntArray(e, "Formats", FFormats);
  FFormats.resize(FIndexs.size());
  FDataList.clear();
  FDataList.resize(FIndexs.size());
}

TDataPacket* TMemoIndexsRec::DataAt(int32_t position) const {
  return position >= 0 && position < static_cast<int32_t>(FDataList.size())
             ? FDataList[position].get()
             : nullptr;
}

int32_t TMemoIndexsRec::IndexOf(int32_t index) const {
  auto it = std::find(FIndexs.begin(), FIndexs.end(), index);
  return it == FIndexs.end() ? -1 : static_cast<int32_t>(it - FIndexs.begin());
}

void TMemoIndexsRec::AddIndex(int32_t index, int32_t format) {
  const int32_t at = IndexOf(index);
  if (at >= 0) {
    FFormats[at] = format;
    return;
  }
  FIndexs.push_back(index);
  FFormats.push_back(format);
  FDataList.emplace_back();
}

void TMemoIndexsRec::AddIndex(int32_t index, int32_t format, std::unique_ptr<TDataPacket> data) {
  const int32_t at = IndexOf(index);
  if (at >= 0) {
    FFormats[at] = format;
    if (data.get() != FDataList[at].get()) FDataList[at] = std::move(data);
    return;
  }
  FIndexs.push_back(index);
  FFormats.push_back(format);
  FDataList.push_back(std::move(data));
}

bool TMemoIndexsRec::FindIndex(int32_t index, int32_t& format) const {
  TDataPacket* data = nullptr;
  return FindIndex(index, format, data);
}

bool TMemoIndexsRec::FindIndex(int32_t index, int32_t& format, TDataPacket*& data) const {
  const int32_t at = IndexOf(index);
  if (at < 0) return false;
  format = FFormats[at];
  data = FDataList[at].get();
  return true;
}

void TMemoIndexsRec::DelIndex(int32_t index) {
  const int32_t at = IndexOf(index);
  if (at < 0) return;
  FIndexs.erase(FIndexs.begin() + at);
  FFormats.erase(FFormats.begin() + at);
  FDataList.erase(FDataList.begin() + at);
}

// -- TStdMemoField ----------------------------------------------------------------------------

void WriteIdPacketList(TStream& s, const TNorDataList* items) {
  StreamWriteInt(s, items ? items->Count() : 0);
  if (items)
    for (int32_t i = 0; i < items->Count(); ++i) WriteIdPacket(s, items->GetItem(i));
}

std::unique_ptr<TNorDataList> ReadIdPacketList(TStream& s) {
  const int32_t n = ReadCount(s, 4);
  if (n <= 0) return nullptr;
  auto items = std::make_unique<TNorDataList>();
  for (int32_t i = 0; i < n; ++i) {
    std::unique_ptr<TDataPacket> item = ReadIdPacket(s);
    if (item) items->AddItem(std::move(item));
  }
  return items;
}

TStdMemoField::TStdMemoField() = default;
TStdMemoField::~TStdMemoField() = default;

// -- TModifyRecList ---------------------------------------------------------------------------

TModifyRecList::TModifyRecList() { SetNewRecordClass<TModifyRec>(); }

TModifyRec* TModifyRecList::AddModify(const std::string& val, const std::string& modify) {
  if (Count() > 0) {
    const auto* last = ItemAs<TModifyRec>(Count() - 1);
    if (last && last->Value == val) return nullptr;
  }
  auto rec = std::make_unique<TModifyRec>();
  rec->ModifyTime = platform::Now();
  rec->Modify = modify;
  rec->Value = val;
  TModifyRec* raw = rec.get();
  AddItem(std::move(rec));
  return raw;
}
