// The options of a user-defined report: named values (switches, numbers, texts) the user may
// change before printing and the report's data macro reads as variables. TOptionTblRec is one
// option, a tree-table row; TAttribItems is a report's option list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "tables/records/StrRec.h"

namespace printman {

// Option types and the names the type column shows and accepts.
enum TOptionType : int32_t { otBoolean = 0, otString = 1, otInteger = 2, otDouble = 3 };
std::string_view OptionTypeName(int32_t type) noexcept;

// Columns of an option row. ORDER: the option table's columns.
enum TOptionColumn : int32_t {
  ocNumber = 0, ocVarName = 1, ocCaption = 2, ocDescription = 3, ocValue = 4, ocDefault = 5,
  ocType = 6, ocPickItems = 7
};
inline constexpr std::string_view kOptionColumnCaptions[] = {"序号", "变量", "选项名称", "描述",
                                                             "值", "缺省值", "类型", "下拉选项"};

// The value text as an option of that type stores it: Boolean "TRUE"/"FALSE" by the Boolean
// text rule, Integer rounded (halves to even), Double with at most 4 decimals, String as it is.
std::string NormaliseOptionValue(int32_t type, std::string_view text);

class TOptionTblRec : public TFieldRecord<TOptionTblRec, TAdvStrRec> {
  LUMTREX_CLASS(TOptionTblRec, TAdvStrRec)
public:
  TOptionTblRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("VarName", &Self::VarName);
    v.Elem("Caption", &Self::Caption);
    v.Elem("Description", &Self::Description);
    v.Elem("Values", &Self::Values);
    v.Elem("DefaultValue", &Self::DefaultValue);
    v.Elem("AType", &Self::AType);
    v.Elem("PickItems", &Self::PickItems);
  }

  // The fields cleared, Values and DefaultValue "TRUE".
  void Clear() override;
  // Columns 1 to 7.
  bool EnableEdit(int32_t col) override;
  // Column 0 the row number, 6 the type in decimal, 7 the pick items as lines.
  std::string GetValue(int32_t col) const override;
  // As GetValue, but column 6 shows the type name.
  std::string GetDspValue(int32_t col) const override;
  // Columns 4 and 5 normalised by the type; 6 the text as an integer (0 when none).
  void SetValue(int32_t col, const std::string& text) override;

  std::string VarName;
  std::string Caption;
  std::string Description;
  std::string Values = "TRUE";
  std::string DefaultValue = "TRUE";
  int32_t AType = otBoolean;
  std::vector<std::string> PickItems;
};

// The option list; the list form is followed by Name and Caption.
class TAttribItems : public TFieldRecord<TAttribItems, TNorDataList> {
  LUMTREX_CLASS(TAttribItems, TNorDataList)
public:
  TAttribItems();

  template <class V>
  static void Fields(V& v) {
    v.Elem("Name", &Self::Name);
    v.Elem("Caption", &Self::Caption);
  }

  TOptionTblRec* Option(int32_t i) const { return ItemAs<TOptionTblRec>(i); }

  std::string Name;
  std::string Caption;
};

}  // namespace printman
