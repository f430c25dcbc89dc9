// What the bid-file loader needs of the bid tables and rows it fills. The loader knows no table
// layout: it creates rows through a table's own NewRecord and sets their published properties
// by name. Bid tables (pages of a document) and their rows implement these interfaces (the
// names keep clear of the table engine's own NewRecord and AddChild); the loader finds a page's
// interface with dynamic_cast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Table type IDs the loader tells apart.
inline constexpr int32_t kBidTblGcsjFrame = 25002;     // bill-of-quantities frame
inline constexpr int32_t kBidTblQdXmmxb = 25003;       // bill-of-quantities item table
inline constexpr int32_t kBidTblClInfoFrame = 25004;   // resource frame
inline constexpr int32_t kBidTblRcjhzb = 25005;        // resource summary
inline constexpr int32_t kBidTblGenFyb = 25008;        // generic fee table
inline constexpr int32_t kBidTblZyQdHzb = 25009;       // main items
inline constexpr int32_t kBidTblPsClHzb = 25010;       // reviewed materials
inline constexpr int32_t kBidTblGcTzb = 25011;         // project features
inline constexpr int32_t kBidTblDeepGcxxFrame = 25012; // levelled project information frame
inline constexpr int32_t kBidTblDeepGcxx = 25013;      // levelled project information table
inline constexpr int32_t kBidTblZhdjjsbFrame = 25034;  // unit-price program frame
inline constexpr int32_t kBidTblPsqdclFrame = 25037;   // reviewed items frame

// The type of a published row property, as the loader sets it.
enum class TBidPropKind {
  None,     // no such property
  String,   // "string": the text
  Integer,  // "Integer": the text as an integer, 0 when it is not one
  Double,   // "Double": the text as a formula, 0 on any error
  Boolean,  // "Boolean": a number (non-zero true) or "True"/"False" in any case
  Other,    // any other type: not set
};

// A published property found on a row class: its index in that class and its kind.
struct TBidProp {
  int32_t Index = -1;
  TBidPropKind Kind = TBidPropKind::None;
  explicit operator bool() const noexcept { return Kind != TBidPropKind::None; }
};

// A row of a bid table.
class IBidLoadRow {
public:
  virtual ~IBidLoadRow() = default;
  // The identity of the row's class: equal for all rows of one class.
  virtual const void* RowClass() const = 0;
  // The published property named `name` on the row's class (the letter case of ASCII letters
  // is ignored, as for published properties); none when absent.
  virtual TBidProp FindProp(std::string_view name) const = 0;
  // Setters by property; the kind is the one FindProp answered.
  virtual void SetStrProp(const TBidProp& prop, std::string_view value) = 0;
  virtual void SetIntProp(const TBidProp& prop, int32_t value) = 0;
  virtual void SetFloatProp(const TBidProp& prop, double value) = 0;
  virtual void SetBoolProp(const TBidProp& prop, bool value) = 0;
  // The property's value as text (empty for none).
  virtual std::string GetPropText(const TBidProp& prop) const = 0;
  // The row's level in its tree table (`deep`).
  virtual int32_t Level() const = 0;
  virtual void SetLevel(int32_t level) = 0;
  // Appends a child line to the row's `childs`; the row owns it.
  virtual void AddLoadChild(std::unique_ptr<IBidLoadRow> child) = 0;
};

// The sub-tables of frames the loader addresses.
enum class TBidSubTable {
  QdmxTable,  // item table of 25002 and 25037
  Clb,        // resource table of 25004
  Pbmxb,      // mix-proportion table of 25004
  GcxxTbl,    // information table of 25012
  Zhdjjsfl,   // program-class table of 25034
  Zhdjjsb,    // program-line table of 25034
  ClmxTable,  // material table of 25037
};

// A bid table or frame (a page of a document, or a sub-table of a frame).
class IBidLoadTable {
public:
  virtual ~IBidLoadTable() = default;
  // The table type ID (kBidTbl...).
  virtual int32_t BidTableType() const = 0;
  // The table's name ("Q_LXXM" ...).
  virtual std::string BidTableName() const = 0;
  // A sub-table of a frame; none when the table has no such part.
  virtual IBidLoadTable* SubTable(TBidSubTable which) = 0;
  // A new row of the table's own row class (not yet added).
  virtual std::unique_ptr<IBidLoadRow> NewLoadRow() = 0;
  // Appends the row to the table's records and returns it (owned by the table).
  virtual IBidLoadRow* AppendLoadRow(std::unique_ptr<IBidLoadRow> row) = 0;
  // Sets a table attribute; the name is upper-cased.
  virtual void SetTableAttrib(std::string_view name, std::string_view value) = 0;
  // 25012 frames: the notes text `Bzsm`.
  virtual void SetNotes(std::string_view text) = 0;
  // 25012 frames: a new information item (`TDeepXxData`), and handing a filled one to the
  // information table (`TDeepGcxx.AddXxData`); the caller frees it afterwards.
  virtual std::unique_ptr<IBidLoadRow> NewLoadXxData() = 0;
  virtual void AddLoadXxData(IBidLoadRow& data) = 0;
  // The end of a document's load: every row's cell attributes back to their defaults, then the
  // row numbers (ReSetLineNum). A frame does it for the table named in the loader's rules.
  virtual void FinishLoad() = 0;
};
