// Custom dialogs described by dialog files: the component tree a dialog file holds, the 18
// control classes it may use, and the UI service that turns a tree into a modal form whose
// controls the macro side reads and writes by component index. The GUI binds the Qt form
// (InstallBaseUi); the default is a plain form that keeps the values in memory and is closed
// at once with Cancel, as if the user had declined.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/services/UiServices.h"
#include "platform/process/Bindings.h"

struct TDlgProperty;

// One value of a component property, as the form stream stores it.
struct TDlgValue {
  enum class TKind { Null, List, Int, Float, String, Ident, False, True, Binary, Set, Nil, Collection };
  TKind Kind = TKind::Null;
  int64_t Int = 0;                 // Int
  double Float = 0;                // Float (single, double, extended, currency, date)
  std::string Text;                // String (UTF-8), Ident, Binary (raw bytes)
  std::vector<TDlgValue> Items;    // List
  std::vector<std::string> Names;  // Set: the names of the members
  // Collection: each item's properties in stream order.
  std::vector<std::vector<TDlgProperty>> CollectionItems;

  bool IsInt() const { return Kind == TKind::Int; }
  bool IsText() const { return Kind == TKind::String || Kind == TKind::Ident; }
};

// A named property value.
struct TDlgProperty {
  std::string Name;  // as stored, e.g. "Items.Strings"
  TDlgValue Value;
};

// A component of the form (or the form itself, the root), its properties in stream order and
// the components it parents.
struct TDlgComponent {
  std::string ClassName;
  std::string Name;
  std::vector<TDlgProperty> Properties;
  std::vector<TDlgComponent> Children;

  // The property of that name (letter case ignored), or nullptr.
  const TDlgValue* Property(std::string_view name) const;
  // The text of a string or identifier property; `def` when absent or of another kind.
  std::string Text(std::string_view name, const std::string& def = {}) const;
  // An integer property; `def` when absent or of another kind.
  int64_t Int(std::string_view name, int64_t def = 0) const;
  // A True/False property; `def` when absent or of another kind.
  bool Bool(std::string_view name, bool def = false) const;
  // The texts of a list property such as "Items.Strings" (empty when absent).
  std::vector<std::string> Strings(std::string_view name) const;
};

// The control classes a dialog file may use, in the order they are registered.
enum class TDlgClass {
  Label, Edit, Memo, Button, BitBtn, SpeedButton, Image, CheckBox, RadioButton, OpenDialog,
  SaveDialog, Panel, GroupBox, ComboBox, OpenFileBox, SaveFileBox, ListBox, CheckListBox
};
// ORDER TDlgClass
inline constexpr std::array<std::string_view, 18> kDlgClassNames = {
    "TLabel", "TEdit", "TMemo", "TButton", "TBitBtn", "TSpeedButton", "TImage", "TCheckBox",
    "TRadioButton", "TOpenDialog", "TSaveDialog", "TPanel", "TGroupBox", "TComboBox",
    "TOpenFileBox", "TSaveFileBox", "TListBox", "TCheckListBox"};
static_assert(kDlgClassNames.size() == static_cast<size_t>(TDlgClass::CheckListBox) + 1);

// The registered class of that name (exact case, as the stream's class lookup), or nothing.
std::optional<TDlgClass> DlgClassOf(std::string_view className);

// The components of a form in stream order: each parent before the components it holds. The
// pointers refer into `form`.
std::vector<const TDlgComponent*> DlgComponents(const TDlgComponent& form);

// The modal result a button closes its dialog with (0: it does not close it): the stored
// ModalResult, else the one its Kind implies for a bitmap button (bkOK 1, bkCancel 2, ...).
int32_t DlgButtonModalResult(const TDlgComponent& button);
// The caption a bitmap button of that Kind shows when none is stored ("" for bkCustom).
std::string DlgBitBtnKindCaption(std::string_view kind);
// The text of an edit, memo (lines joined by CR LF), combo box or file box as stored.
std::string DlgStoredText(const TDlgComponent& control);
// A modal result number as the message box's modal result (unknown numbers: mrNone).
TModalResult DlgModalResult(int32_t number);

