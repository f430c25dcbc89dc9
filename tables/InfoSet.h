// TInfoSet, a page holding a fixed-size array of text values, each with a value type, and an
// optional list of names through which scripts read them as variables; and TSysDoc, the system
// configuration document (".SYS", FileID "SYSDOC"): the values plus a block of fixed settings.
// The shell's subclass of TSysDoc registers the value names and shows the parameter dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doc/app/BaseTable.h"

enum TValueType : uint8_t { tvtString = 0, tvtDouble = 1, tvtInteger = 2, tvtDate = 3 };

class TInfoSet : public TBaseTable {
  LUMTREX_CLASS(TInfoSet, TBaseTable)
public:
  using TValueChangeEvent = std::function<void(TInfoSet* sender, int32_t num)>;

  // A new set has kDefaultValueCount empty values of type tvtString.
  static constexpr int32_t kDefaultValueCount = 121;
  // Stream versions below this one hold exactly kOldValueCount values and no count.
  static constexpr int32_t kCountedVersion = 220;
  static constexpr int32_t kOldValueCount = 41;

  explicit TInfoSet(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);

  int32_t ValueCount() const noexcept { return static_cast<int32_t>(FValues.size()); }
  // Resizes both arrays; new values are empty and of type tvtString. Negative counts give 0.
  void SetValueCount(int32_t count);

  // Registers Name (upper-cased) for value Index and sets the value's type; nothing when
  // Index is outside the values. The first registration of a name wins on lookup.
  void AddName(int32_t index, TValueType type, const std::string& name);
  // Empties the name list; the types stay.
  void ClearNames() { FNames.clear(); }
  const std::vector<std::pair<std::string, int32_t>>& Names() const noexcept { return FNames; }

  // The text of value Index; empty outside the values.
  std::string GetStrValue(int32_t index) const;
  // Stores the text, marks the page changed and fires OnValueChange, unless a change is being
  // signalled already. An index outside the values changes nothing.
  void SetStrValue(int32_t index, const std::string& text);
  // The type of value Index; tvtString outside the values.
  TValueType GetValueType(int32_t index) const;
  // The text evaluated as a formula; 0 when it is not a valid formula or outside the values.
  double GetNumValue(int32_t index) const;
  // The numeric value to the nearest integer, halves to the even neighbour.
  int32_t GetIntValue(int32_t index) const;
  // The text read as a date ("yyyy-M-d", independent of the locale); 0 when it is not a date.
  double GetDateValue(int32_t index) const;
  // The variable's value through ExpGetValue; an empty text when no name matches.
  Variant GetValue(const std::string& varName);

  bool ExpGetValue(const std::string& name, Variant& value) override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  void FreeViewEnvent() override;
  void AssignFrom(const TDataPageBase* source) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  TValueChangeEvent OnValueChange;

protected:
  // Writes the count and the values.
  void SaveValues(TStream& stream) const;
  // Reads the value part as the loaded page version says; the values change only when the
  // part was read whole. Raises EReadError "错误的文件类型" on a bad count.
  void LoadValues(TStream& stream);

  std::vector<std::string> FValues;
  std::vector<TValueType> FTypes;
  std::vector<std::pair<std::string, int32_t>> FNames;  // upper-cased name, value index
  bool FOnChanging = false;

private:
  bool ValidIndex(int32_t index) const noexcept { return index >= 0 && index < ValueCount(); }
};

class TSysDoc : public TInfoSet {
  LUMTREX_CLASS(TSysDoc, TInfoSet)
public:
  // The table type and class ID of the system document.
  static constexpr int32_t kTableType = 7;

  explicit TSysDoc(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "配置表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // Shows the system parameter dialog in the shell's subclass; false here.
  virtual bool RunSetDialog();
  // Registers the value names in the shell's subclass; nothing here.
  virtual void SetParName();
  void SaveToConfigFile(const std::string& fileName);
  void LoadFromConfigFile(const std::string& fileName);

  bool ExpGetValue(const std::string& name, Variant& value) override;
  void AssignFrom(const TDataPageBase* source) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  std::string yhname;
  std::string defaultMB;
  int32_t AutoSaveTime = 0;
  std::string MtfCLDM;
  std::string TxfyName;
  std::string RMS3, RMS4;
  int32_t RMI1 = 0, RMI2 = 0, RMI3 = 0, RMI4 = 0;
  double RMR1 = 0, RMR2 = 0, RMR3 = 0, RMR4 = 0;
  bool Lock1 = false, Lock2 = false, Lock3 = false, Lock4 = false;

protected:
  // Cleared before the value part is read; while set after it the fields are not read.
  bool FLoadingOldData = false;
};
