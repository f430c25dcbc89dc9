// The row records of the record tables: TStrRec, one data row of a record table (status, kind,
// line number, level, hide counter, colour and optionally nested sub-records), and TAdvStrRec,
// the row of the tree tables, which adds an image index and a check mark. Beside them the row
// kind TDataType with its script kind codes.
//
// Stream form of TStrRec after the packet header: byte status, byte rtype, int32 row, u16 deep,
// u16 low half of BackColor, u16 HideCnt, u16 high half of BackColor, int32 child count, the
// children (each its own stream form). A colour half stored as 0xFFFF reads back as 0 (files
// written long ago rely on it); deep reads back unsigned, HideCnt sign-extended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "tables/grid/TableField.h"
#include "tables/records/RowItemList.h"

// The kind of a row record (one byte).
enum TDataType : uint8_t { dtNone, dtEmpty, dtSpace, dtData, dtSubData, dtSubTotal, dtTotal, dtEnd };

// The script kind code of a row kind: "NONE", "EMPT", "SPAC", "DATA", "SDAT", "STOT", "TOTA",
// "DEND"; "NONE" for any value outside 1..7.
std::string_view DataTypeCode(uint8_t kind) noexcept;

// The highest level a tree row can have.
inline constexpr int32_t kMaxRecDeep = 15;
// How deep nested sub-records may go in a stream or an XML form.
inline constexpr int kMaxChildNesting = 64;

// Counts the Hide and Show calls of every row record, so row indexes notice that a record's
// visibility changed.
inline std::atomic<uint64_t> RowLayoutEpoch{0};

class TStrRec : public TDataPacket {
  LUMTREX_CLASS(TStrRec, TDataPacket)
public:
  // One pointer wide while the record has no child (nearly every row of a large table).
  using TChildList = TRowItemList<TStrRec>;

  TStrRec() = default;
  ~TStrRec() override;

  // -- Operations added by the row record, in slot order ---------------------------------------
  // Whether logical column `col` may be edited: false here.
  virtual bool EnableEdit(int32_t col);
  // Grid rows the record takes: 0 when not Showable, 1 unless expanded, else 1 plus the rows
  // of every child.
  virtual int32_t ShowRows() const;
  // A new record of this record's own class whose owner is this record; not added to childs.
  // The caller owns it.
  virtual std::unique_ptr<TStrRec> NewChild() const;
  // The record on row r (from 0) of this record's rows: this record for r < 1, else none.
  virtual TStrRec* InRowRec(int32_t r);
  // Stored text of a logical column: "Base" here.
  virtual std::string GetValue(int32_t col) const;
  // Displayed text of a logical column: the column number here.
  virtual std::string GetDspValue(int32_t col) const;
  // Stores a column value: nothing here.
  virtual void SetValue(int32_t col, const std::string& text);
  // HideCnt >= 0.
  virtual bool Showable() const;

  // -- Non-virtual operations -----------------------------------------------------------------
  void Hide() noexcept;
  void Show() noexcept;
  bool HasChild() const noexcept { return !childs.empty(); }
  // The column of ShowFields whose ID is col; none without ShowFields or such a column.
  TTableField* FindShowField(int32_t col) const;
  // Appends a child (taking it over) and makes this record its owner.
  TStrRec* AddChild(std::unique_ptr<TStrRec> child);

  // -- Packet protocol ------------------------------------------------------------------------
  void SaveToStream(TStream& stream) const override;
  // Reads the row fields and the children into temporaries and takes them over only when the
  // whole record was read. Raises EReadError for a short stream, a negative child count or
  // one the stream cannot hold, a deep above 15 and children nested too deep.
  void LoadFromStream(TStream& stream) override;
  // From a row record: status, rtype, row, deep, HideCnt, BackColor and copies of the
  // children; Selected and ShowFields stay. Then the packet part.
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  // The packet elements, then "status", "rtype", "row", "deep", "HideCnt", "BackColor" and,
  // with children, "Childs" holding one element per child named by its class and position.
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  TColor BackColor() const noexcept { return FBackColor; }
  void SetBackColor(TColor value) noexcept { FBackColor = value; }
  // The record this one was made for by NewChild (none for a top-level record).
  // Kept in the interface base's owner slot: a row record's owner is only ever a row record.
  TStrRec* Owner() const noexcept { return static_cast<TStrRec*>(FOwner); }
  void SetOwner(TStrRec* owner) noexcept { FOwner = owner; }

  // The small fields first, where the packet's tail padding and each other's gaps take them:
  // tables hold hundreds of thousands of rows.
  TColor FBackColor = 0;
  TDataShow status = dsNormal;
  TDataType rtype = dtSpace;
  bool Selected = false;
  int32_t row = 0;
  int32_t deep = 0;
  int32_t HideCnt = 0;
  TChildList childs;
  // The owning table's columns, not owned; none unless a table sets it.
  TTableFieldList* ShowFields = nullptr;

protected:
  void SwapContent(TDataPacket& fresh) noexcept override;
  // Reads the `count` children that follow in the stream into `children` (LoadFromStream calls
  // it between the row fields and the fields after them): here one NewChild each, read and
  // owned by this record. A record may keep its children in another form instead.
  virtual void LoadChildren(TStream& stream, int32_t count, TChildList& children);

private:
  void ReadRecord(TStream& stream, int nesting);
  void DecodeRecord(platform::XmlNode element, int nesting);
};

class TAdvStrRec : public TFieldRecord<TAdvStrRec, TStrRec> {
  LUMTREX_CLASS(TAdvStrRec, TStrRec)
public:
  // deep 1, ImageIndex -1; asks for packet version 2 or higher.
  TAdvStrRec();

  // ImageIndex int32, then CheckBox one byte from packet version 2 on. XML: "ImageIndex"
  // (left out when 0) and "CheckBox" ("TRUE", left out when false).
  template <class V>
  static void Fields(V& v) {
    v.Elem("ImageIndex", &Self::ImageIndex);
    if (v.Version() > 1) v.Elem("CheckBox", &Self::CheckBox);
  }

  // A stream without CheckBox (version 1 or none) reads it as false.
  void LoadFromStream(TStream& stream) override;
  // ImageIndex -1, CheckBox false, and the row record's fields.
  void Clear() override;

  // The image in the table's image list; -1: the image follows status and level.
  int32_t ImageIndex = -1;
  bool CheckBox = false;
};
