// The in-memory client dataset behind the DBXML macro functions: a table of records with named,
// typed fields, loaded from and saved to data-packet files. It has the dataset's states
// (closed, browsing, editing, inserting), navigation with BOF and EOF flags, Locate, index field
// names that order the records, and FindKey on that index.
//
// Data-packet files come in two forms, chosen when saving and recognised when loading:
// - XML: <DATAPACKET Version="2.0"> with <METADATA><FIELDS> (one <FIELD attrname=".."
//   fieldtype=".."/> per field) and <ROWDATA> (one <ROW/> per record, one attribute per field
//   that is not null). Field types: "string" (WIDTH), "i2", "i4", "i8", "r8", "r8" with
//   SUBTYPE="Money" (currency), "boolean", "date" (yyyymmdd), "time" (hh:mm:ssmmm), "dateTime"
//   (yyyymmddThh:mm:ssmmm).
// - binary: the tag "VqDataSet", a version, the field list and the records (see the .cpp).
//
// Failures (a closed dataset, a write to a read-only one, a field that is missing, a value that
// does not convert, a damaged file) raise Exception with a message naming what is wrong; a
// failed load leaves the dataset as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "platform/objects/Variant.h"

// The kinds of field the dataset keeps.
enum class TFieldType : uint8_t {
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftLargeint = 4,
  ftFloat = 5,
  ftCurrency = 6,
  ftBoolean = 7,
  ftDate = 8,
  ftTime = 9,
  ftDateTime = 10,
};

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int32_t Size = 0;  // the declared width of a string field; 0 for other kinds
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// The two file forms.
enum class TDataPacketFormat { dfBinary, dfXML };

class TClientDataSet {
public:
  // The largest number of fields a file may declare.
  static constexpr int32_t kMaxFields = 4096;

  TClientDataSet() = default;
  TClientDataSet(const TClientDataSet&) = delete;
  TClientDataSet& operator=(const TClientDataSet&) = delete;

  // -- Structure (only while closed) -----------------------------------------------------------

  // Adds a field; raises for a duplicate or empty name, or while open.
  void AddFieldDef(std::string_view name, TFieldType type, int32_t size = 0);
  const std::vector<TFieldDef>& FieldDefs() const noexcept { return FFields; }
  // The position of the field named so (letter case ignored); -1 when there is none.
  int32_t FindField(std::string_view name) const noexcept;

  // -- State -----------------------------------------------------------------------------------

  // Opens the dataset on its records, on the first record.
  void Open();
  // Leaves an edit or insert without posting and closes; the records stay.
  void Close();
  bool Active() const noexcept { return FState != TDataSetState::dsInactive; }
  TDataSetState State() const noexcept { return FState; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool value) noexcept { FReadOnly = value; }

  // -- Records (raise while closed) ------------------------------------------------------------

  int32_t RecordCount() const;
  // The current record's position from 1 in the present order; 0 when there is none.
  int32_t RecNo() const;
  bool Eof() const;
  bool Bof() const;
  // Moving posts a record being edited or inserted first.
  void First();
  void Last();
  void Next();
  void Prior();
  // Edit state on the current record; with no records this is Append.
  void Edit();
  // A new blank record at the end, in insert state.
  void Append();
  // Writes the record being edited or inserted; in browse state nothing happens.
  void Post();
  // Drops the changes of the record being edited or inserted.
  void Cancel();
  // Removes the current record (one being inserted is only dropped); the next record, or the
  // last when none follows, becomes current.
  void Delete();
  // Removes every record.
  void EmptyDataSet();

  // The value of field `index` of the current record (of the record being edited or inserted);
  // null for a field without value and when there is no record.
  Variant FieldValue(int32_t index) const;
  // Sets field `index` of the record being edited or inserted, converted to the field's kind
  // (the empty and the null value make it null). Raises in browse state, for a read-only
  // dataset and for a value that does not convert.
  void SetFieldValue(int32_t index, const Variant& value);

  // Makes the first record whose fields (names separated by ";") equal the values current;
  // false (nothing moves) when none does. The values are taken in the field order; text
  // comparison is exact.
  bool Locate(std::string_view fieldNames, const std::vector<Variant>& values);
  // The index field names (";"-separated), which order the records; the empty text for the
  // order records were added in. Setting raises for an unknown field.
  const std::string& IndexFieldNames() const noexcept { return FIndexNames; }
  void SetIndexFieldNames(std::string_view names);
  // Makes the first record whose leading index fields equal the keys current; raises without
  // index fields or with more keys than index fields.
  bool FindKey(const std::vector<Variant>& keys);

  // -- Files -----------------------------------------------------------------------------------

  // Replaces fields and records by those of a data-packet file of either form and opens the
  // dataset; the index field names are kept when the new fields have them. Raises when the
  // file cannot be read or is damaged; the dataset then stays as it was.
  void LoadFromFile(const std::string& fileName);
  // Reads the bytes of a data-packet file, as LoadFromFile.
  void LoadFromBytes(std::string_view bytes);
  // Saves fields and records (a record being edited or inserted is posted first) as a file of
  // the given form, written aside and renamed over the old file; raises when it cannot.
  void SaveToFile(const std::string& fileName, TDataPacketFormat format);
  // The bytes of the file SaveToFile writes.
  std::string SaveToBytes(TDataPacketFormat format);

private:
  struct TRow {
    std::vector<Variant> Values;
    uint64_t Seq = 0;  // position in the order records were added in
  };

  void CheckActive() const;
  void CheckCanModify() const;
  void CheckBrowseMode();
  const std::vector<Variant>* CurrentValues() const noexcept;
  std::vector<int32_t> FieldList(std::string_view names) const;
  bool RowLess(const TRow& a, const TRow& b) const;
  void Reorder();
  size_t SortedPlace(const TRow& row) const;
  void MoveTo(int32_t index);
  void AdoptFrom(TClientDataSet& loaded);

  std::vector<TFieldDef> FFields;
  std::vector<TRow> FRows;                  // in the present order
  std::vector<Variant> FBuffer;             // the record being edited or inserted
  TDataSetState FState = TDataSetState::dsInactive;
  bool FReadOnly = false;
  int32_t FCur = -1;                        // the current record; -1 when there is none
  bool FBof = true;
  bool FEof = true;
  uint64_t FNextSeq = 0;
  std::string FIndexNames;
  std::vector<int32_t> FIndexFields;        // the positions of the index fields
};

// The value converted to a field's kind (null for the empty and the null value); raises
// EConvertError when it does not convert.
Variant FieldValueOfType(const Variant& value, TFieldType type);