// A dialog form built from a component tree. Controls are addressed by their index in
// DlgComponents(form); an index of a control without the asked state is ignored (setters) or
// answers the empty value (getters).
class ICustomDlgForm {
public:
  virtual ~ICustomDlgForm() = default;
  // The text of an edit, memo, combo box or file box (a memo's lines joined by CR LF).
  virtual std::string Text(size_t index) const = 0;
  virtual void SetText(size_t index, const std::string& text) = 0;
  // The caption of a label, check box or radio button.
  virtual void SetCaption(size_t index, const std::string& caption) = 0;
  // The checked state of a check box or radio button.
  virtual bool Checked(size_t index) const = 0;
  virtual void SetChecked(size_t index, bool checked) = 0;
  // Replaces the items of a combo box, list box or check list box (no item is selected then).
  virtual void SetItems(size_t index, const std::vector<std::string>& items) = 0;
  // The selected item of a list box or check list box from 0, -1 when none.
  virtual int32_t ItemIndex(size_t index) const = 0;
  // Selects an item (from 0; -1 or a number past the items selects none).
  virtual void SetItemIndex(size_t index, int32_t item) = 0;
  // One character per item: '1' when the item is selected (list box) or checked (check list
  // box), else '0'.
  virtual std::string ItemMarks(size_t index) const = 0;
  // The filter of a file box ("description|mask|...").
  virtual void SetFilter(size_t index, const std::string& filter) = 0;
  // Shows the picture of that file in an image; a file that cannot be loaded is ignored.
  virtual void LoadPicture(size_t index, const std::string& fileName) = 0;
  // What a click on a button does besides closing the form with the button's modal result.
  virtual void SetOnClick(size_t index, std::function<void()> onClick) = 0;
  // Shows the form modally; the modal result it was closed with (closing the window: mrCancel).
  virtual TModalResult ShowModal() = 0;
};

// Makes dialog forms.
class ICustomDlgService {
public:
  virtual ~ICustomDlgService() = default;
  // A new hidden form of the application built from `form` (the tree's root); the caller owns
  // it. Raises Exception when the tree cannot be built into a form.
  virtual std::unique_ptr<ICustomDlgForm> CreateCustomDlgForm(const TDlgComponent& form) = 0;
};

// A form without window: every control's state in memory, started from the stored properties.
// ShowModal answers mrCancel; tests derive from it to press buttons (Click).
class TPlainCustomDlgForm : public ICustomDlgForm {
public:
  explicit TPlainCustomDlgForm(const TDlgComponent& form);

  std::string Text(size_t index) const override;
  void SetText(size_t index, const std::string& text) override;
  void SetCaption(size_t index, const std::string& caption) override;
  bool Checked(size_t index) const override;
  void SetChecked(size_t index, bool checked) override;
  void SetItems(size_t index, const std::vector<std::string>& items) override;
  int32_t ItemIndex(size_t index) const override;
  void SetItemIndex(size_t index, int32_t item) override;
  std::string ItemMarks(size_t index) const override;
  void SetFilter(size_t index, const std::string& filter) override;
  void LoadPicture(size_t index, const std::string& fileName) override;
  void SetOnClick(size_t index, std::function<void()> onClick) override;
  TModalResult ShowModal() override;

  // Clicks the control at `index`: runs its click action; returns its modal result number.
  int32_t Click(size_t index);
  // The state of one control, for tests.
  struct TControl {
    std::optional<TDlgClass> Class;
    std::string Name;
    std::string Text, Caption, Filter, Picture;
    bool Checked = false;
    std::vector<std::string> Items;
    std::vector<bool> Marks;  // selected or checked items
    int32_t ItemIndex = -1;
    int32_t ModalResult = 0;
    std::function<void()> OnClick;
  };
  const std::vector<TControl>& Controls() const { return FControls; }

private:
  TControl* At(size_t index);
  const TControl* At(size_t index) const;
  std::vector<TControl> FControls;
};

// The custom dialog slot; its default makes TPlainCustomDlgForm forms.
struct BCustomDlgs {
  using Type = std::shared_ptr<ICustomDlgService>;
  static constexpr std::string_view Name = "CustomDlgs";
  static Type Default();
};
std::shared_ptr<ICustomDlgService> CustomDlgService();
