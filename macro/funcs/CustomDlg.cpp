// Custom dialogs: running a dialog file's form and the values text in both directions.
#include "macro/funcs/CustomDlg.h"

#include <charconv>

#include "base/core/text/TextHelpers.h"
#include "macro/funcs/CustomDlgReader.h"
#include "macro/lang/Macro.h"
#include "macro/lang/ParserHelpers.h"
#include "platform/text/AsciiCase.h"

namespace {

// The key suffixes of the values text.
constexpr std::string_view kCaptionKey = "_C";
constexpr std::string_view kListKey = "_L";
constexpr std::string_view kMarksKey = "_S";
constexpr std::string_view kFilterKey = "_F";

// Where the name part of a path starts (after the last "\", "/" or ":").
size_t DlgNameStart(std::string_view path) {
  size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string WithDlgExtension(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot < DlgNameStart(fileName)) dot = fileName.size();
  return fileName.substr(0, dot) + ".Dlg";
}

// A list's selection from the values text: a 1-based item number; 0 or anything that is not
// a whole number selects nothing (-1).
int32_t SelectedItem(std::string_view value) {
  int32_t number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size() || number <= 0) return -1;
  return number - 1;
}

void AddEntry(std::string& text, const std::string& key, std::string_view value) {
  if (!text.empty()) text += ',';
  text += platform::UpperCaseAscii(key);
  text += "=\"";
  text += EscapeQuotes(value);
  text += '"';
}

}  // namespace

std::string CustomDlgOpenFailedText(const std::string& dlgFileName) {
  return "打开文件: " + dlgFileName + " 失败";
}

void TMyCustomForm::ApplyValues(const std::string& values, const TDlgComponent& tree,
                                ICustomDlgForm& form) {
  std::vector<const TDlgComponent*> components = DlgComponents(tree);
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& name = components[i]->Name;
    std::optional<TDlgClass> cls = DlgClassOf(components[i]->ClassName);
    if (!cls) continue;
    auto found = [&](std::string_view suffix, std::string& value) {
      return FindAssignedValue(name + std::string(suffix), values, value);
    };
    std::string value;
    switch (*cls) {
      case TDlgClass::Edit:
      case TDlgClass::Memo:
        if (found("", value)) form.SetText(i, value);
        break;
      case TDlgClass::CheckBox:
      case TDlgClass::RadioButton:
        if (found("", value)) form.SetChecked(i, value == "1");
        if (found(kCaptionKey, value)) form.SetCaption(i, value);
        break;
      case TDlgClass::Label:
        if (found("", value)) form.SetCaption(i, value);
        break;
      // The item list goes first, so the text or selection given with it survives.
      case TDlgClass::ComboBox:
        if (found(kListKey, value)) form.SetItems(i, SplitLines(value));
        if (found("", value)) form.SetText(i, value);
        break;
      case TDlgClass::ListBox:
      case TDlgClass::CheckListBox:
        if (found(kListKey, value)) form.SetItems(i, SplitLines(value));
        if (found("", value)) form.SetItemIndex(i, SelectedItem(value));
        break;
      case TDlgClass::OpenFileBox:
      case TDlgClass::SaveFileBox:
        if (found("", value)) form.SetText(i, value);
        if (found(kFilterKey, value)) form.SetFilter(i, value);
        break;
      case TDlgClass::Button:
      case TDlgClass::BitBtn:
      case TDlgClass::SpeedButton:
        form.SetOnClick(i, [this, name] { ButtonClick(name); });
        break;
      case TDlgClass::Image:
        if (found("", value)) form.LoadPicture(i, value);
        break;
      default:
        break;
    }
  }
}

std::string TMyCustomForm::CollectValues(const TDlgComponent& tree,
                                         const ICustomDlgForm& form) const {
  std::string text;
  if (!BtnName.empty()) AddEntry(text, BtnName, "1");
  std::vector<const TDlgComponent*> components = DlgComponents(tree);
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& name = components[i]->Name;
    switch (DlgClassOf(components[i]->ClassName).value_or(TDlgClass::Panel)) {
      case TDlgClass::Edit:
      case TDlgClass::Memo:
      case TDlgClass::ComboBox:
      case TDlgClass::OpenFileBox:
      case TDlgClass::SaveFileBox:
        AddEntry(text, name, form.Text(i));
        break;
      case TDlgClass::CheckBox:
      case TDlgClass::RadioButton:
        AddEntry(text, name, form.Checked(i) ? "1" : "0");
        break;
      case TDlgClass::ListBox:
      case TDlgClass::CheckListBox:
        AddEntry(text, name, std::to_string(form.ItemIndex(i) + 1));
        AddEntry(text, name + std::string(kMarksKey), form.ItemMarks(i));
        break;
      default:
        break;
    }
  }
  return text;
}

std::string TMyCustomForm::RunDialog(const std::string& fileName, const std::string& values) {
  try {
    TDlgComponent tree = ReadDlgFile(fileName);
    std::unique_ptr<ICustomDlgForm> form = CustomDlgService()->CreateCustomDlgForm(tree);
    ApplyValues(values, tree, *form);
    if (form->ShowModal() != TModalResult::mrOk) return {};
    return CollectValues(tree, *form);
  } catch (const std::exception&) {
    MessageBoxService()->MessageBox(CustomDlgOpenFailedText(fileName),
                                    std::string(TMacro::kDefaultMsgTitle), TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtCustom);
    return {};
  }
}

std::string RunCustomDialog(const std::string& fileName, const std::string& values) {
  TMyCustomForm runner;
  return runner.RunDialog(WithDlgExtension(fileName), values);
}
