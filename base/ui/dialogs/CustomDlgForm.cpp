#include "base/ui/dialogs/CustomDlgForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "base/ui/dialogs/SelectFileBox.h"
#include "platform/text/AsciiCase.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


// A caption with the platform's accelerator marks ("&x") for a control that shows no
// mnemonic: "&&" is one "&", a single "&" goes.
QString PlainCaption(const std::string& caption) {
  QString out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += QLatin1Char('&'), ++i;
      continue;
    }
    size_t start = i;
    while (i + 1 < caption.size() && caption[i + 1] != '&') ++i;
    out += QString::fromUtf8(caption.data() + start, static_cast<qsizetype>(i - start + 1));
  }
  return out;
}

bool HasFontProperty(const TDlgComponent& c) {
  return std::any_of(c.Properties.begin(), c.Properties.end(), [](const TDlgProperty& p) {
    return p.Name.size() > 5 && platform::SameTextAscii(std::string_view(p.Name).substr(0, 5), "Font.");
  });
}

// The stored font: name, height (negative: pixels of the character height) or size in
// points, and the style set.
void ApplyFont(QWidget* widget, const TDlgComponent& c) {
  if (!HasFontProperty(c)) return;
  QFont font = widget->font();
  if (std::string name = c.Text("Font.Name"); !name.empty()) font.setFamily(Q(name));
  if (int64_t height = c.Int("Font.Height"); height < 0) font.setPixelSize(static_cast<int>(-height));
  else if (height > 0) font.setPixelSize(static_cast<int>(height * 3 / 4));
  else if (int64_t size = c.Int("Font.Size"); size > 0) font.setPointSize(static_cast<int>(size));
  if (const TDlgValue* style = c.Property("Font.Style"); style && style->Kind == TDlgValue::TKind::Set) {
    auto has = [&](std::string_view s) {
      return std::find(style->Names.begin(), style->Names.end(), s) != style->Names.end();
    };
    font.setBold(has("fsBold"));
    font.setItalic(has("fsItalic"));
    font.setUnderline(has("fsUnderline"));
    font.setStrikeOut(has("fsStrikeOut"));
  }
  widget->setFont(font);
}

Qt::Alignment AlignmentOf(const TDlgComponent& c, Qt::Alignment def) {
  std::string a = c.Text("Alignment");
  if (a == "taCenter") return Qt::AlignHCenter;
  if (a == "taRightJustify") return Qt::AlignRight;
  if (a == "taLeftJustify") return Qt::AlignLeft;
  return def;
}

// A picture stored by the form stream ("Picture.Data"): the graphic's class name as a short
// string, then its data. Bitmaps and JPEG images put their size first. Metafiles (EMF, WMF)
// have no drawing here and give a null image.
QImage StoredPicture(const std::string& data) {
  if (data.empty()) return {};
  size_t nameLength = static_cast<unsigned char>(data[0]);
  if (1 + nameLength > data.size()) return {};
  std::string className = data.substr(1, nameLength);
  if (className == "TMetafile") return {};
  std::string_view bytes = std::string_view(data).substr(1 + nameLength);
  if (bytes.size() >= 4) {
    uint32_t size;
    std::memcpy(&size, bytes.data(), 4);
    if (size == bytes.size() - 4) bytes.remove_prefix(4);
  }
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

bool IsMetafile(const QString& fileName) {
  QString ext = QFileInfo(fileName).suffix().toLower();
  return ext == QLatin1String("emf") || ext == QLatin1String("wmf");
}

void ShowPicture(QLabel* image, const QImage& picture) {
  image->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

int32_t DefaultHeight(TDlgClass cls) {
  switch (cls) {
    case TDlgClass::Edit:
    case TDlgClass::ComboBox:
    case TDlgClass::OpenFileBox:
    case TDlgClass::SaveFileBox: return 21;
    case TDlgClass::Label:
    case TDlgClass::CheckBox:
    case TDlgClass::RadioButton: return 17;
    case TDlgClass::Button:
    case TDlgClass::BitBtn:
    case TDlgClass::SpeedButton: return 25;
    default: return 100;
  }
}

bool TakesFocus(TDlgClass cls) {
  switch (cls) {
    case TDlgClass::Label:
    case TDlgClass::Image:
    case TDlgClass::Panel:
    case TDlgClass::GroupBox:
    case TDlgClass::OpenDialog:
    case TDlgClass::SaveDialog: return false;
    default: return true;
  }
}

}  // namespace

TCustomDlgForm::TCustomDlgForm(const TDlgComponent& tree, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(tree.Text("Caption")));
  ApplyFont(this, tree);
  int width = static_cast<int>(tree.Int("ClientWidth", tree.Int("Width", 400)));
  int height = static_cast<int>(tree.Int("ClientHeight", tree.Int("Height", 300)));
  resize(std::max(width, 1), std::max(height, 1));
  std::string border = tree.Text("BorderStyle");
  if (border == "bsDialog" || border == "bsSingle" || border == "bsToolWindow") setFixedSize(size());
  Build(tree, this);
  OrderTabs(tree);
  std::string active = tree.Text("ActiveControl");
  std::vector<const TDlgComponent*> components = DlgComponents(tree);
  for (size_t i = 0; i < components.size() && !active.empty(); ++i)
    if (platform::SameTextAscii(components[i]->Name, active)) FActiveControl = FItems[i].Widget;
}

