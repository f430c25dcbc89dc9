// The component tree of dialog files, its registered classes and the plain dialog form.
#include "base/core/services/CustomDlgService.h"

#include <algorithm>
#include <utility>

#include "base/core/text/TextHelpers.h"
#include "platform/text/AsciiCase.h"

namespace {

// Modal results by bitmap button kind: the kind, its modal result and its caption.
struct TBitBtnKind {
  std::string_view Kind;
  int32_t ModalResult;
  std::string_view Caption;
};
constexpr TBitBtnKind kBitBtnKinds[] = {
    {"bkCustom", 0, ""},      {"bkOK", 1, "OK"},          {"bkCancel", 2, "Cancel"},
    {"bkHelp", 0, "&Help"},   {"bkYes", 6, "&Yes"},       {"bkNo", 7, "&No"},
    {"bkClose", 0, "&Close"}, {"bkAbort", 3, "Abort"},    {"bkRetry", 4, "&Retry"},
    {"bkIgnore", 5, "&Ignore"}, {"bkAll", 8, "&All"},
};

const TBitBtnKind* FindKind(std::string_view kind) {
  for (const auto& k : kBitBtnKinds)
    if (platform::SameTextAscii(k.Kind, kind)) return &k;
  return nullptr;
}

void Flatten(const TDlgComponent& parent, std::vector<const TDlgComponent*>& out) {
  for (const auto& child : parent.Children) {
    out.push_back(&child);
    Flatten(child, out);
  }
}

}  // namespace

const TDlgValue* TDlgComponent::Property(std::string_view name) const {
  for (const auto& p : Properties)
    if (platform::SameTextAscii(p.Name, name)) return &p.Value;
  return nullptr;
}

std::string TDlgComponent::Text(std::string_view name, const std::string& def) const {
  const TDlgValue* v = Property(name);
  return v && v->IsText() ? v->Text : def;
}

int64_t TDlgComponent::Int(std::string_view name, int64_t def) const {
  const TDlgValue* v = Property(name);
  return v && v->IsInt() ? v->Int : def;
}

bool TDlgComponent::Bool(std::string_view name, bool def) const {
  const TDlgValue* v = Property(name);
  if (!v) return def;
  if (v->Kind == TDlgValue::TKind::True) return true;
  if (v->Kind == TDlgValue::TKind::False) return false;
  return def;
}

std::vector<std::string> TDlgComponent::Strings(std::string_view name) const {
  std::vector<std::string> texts;
  const TDlgValue* v = Property(name);
  if (!v || v->Kind != TDlgValue::TKind::List) return texts;
  for (const auto& item : v->Items)
    if (item.IsText()) texts.push_back(item.Text);
  return texts;
}

std::optional<TDlgClass> DlgClassOf(std::string_view className) {
  for (size_t i = 0; i < kDlgClassNames.size(); ++i)
    if (kDlgClassNames[i] == className) return static_cast<TDlgClass>(i);
  return std::nullopt;
}

std::vector<const TDlgComponent*> DlgComponents(const TDlgComponent& form) {
  std::vector<const TDlgComponent*> out;
  Flatten(form, out);
  return out;
}

int32_t DlgButtonModalResult(const TDlgComponent& button) {
  if (const TDlgValue* v = button.Property("ModalResult"); v && v->IsInt())
    return static_cast<int32_t>(v->Int);
  if (DlgClassOf(button.ClassName) != TDlgClass::BitBtn) return 0;
  const TBitBtnKind* kind = FindKind(button.Text("Kind"));
  return kind ? kind->ModalResult : 0;
}

std::string DlgBitBtnKindCaption(std::string_view kind) {
  const TBitBtnKind* k = FindKind(kind);
  return k ? std::string(k->Caption) : std::string();
}

std::string DlgStoredText(const TDlgComponent& control) {
  switch (DlgClassOf(control.ClassName).value_or(TDlgClass::Label)) {
    case TDlgClass::Memo: return JoinLinesCrLf(control.Strings("Lines.Strings"));
    case TDlgClass::OpenFileBox:
    case TDlgClass::SaveFileBox: return control.Text("FileName");
    default: return control.Text("Text");
  }
}

TModalResult DlgModalResult(int32_t number) {
  switch (number) {
    case 1: return TModalResult::mrOk;
    case 2: return TModalResult::mrCancel;
    case 3: return TModalResult::mrAbort;
    case 4: return TModalResult::mrRetry;
    case 5: return TModalResult::mrIgnore;
    case 6: return TModalResult::mrYes;
    case 7: return TModalResult::mrNo;
    default: return TModalResult::mrNone;
  }
}

