#include "PrintMan/reports/OptionRecs.h"


#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/NumberText.h"

namespace printman {

std::string_view OptionTypeName(int32_t type) noexcept {
  switch (type) {
    case otBoolean: return "Boolean";
    case otString: return "String";
    case otInteger: return "Integer";
    case otDouble: return "Double";
    default: return {};
  }
}

std::string NormaliseOptionValue(int32_t type, std::string_view text) {
  switch (type) {
    case otBoolean: return BoolToStrEx(StrToBoolEx(text));
    case otInteger: return std::to_string(StrToIntRound(text));
    case otDouble: return FloatToStrDec(4, StrToFloatSafe(text));
    default: return std::string(text);
  }
}

TOptionTblRec::TOptionTblRec() = default;

void TOptionTblRec::Clear() {
  TFieldRecord::Clear();
  Values = BoolToStrEx(true);
  DefaultValue = BoolToStrEx(true);
}

bool TOptionTblRec::EnableEdit(int32_t col) { return col >= ocVarName && col <= ocPickItems; }

std::string TOptionTblRec::GetValue(int32_t col) const {
  switch (col) {
    case ocNumber: return std::to_string(row);
    case ocVarName: return VarName;
    case ocCaption: return Caption;
    case ocDescription: return Description;
    case ocValue: return Values;
    case ocDefault: return DefaultValue;
    case ocType: return std::to_string(AType);
    case ocPickItems: {
      std::string out;
      for (const auto& item : PickItems) out += item + "\r\n";
      return out;
    }
    default: return TFieldRecord::GetValue(col);
  }
}

std::string TOptionTblRec::GetDspValue(int32_t col) const {
  if (col == ocType) return std::string(OptionTypeName(AType));
  return GetValue(col);
}

void TOptionTblRec::SetValue(int32_t col, const std::string& text) {
  switch (col) {
    case ocVarName: VarName = text; break;
    case ocCaption: Caption = text; break;
    case ocDescription: Description = text; break;
    case ocValue: Values = NormaliseOptionValue(AType, text); break;
    case ocDefault: DefaultValue = NormaliseOptionValue(AType, text); break;
    case ocType: AType = platform::TryStrToInt(text).value_or(0); break;
    case ocPickItems: PickItems = SplitLines(text); break;
    default: break;
  }
}

TAttribItems::TAttribItems() { SetNewRecordClass<TOptionTblRec>(); }

}  // namespace printman
