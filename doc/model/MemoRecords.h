// The records the memo managers keep: the index record of one owner (its memos' indexes and
// formats, and the packets a memory manager holds in it), the memo field a text memo is kept
// in, and the history of a cell's values with user and time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "platform/text/DateTime.h"

// Class IDs of the memo records in the class registry.
inline constexpr int32_t kStdMemoFieldClassID = 15010;
inline constexpr int32_t kModifyRecListClassID = 15011;
// The version index records write; older ones carry no packets.
inline constexpr int32_t kMemoIndexsVersion = 1100;

// A packet with its class ID in front: int32 class ID (0 = none), then the packet's stream.
// Writing a class without ID raises "类未注册:<class name>"; reading an unknown ID raises
// "类未注册：<ID>", a class that is no packet "<class name> 类必须是TDataPacket".
void WriteIdPacket(TStream& stream, const TDataPacket* packet);
std::unique_ptr<TDataPacket> ReadIdPacket(TStream& stream);

// The index record of one owner; its GUID is the owner's. Entries keep insertion order; an
// entry without packet is a memo kept in a container element.
class TMemoIndexsRec : public TDataPacket {
  LUMTREX_CLASS(TMemoIndexsRec, TDataPacket)
public:
  TMemoIndexsRec();
  ~TMemoIndexsRec() override;

  // Header, Indexs, Formats, int32 entry count, the entries as ID packets. Streams of version
  // 1099 or lower end after the two arrays.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The header and the two arrays; the packets are not copied (the entries have none then).
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  // "Indexs" and "Formats"; the packets are not written.
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  int32_t Count() const noexcept { return static_cast<int32_t>(FIndexs.size()); }
  const std::vector<int32_t>& Indexs() const noexcept { return FIndexs; }
  const std::vector<int32_t>& Formats() const noexcept { return FFormats; }
  // The packet of the entry at a position (0 .. Count - 1); none for an element-held memo.
  TDataPacket* DataAt(int32_t position) const;
  // Position of the entry with that index; -1 when absent.
  int32_t IndexOf(int32_t index) const;

  // Sets the format of the index, or appends the index without packet.
  void AddIndex(int32_t index, int32_t format);
  // Sets the format and puts `data` (which may be none) in place of the stored packet, or
  // appends the three.
  void AddIndex(int32_t index, int32_t format, std::unique_ptr<TDataPacket> data);
  bool FindIndex(int32_t index, int32_t& format) const;
  bool FindIndex(int32_t index, int32_t& format, TDataPacket*& data) const;
  // Removes the entry and frees its packet; nothing when absent.
  void DelIndex(int32_t index);

protected:
  void SwapContent(TDataPacket& fresh) noexcept override;

private:
  std::vector<int32_t> FIndexs;
  std::vector<int32_t> FFormats;
  std::vector<std::unique_ptr<TDataPacket>> FDataList;  // as long as FIndexs
};

// The items of a memo field in the stream form only: int32 item count (0 without list), the
// items as ID packets; a list is made only for a count above 0, and items read as none are
// left out. Copied as a new list of copies, cleared to none.
void WriteIdPacketList(TStream& stream, const TNorDataList* items);
std::unique_ptr<TNorDataList> ReadIdPacketList(TStream& stream);

template <class M>
struct TIdPacketListForm : record_fields::TMemberForms<M> {
  template <class R>
  void Save(const R& rec, TStream& stream) const {
    WriteIdPacketList(stream, record_fields::Ref(rec, this->Member).get());
  }
  template <class R>
  void Load(R& rec, TStream& stream, std::string_view) const {
    record_fields::Ref(rec, this->Member) = ReadIdPacketList(stream);
  }
  template <class R>
  void Copy(R& dest, const R& source) const {
    auto& to = record_fields::Ref(dest, this->Member);
    const auto& from = record_fields::Ref(source, this->Member);
    to.reset();
    if (!from) return;
    to = std::make_unique<TNorDataList>();
    to->AssignFrom(from.get());
  }
};

// The memo field a text memo is kept in (class ID 15010); a stream is read whole or not at all.
class TStdMemoField : public TFieldRecord<TStdMemoField> {
  LUMTREX_CLASS(TStdMemoField, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;

  TStdMemoField();
  ~TStdMemoField() override;

  // Header, int32 IVal1, int32 IVal2, counted Memo, the items (see WriteIdPacketList). XML:
  // "IVal1", "IVal2", "Memo"; the items are not written.
  template <class V>
  static void Fields(V& v) {
    v.Elem("IVal1", &Self::IVal1);
    v.Elem("IVal2", &Self::IVal2);
    v.Elem("Memo", &Self::Memo);
    v.Own("Items", TIdPacketListForm<decltype(&Self::Items)>{{&Self::Items}});
  }

  int32_t IVal1 = 0;
  int32_t IVal2 = 0;
  std::string Memo;
  // The items, or none.
  std::unique_ptr<TNorDataList> Items;
};

// One value of a cell with the user who set it and when.
class TModifyRec : public TFieldRecord<TModifyRec> {
  LUMTREX_CLASS(TModifyRec, TDataPacket)
public:
  // Header, counted Value, counted Modify, double ModifyTime; XML "Value", "Modify",
  // "ModifyTime".
  template <class V>
  static void Fields(V& v) {
    v.Elem("Value", &Self::Value);
    v.Elem("Modify", &Self::Modify);
    v.ElemDate("ModifyTime", &Self::ModifyTime);
  }

  std::string Value;
  std::string Modify;
  TDateTime ModifyTime = 0;
};

// The history of one cell's values (class ID 15011).
class TModifyRecList : public TNorDataList {
  LUMTREX_CLASS(TModifyRecList, TNorDataList)
public:
  TModifyRecList();
  // Appends a record (now, `modify`, `val`) and answers it, unless the last record already
  // holds `val`: then none and nothing is added.
  TModifyRec* AddModify(const std::string& val, const std::string& modify);
  TModifyRec* Item(int32_t index) const { return ItemAs<TModifyRec>(index); }
};