// -- The plain form ----------------------------------------------------------------------------

TPlainCustomDlgForm::TPlainCustomDlgForm(const TDlgComponent& form) {
  for (const TDlgComponent* c : DlgComponents(form)) {
    TControl control;
    control.Class = DlgClassOf(c->ClassName);
    control.Name = c->Name;
    control.Text = DlgStoredText(*c);
    control.Caption = c->Text("Caption");
    control.Filter = c->Text("Filter");
    control.Checked = c->Bool("Checked");
    control.Items = c->Strings("Items.Strings");
    control.Marks.assign(control.Items.size(), false);
    int64_t item = c->Int("ItemIndex", -1);
    if (item >= 0 && item < static_cast<int64_t>(control.Items.size())) {
      control.ItemIndex = static_cast<int32_t>(item);
      if (control.Class == TDlgClass::ListBox) control.Marks[item] = true;
    }
    control.ModalResult = DlgButtonModalResult(*c);
    FControls.push_back(std::move(control));
  }
}

TPlainCustomDlgForm::TControl* TPlainCustomDlgForm::At(size_t index) {
  return index < FControls.size() ? &FControls[index] : nullptr;
}
const TPlainCustomDlgForm::TControl* TPlainCustomDlgForm::At(size_t index) const {
  return index < FControls.size() ? &FControls[index] : nullptr;
}

std::string TPlainCustomDlgForm::Text(size_t index) const {
  const TControl* c = At(index);
  return c ? c->Text : std::string();
}
void TPlainCustomDlgForm::SetText(size_t index, const std::string& text) {
  if (TControl* c = At(index)) c->Text = text;
}
void TPlainCustomDlgForm::SetCaption(size_t index, const std::string& caption) {
  if (TControl* c = At(index)) c->Caption = caption;
}
bool TPlainCustomDlgForm::Checked(size_t index) const {
  const TControl* c = At(index);
  return c && c->Checked;
}
void TPlainCustomDlgForm::SetChecked(size_t index, bool checked) {
  if (TControl* c = At(index)) c->Checked = checked;
}
void TPlainCustomDlgForm::SetItems(size_t index, const std::vector<std::string>& items) {
  if (TControl* c = At(index)) {
    c->Items = items;
    c->Marks.assign(items.size(), false);
    c->ItemIndex = -1;
  }
}
int32_t TPlainCustomDlgForm::ItemIndex(size_t index) const {
  const TControl* c = At(index);
  return c ? c->ItemIndex : -1;
}
void TPlainCustomDlgForm::SetItemIndex(size_t index, int32_t item) {
  TControl* c = At(index);
  if (!c) return;
  bool valid = item >= 0 && item < static_cast<int32_t>(c->Items.size());
  c->ItemIndex = valid ? item : -1;
  if (c->Class == TDlgClass::ListBox) {
    std::fill(c->Marks.begin(), c->Marks.end(), false);
    if (valid) c->Marks[item] = true;
  }
}
std::string TPlainCustomDlgForm::ItemMarks(size_t index) const {
  std::string marks;
  if (const TControl* c = At(index))
    for (bool m : c->Marks) marks += m ? '1' : '0';
  return marks;
}
void TPlainCustomDlgForm::SetFilter(size_t index, const std::string& filter) {
  if (TControl* c = At(index)) c->Filter = filter;
}
void TPlainCustomDlgForm::LoadPicture(size_t index, const std::string& fileName) {
  if (TControl* c = At(index)) c->Picture = fileName;
}
void TPlainCustomDlgForm::SetOnClick(size_t index, std::function<void()> onClick) {
  if (TControl* c = At(index)) c->OnClick = std::move(onClick);
}
TModalResult TPlainCustomDlgForm::ShowModal() { return TModalResult::mrCancel; }

int32_t TPlainCustomDlgForm::Click(size_t index) {
  TControl* c = At(index);
  if (!c) return 0;
  if (c->OnClick) c->OnClick();
  return c->ModalResult;
}

namespace {
class TPlainCustomDlgs : public ICustomDlgService {
public:
  std::unique_ptr<ICustomDlgForm> CreateCustomDlgForm(const TDlgComponent& form) override {
    return std::make_unique<TPlainCustomDlgForm>(form);
  }
};
}  // namespace

BCustomDlgs::Type BCustomDlgs::Default() { return std::make_shared<TPlainCustomDlgs>(); }
std::shared_ptr<ICustomDlgService> CustomDlgService() { return Bindings().Get<BCustomDlgs>(); }
