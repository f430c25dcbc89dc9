// Serial-number schemes of the general row table. A scheme (TAutoxhEdit) describes, for each of
// nine levels (the ninth standing for all deeper ones), a prefix, a number style, a suffix,
// whether the parent's number is put in front and whether numbering runs on through the whole
// table; and whether deeper numbers are indented. TsmManLst is the list of named schemes kept
// in "AutoXHPlan.xml"; TSavedXhSchemes loads, saves and deletes them for the scheme window
// with its rules for the protected system schemes.
//
// Stream forms: TxhEditRec after the packet head: int32 Deep, string PreFix, int32 xhStyle,
// string SufFix, boolean Contain, boolean ReStart. TAutoxhEdit: the packet list's form (items
// TxhEditRec), then string SchemeName, boolean AutoIndent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"

// The number styles and the captions the scheme window shows for them.
inline constexpr int32_t kXhStyleCount = 17;
inline constexpr int32_t kXhStyleDecimal = 2;
inline constexpr int32_t kXhStyleNone = 16;
extern const std::array<std::string_view, kXhStyleCount> XhStyleCaptions;

// The levels a scheme describes; the last stands for every deeper level.
inline constexpr int32_t kXhLevels = 9;

// N rendered in number style `style` (the text without prefix and suffix). Numbers below 1
// give the empty text except in the decimal styles 2 and 3; a style outside 0..16 renders
// decimal.
std::string RenderXhNumber(int32_t style, int64_t n);

// One level of a scheme.
class TxhEditRec : public TFieldRecord<TxhEditRec> {
  LUMTREX_CLASS(TxhEditRec, TDataPacket)
public:
  // The Clear values: Deep 1, style 2, Contain and ReStart true.
  TxhEditRec();

  // XML: the attributes "Deep", "xhStyle", "Contain", "ReStart" and the elements "PreFix",
  // "SufFix" (zero, false and empty values left out).
  template <class V>
  static void Fields(V& v) {
    v.Attr("Deep", &Self::Deep);
    v.Elem("PreFix", &Self::PreFix);
    v.Attr("xhStyle", &Self::xhStyle);
    v.Elem("SufFix", &Self::SufFix);
    v.Attr("Contain", &Self::Contain);
    v.Attr("ReStart", &Self::ReStart);
  }

  // The packet's Clear, then Deep 1, PreFix "", style 2, SufFix "", Contain and ReStart true.
  void Clear() override;
  // The number text of N: N in the level's style; a prefix made only of "0" pads the number
  // with "0" to its length (never cuts it), otherwise prefix + number; then the suffix. N below
  // 1 gives "" unless the style is 2 or 3.
  std::string GetXH(int64_t n) const;

  int32_t Deep = 1;           // the level described (1..9)
  std::string PreFix;         // put before the number; all "0": zero padding
  int32_t xhStyle = kXhStyleDecimal;  // number style
  std::string SufFix;         // put after the number
  bool Contain = true;        // the parent's number text goes in front
  bool ReStart = true;        // true: the running count of the level through the whole table
};

// A scheme: its levels (item i describes level i + 1), its name and the indent switch.
class TAutoxhEdit : public TFieldRecord<TAutoxhEdit, TNorDataList> {
  LUMTREX_CLASS(TAutoxhEdit, TNorDataList)
public:
  // The default scheme (CreateDefault).
  TAutoxhEdit();

  template <class V>
  static void Fields(V& v) {
    v.Elem("SchemeName", &Self::SchemeName);
    v.Attr("AutoIndent", &Self::AutoIndent);
  }

  // The element "SchemeName" and the attribute "AutoIndent" first, then the list's form.
  void XMLEnCode(platform::XmlNode element) const override;

  // Clear, then "1.1.1.1": level 1 with the Clear values, levels 2 to 9 with the Clear values
  // and the prefix "."; AutoIndent on.
  void CreateDefault();
  // The level of item i; none outside the list or for an item of another class.
  TxhEditRec* Level(int32_t i) const;
  // The serial number of one row: `parentXh` the text last given to the parent level (empty
  // for level 1), `curIndex` the row's position among its siblings, `allIndex` the count of
  // rows of its level from the top of the table through it, `curDeep` its level.
  std::string GetCurHandleXh(std::string_view parentXh, int32_t curIndex, int32_t allIndex, int32_t curDeep) const;

  std::string SchemeName;
  bool AutoIndent = false;
};

// The saved schemes.
class TsmManLst : public TNorDataList {
  LUMTREX_CLASS(TsmManLst, TNorDataList)
public:
  TsmManLst();
  TAutoxhEdit* Scheme(int32_t i) const { return ItemAs<TAutoxhEdit>(i); }
};

// Messages of the scheme list.
inline constexpr std::string_view kXhPlanFile = "AutoXHPlan.xml";
inline constexpr std::string_view kXhSaveRefused = "系统方案不允许覆盖！ 请重新命名方案名称！";
inline constexpr std::string_view kXhSaveFailed = "自动编号方案定义保存失败！";
inline constexpr std::string_view kXhDeleteRefused = "系统方案不允许删除!";
inline constexpr std::string_view kXhUnnamed = "未命名";
// "自动编号方案“" + name + "”定义保存成功！"
std::string XhSavedMessage(std::string_view name);
// "确定删除当前方案【" + name + "】？删除后不可恢复！"
std::string XhDeleteQuestion(std::string_view name);

// The saved schemes as the scheme window uses them. The file is "AutoXHPlan.xml": the user's
// copy in the user data folder when there is one, else the system folder's (name found
// ignoring case); saving always writes the user's copy (aside, then renamed). The first
// SysPlanCount schemes (registry "user", "XHPlanCnt", default 3, at most the number loaded)
// are system schemes: only developer mode (registry "system", "develope" = "1") may overwrite
// or delete them.
class TSavedXhSchemes {
public:
  enum class TResult { Saved, Refused, Failed };

  // Reads the settings and the file; a missing or unreadable file gives an empty list.
  TSavedXhSchemes();

  const TsmManLst& List() const noexcept { return FList; }
  int32_t Count() const { return FList.Count(); }
  std::string Name(int32_t i) const;
  // The position of the scheme of that name; -1 when none.
  int32_t IndexOf(std::string_view name) const;
  int32_t SysPlanCount() const noexcept { return FSysPlanCount; }
  bool Developer() const noexcept { return FDeveloper; }
  // Whether the scheme at i may be overwritten or deleted.
  bool Editable(int32_t i) const { return i >= FSysPlanCount || (FDeveloper && i >= 0); }
  // Stores `scheme` under `name` (the name is trimmed; empty becomes "未命名"): a new name is
  // appended, an editable one overwritten; then the whole list is written. Refused for a
  // system scheme; Failed when the file cannot be written (the list keeps the change). `index`
  // is the scheme's position afterwards (-1 when refused).
  TResult Save(std::string_view name, const TAutoxhEdit& scheme, int32_t& index);
  // Removes the scheme at i and writes the list; Refused for a system scheme or a position
  // outside the list, Failed when the file cannot be written.
  TResult Delete(int32_t i);
  // The file read from and the file written to.
  const std::string& SourceFile() const noexcept { return FSourceFile; }
  static std::string UserFile();

private:
  bool Write();

  TsmManLst FList;
  std::string FSourceFile;
  int32_t FSysPlanCount = 3;
  bool FDeveloper = false;
};