// One control per component, in stream order (parents before their children), so FItems is
// indexed like DlgComponents.
void TCustomDlgForm::Build(const TDlgComponent& parent, QWidget* host) {
  for (const TDlgComponent& c : parent.Children) {
    TDlgClass cls = DlgClassOf(c.ClassName).value_or(TDlgClass::OpenDialog);
    size_t index = FItems.size();
    FItems.push_back({cls, nullptr, {}});
    QWidget* widget = Make(c, cls, host, index);
    FItems[index].Widget = widget;
    if (widget) {
      widget->setObjectName(Q(c.Name));
      widget->setGeometry(static_cast<int>(c.Int("Left")), static_cast<int>(c.Int("Top")),
                          static_cast<int>(c.Int("Width", 100)),
                          static_cast<int>(c.Int("Height", DefaultHeight(cls))));
      ApplyFont(widget, c);
      if (!c.Bool("Enabled", true)) widget->setEnabled(false);
      if (!c.Bool("Visible", true)) widget->hide();
      if (std::string hint = c.Text("Hint"); !hint.empty()) widget->setToolTip(Q(hint));
      if (cls == TDlgClass::Label && c.Bool("AutoSize", true) && !c.Bool("WordWrap")) widget->adjustSize();
    }
    Build(c, widget ? widget : host);
  }
}

QWidget* TCustomDlgForm::Make(const TDlgComponent& c, TDlgClass cls, QWidget* host, size_t index) {
  switch (cls) {
    case TDlgClass::Label: {
      auto* label = new QLabel(PlainCaption(c.Text("Caption")), host);
      label->setWordWrap(c.Bool("WordWrap"));
      label->setAlignment(AlignmentOf(c, Qt::AlignLeft) | Qt::AlignTop);
      return label;
    }
    case TDlgClass::Edit: {
      auto* edit = new QLineEdit(Q(c.Text("Text")), host);
      std::string password = c.Text("PasswordChar");
      if (!password.empty() && password != std::string(1, '\0')) edit->setEchoMode(QLineEdit::Password);
      edit->setReadOnly(c.Bool("ReadOnly"));
      if (int64_t max = c.Int("MaxLength"); max > 0) edit->setMaxLength(static_cast<int>(max));
      return edit;
    }
    case TDlgClass::Memo: {
      auto* memo = new QPlainTextEdit(host);
      memo->setPlainText(Q(DlgStoredText(c)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
      memo->setReadOnly(c.Bool("ReadOnly"));
      memo->setLineWrapMode(c.Bool("WordWrap", true) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      return memo;
    }
    case TDlgClass::Button:
    case TDlgClass::BitBtn:
    case TDlgClass::SpeedButton: return MakeButton(c, cls, host, index);
    case TDlgClass::Image: {
      auto* image = new QLabel(host);
      image->setScaledContents(c.Bool("Stretch"));
      image->setAlignment(c.Bool("Center") ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
      if (const TDlgValue* data = c.Property("Picture.Data"); data && data->Kind == TDlgValue::TKind::Binary)
        ShowPicture(image, StoredPicture(data->Text));
      return image;
    }
    case TDlgClass::CheckBox: {
      auto* check = new QCheckBox(Q(c.Text("Caption")), host);
      check->setTristate(c.Bool("AllowGrayed"));
      check->setChecked(c.Bool("Checked"));
      if (c.Text("State") == "cbGrayed") check->setCheckState(Qt::PartiallyChecked);
      return check;
    }
    case TDlgClass::RadioButton: {
      auto* radio = new QRadioButton(Q(c.Text("Caption")), host);
      radio->setChecked(c.Bool("Checked"));
      return radio;
    }
    case TDlgClass::OpenDialog:
    case TDlgClass::SaveDialog: return nullptr;
    case TDlgClass::Panel: {
      auto* panel = new QLabel(PlainCaption(c.Text("Caption")), host);
      panel->setAlignment(AlignmentOf(c, Qt::AlignHCenter) | Qt::AlignVCenter);
      std::string bevel = c.Text("BevelOuter", "bvRaised");
      panel->setFrameShape(bevel == "bvNone" ? QFrame::NoFrame : QFrame::Panel);
      panel->setFrameShadow(bevel == "bvLowered" ? QFrame::Sunken : QFrame::Raised);
      return panel;
    }
    case TDlgClass::GroupBox: return new QGroupBox(Q(c.Text("Caption")), host);
    case TDlgClass::ComboBox: {
      auto* combo = new QComboBox(host);
      combo->setEditable(c.Text("Style") != "csDropDownList");
      for (const auto& item : c.Strings("Items.Strings")) combo->addItem(Q(item));
      combo->setCurrentIndex(static_cast<int>(c.Int("ItemIndex", -1)));
      if (combo->isEditable()) combo->setEditText(Q(c.Text("Text")));
      return combo;
    }
    case TDlgClass::OpenFileBox:
    case TDlgClass::SaveFileBox: {
      TCustomSelectFileBox* box = cls == TDlgClass::OpenFileBox
                                      ? static_cast<TCustomSelectFileBox*>(new TOpenFileBox(host))
                                      : new TSaveFileBox(host);
      box->Filter = Q(c.Text("Filter"));
      box->InitialDir = Q(c.Text("InitialDir"));
      box->DefaultExt = Q(c.Text("DefaultExt"));
      box->Title = Q(c.Text("Title"));
      box->UseFileDir = c.Bool("UseFileDir");
      box->SetFileName(Q(c.Text("FileName")));
      return box;
    }
    case TDlgClass::ListBox:
    case TDlgClass::CheckListBox: {
      auto* list = new QListWidget(host);
      if (cls == TDlgClass::ListBox && c.Bool("MultiSelect"))
        list->setSelectionMode(c.Bool("ExtendedSelect", true) ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::MultiSelection);
      FItems[index].Widget = list;
      SetItems(index, c.Strings("Items.Strings"));
      SetItemIndex(index, static_cast<int32_t>(c.Int("ItemIndex", -1)));
      return list;
    }
  }
  return nullptr;
}

// Buttons close the form with their modal result after the click handler ran; a speed button
// never closes it.
QWidget* TCustomDlgForm::MakeButton(const TDlgComponent& c, TDlgClass cls, QWidget* host, size_t index) {
  QAbstractButton* button;
  std::string caption = c.Text("Caption");
  if (cls == TDlgClass::SpeedButton) {
    auto* tool = new QToolButton(host);
    tool->setAutoRaise(c.Bool("Flat"));
    button = tool;
  } else {
    auto* push = new QPushButton(host);
    std::string kind = c.Text("Kind", "bkCustom");
    if (!c.Property("Caption")) caption = DlgBitBtnKindCaption(kind);
    bool isDefault = c.Bool("Default", cls == TDlgClass::BitBtn && kind == "bkOK");
    push->setDefault(isDefault);
    push->setAutoDefault(isDefault);
    if (c.Bool("Cancel", cls == TDlgClass::BitBtn && kind == "bkCancel")) FCancelButton = push;
    if (kind == "bkOK" || kind == "bkYes") push->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    if (kind == "bkCancel" || kind == "bkNo") push->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    button = push;
  }
  button->setText(Q(caption));
  int32_t modalResult = cls == TDlgClass::SpeedButton ? 0 : DlgButtonModalResult(c);
  connect(button, &QAbstractButton::clicked, this, Guarded([this, index, modalResult] {
    if (FItems[index].OnClick) FItems[index].OnClick();
    if (modalResult != 0) done(modalResult);
  }));
  return button;
}

// The tab order of the platform: inside each parent by TabOrder, parents before their children.
void TCustomDlgForm::OrderTabs(const TDlgComponent& tree) {
  std::unordered_map<const TDlgComponent*, size_t> indexOf;
  std::vector<const TDlgComponent*> components = DlgComponents(tree);
  for (size_t i = 0; i < components.size(); ++i) indexOf[components[i]] = i;
  std::vector<QWidget*> chain;
  std::function<void(const TDlgComponent&)> walk = [&](const TDlgComponent& parent) {
    std::vector<const TDlgComponent*> children;
    for (const TDlgComponent& c : parent.Children) children.push_back(&c);
    std::stable_sort(children.begin(), children.end(), [](const TDlgComponent* a, const TDlgComponent* b) {
      return a->Int("TabOrder", INT32_MAX) < b->Int("TabOrder", INT32_MAX);
    });
    for (const TDlgComponent* c : children) {
      const TItem& item = FItems[indexOf[c]];
      if (item.Widget && TakesFocus(item.Class)) {
        auto* box = qobject_cast<TCustomSelectFileBox*>(item.Widget);
        chain.push_back(box ? static_cast<QWidget*>(box->Edit()) : item.Widget);
        if (box) chain.push_back(box->Button());
      }
      walk(*c);
    }
  };
  walk(tree);
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget* TCustomDlgForm::Control(size_t index) const {
  const TItem* item = At(index);
  return item ? item->Widget : nullptr;
}

std::string TCustomDlgForm::Text(size_t index) const {
  QWidget* w = Control(index);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
    return memo->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().toStdString();
  if (auto* box = qobject_cast<TCustomSelectFileBox*>(w)) return box->FileName().toStdString();
  return {};
}

void TCustomDlgForm::SetText(size_t index, const std::string& text) {
  QWidget* w = Control(index);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(Q(text));
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
    memo->setPlainText(Q(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) combo->setEditText(Q(text));
    else combo->setCurrentIndex(combo->findText(Q(text)));
  } else if (auto* box = qobject_cast<TCustomSelectFileBox*>(w))
    box->SetFileName(Q(text));
}

void TCustomDlgForm::SetCaption(size_t index, const std::string& caption) {
  QWidget* w = Control(index);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(Q(caption));
  else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(PlainCaption(caption));
    if (!label->wordWrap()) label->adjustSize();
  }
}

bool TCustomDlgForm::Checked(size_t index) const {
  auto* button = qobject_cast<QAbstractButton*>(Control(index));
  return button && button->isCheckable() && button->isChecked();
}

// A radio button can be unchecked too (Qt keeps the checked button of an exclusive set
// checked, the platform does not).
void TCustomDlgForm::SetChecked(size_t index, bool checked) {
  auto* button = qobject_cast<QAbstractButton*>(Control(index));
  if (!button || !button->isCheckable()) return;
  bool exclusive = button->autoExclusive();
  if (!checked) button->setAutoExclusive(false);
  button->setChecked(checked);
  button->setAutoExclusive(exclusive);
}

void TCustomDlgForm::SetItems(size_t index, const std::vector<std::string>& items) {
  QWidget* w = Control(index);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    QString text = combo->currentText();
    combo->clear();
    for (const auto& item : items) combo->addItem(Q(item));
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(text);
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    list->clear();
    bool checks = FItems[index].Class == TDlgClass::CheckListBox;
    for (const auto& text : items) {
      auto* item = new QListWidgetItem(Q(text), list);
      if (checks) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
    }
    list->setCurrentRow(-1);
  }
}

int32_t TCustomDlgForm::ItemIndex(size_t index) const {
  auto* list = qobject_cast<QListWidget*>(Control(index));
  if (!list) return -1;
  QListWidgetItem* current = list->currentItem();
  if (current && current->isSelected()) return list->row(current);
  QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.first());
}

void TCustomDlgForm::SetItemIndex(size_t index, int32_t item) {
  auto* list = qobject_cast<QListWidget*>(Control(index));
  if (!list) return;
  list->clearSelection();
  if (item >= 0 && item < list->count()) list->setCurrentRow(item, QItemSelectionModel::ClearAndSelect);
  else list->setCurrentRow(-1);
}

std::string TCustomDlgForm::ItemMarks(size_t index) const {
  auto* list = qobject_cast<QListWidget*>(Control(index));
  std::string marks;
  if (!list) return marks;
  bool checks = FItems[index].Class == TDlgClass::CheckListBox;
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    marks += (checks ? item->checkState() == Qt::Checked : item->isSelected()) ? '1' : '0';
  }
  return marks;
}

void TCustomDlgForm::SetFilter(size_t index, const std::string& filter) {
  if (auto* box = qobject_cast<TCustomSelectFileBox*>(Control(index))) box->Filter = Q(filter);
}

void TCustomDlgForm::LoadPicture(size_t index, const std::string& fileName) {
  const TItem* item = At(index);
  auto* image = item && item->Class == TDlgClass::Image ? qobject_cast<QLabel*>(item->Widget) : nullptr;
  if (!image) return;
  QString name = Q(fileName);
  if (IsMetafile(name)) {
    ShowPicture(image, {});
    return;
  }
  QImage picture(name);
  if (!picture.isNull()) ShowPicture(image, picture);
}

void TCustomDlgForm::SetOnClick(size_t index, std::function<void()> onClick) {
  if (index < FItems.size()) FItems[index].OnClick = std::move(onClick);
}

TModalResult TCustomDlgForm::ShowModal() {
  int result = exec();
  return result == 0 ? TModalResult::mrCancel : DlgModalResult(result);
}

void TCustomDlgForm::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      if (FCancelButton) FCancelButton->click();
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  });
}

void TCustomDlgForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FActiveControl) FActiveControl->setFocus();
}

std::unique_ptr<ICustomDlgForm> TQtCustomDlgs::CreateCustomDlgForm(const TDlgComponent& form) {
  return std::make_unique<TCustomDlgForm>(form, QApplication::activeWindow());
}
