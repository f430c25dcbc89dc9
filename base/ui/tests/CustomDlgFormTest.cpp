// The Qt form of custom dialogs built from component trees: controls per class, reading and
// writing them, pictures, closing by button, and the picture of a whole form.
#include "base/ui/dialogs/CustomDlgForm.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "base/ui/BaseUi.h"
#include "base/ui/dialogs/SelectFileBox.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;

// Small builders of component trees.
TDlgProperty P(const char* name, int64_t value) {
  TDlgProperty p{name, {}};
  p.Value.Kind = TDlgValue::TKind::Int;
  p.Value.Int = value;
  return p;
}
TDlgProperty P(const char* name, const char* text, TDlgValue::TKind kind = TDlgValue::TKind::String) {
  TDlgProperty p{name, {}};
  p.Value.Kind = kind;
  p.Value.Text = text;
  return p;
}
TDlgProperty PBool(const char* name, bool value) {
  TDlgProperty p{name, {}};
  p.Value.Kind = value ? TDlgValue::TKind::True : TDlgValue::TKind::False;
  return p;
}
TDlgProperty PItems(std::vector<std::string> items) {
  TDlgProperty p{"Items.Strings", {}};
  p.Value.Kind = TDlgValue::TKind::List;
  for (auto& item : items) p.Value.Items.push_back(P("", item.c_str()).Value);
  return p;
}
TDlgProperty PBytes(const char* name, const std::string& bytes) {
  TDlgProperty p{name, {}};
  p.Value.Kind = TDlgValue::TKind::Binary;
  p.Value.Text = bytes;
  return p;
}
TDlgComponent C(const char* cls, const char* name, int left, int top, int width, int height,
                std::vector<TDlgProperty> props = {}, std::vector<TDlgComponent> children = {}) {
  TDlgComponent c{cls, name, {P("Left", left), P("Top", top), P("Width", width), P("Height", height)}, std::move(children)};
  for (auto& p : props) c.Properties.push_back(std::move(p));
  return c;
}

std::string PngBytes(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A stored picture: the graphic class as a short string, then its data.
std::string StoredPicture(const std::string& graphicClass, const std::string& data) {
  return std::string(1, static_cast<char>(graphicClass.size())) + graphicClass + data;
}

// The form of every class, in the registration order of the classes.
TDlgComponent EveryClassForm() {
  TDlgComponent form{"TAskForm", "AskForm", {P("Caption", "自定义对话框"), P("ClientWidth", 420), P("ClientHeight", 330),
                                              P("BorderStyle", "bsDialog", TDlgValue::TKind::Ident)}, {}};
  form.Children = {
      C("TLabel", "Label1", 12, 12, 80, 17, {P("Caption", "名称(&N):")}),
      C("TEdit", "Edit1", 96, 10, 150, 21, {P("Text", "工程一")}),
      C("TMemo", "Memo1", 12, 40, 234, 50, {P("Lines.Strings", "", TDlgValue::TKind::List)}),
      C("TButton", "OkBtn", 250, 296, 75, 25, {P("Caption", "确定"), P("ModalResult", 1), PBool("Default", true)}),
      C("TBitBtn", "CancelBtn", 334, 296, 75, 25, {P("Kind", "bkCancel", TDlgValue::TKind::Ident)}),
      C("TSpeedButton", "Speed1", 12, 296, 60, 25, {P("Caption", "帮助")}),
      C("TImage", "Image1", 260, 10, 40, 40, {PBytes("Picture.Data", StoredPicture("TPngImage", PngBytes(40, 40)))}),
      C("TCheckBox", "Check1", 12, 100, 120, 17, {P("Caption", "含税价"), PBool("Checked", true)}),
      C("TRadioButton", "Radio1", 140, 100, 100, 17, {P("Caption", "按清单")}),
      C("TOpenDialog", "OpenDialog1", 0, 0, 0, 0),
      C("TSaveDialog", "SaveDialog1", 0, 0, 0, 0),
      C("TPanel", "Panel1", 260, 60, 150, 60, {P("Caption", "面板")}),
      C("TGroupBox", "Group1", 12, 125, 234, 60, {P("Caption", "选项")},
        {C("TComboBox", "Combo1", 10, 22, 210, 21, {PItems({"甲", "乙"}), P("Text", "乙")})}),
      C("TOpenFileBox", "Open1", 12, 195, 234, 21, {P("FileName", "/tmp/a.zwq"), P("Filter", "标书|*.zwq")}),
      C("TSaveFileBox", "Save1", 12, 222, 234, 21),
      C("TListBox", "List1", 260, 130, 150, 70, {PItems({"一", "二", "三"})}),
      C("TCheckListBox", "Checks1", 260, 210, 150, 70, {PItems({"甲", "乙", "丙"})}),
  };
  return form;
}

// Components of EveryClassForm by index.
enum { kLabel, kEdit, kMemo, kOk, kCancel, kSpeed, kImage, kCheck, kRadio, kOpenDlg, kSaveDlg, kPanel,
       kGroup, kCombo, kOpen, kSave, kList, kChecks };

TEST(CustomDlgForm, BuildsOneControlPerClassAndRenders) {
  EnsureQtApp();
  TCustomDlgForm form(EveryClassForm());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("自定义对话框"));
  EXPECT_EQ(form.size(), QSize(420, 330));
  EXPECT_TRUE(qobject_cast<QLabel*>(form.Control(kLabel)));
  EXPECT_EQ(qobject_cast<QLabel*>(form.Control(kLabel))->text(), QStringLiteral("名称(N):"));
  EXPECT_TRUE(qobject_cast<QLineEdit*>(form.Control(kEdit)));
  EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(form.Control(kMemo)));
  EXPECT_TRUE(qobject_cast<QPushButton*>(form.Control(kOk))->isDefault());
  EXPECT_EQ(qobject_cast<QPushButton*>(form.Control(kCancel))->text(), QStringLiteral("Cancel"));
  EXPECT_TRUE(qobject_cast<QToolButton*>(form.Control(kSpeed)));
  EXPECT_FALSE(qobject_cast<QLabel*>(form.Control(kImage))->pixmap().isNull());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(form.Control(kCheck))->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(form.Control(kRadio)));
  EXPECT_EQ(form.Control(kOpenDlg), nullptr);
  EXPECT_EQ(form.Control(kSaveDlg), nullptr);
  EXPECT_TRUE(qobject_cast<QLabel*>(form.Control(kPanel)));
  auto* group = qobject_cast<QGroupBox*>(form.Control(kGroup));
  ASSERT_TRUE(group);
  EXPECT_EQ(form.Control(kCombo)->parentWidget(), group);  // nested by parent
  EXPECT_EQ(form.Control(kCombo)->geometry(), QRect(10, 22, 210, 21));
  EXPECT_TRUE(qobject_cast<TOpenFileBox*>(form.Control(kOpen)));
  EXPECT_TRUE(qobject_cast<TSaveFileBox*>(form.Control(kSave)));
  EXPECT_EQ(qobject_cast<TOpenFileBox*>(form.Control(kOpen))->Filter, QStringLiteral("标书|*.zwq"));
  EXPECT_EQ(qobject_cast<QListWidget*>(form.Control(kList))->count(), 3);
  EXPECT_EQ(form.ItemMarks(kChecks), "000");
  // Without TabOrder the tab order is the stream order (the label takes no focus).
  EXPECT_EQ(form.Control(kEdit)->nextInFocusChain(), form.Control(kMemo));
  form.show();
  ASSERT_TRUE(RenderToPng(form, PngPath(QStringLiteral("custom-dlg-every-class"))));
}

TEST(CustomDlgForm, ControlsReadAndWrite) {
  EnsureQtApp();
  TCustomDlgForm form(EveryClassForm());
  form.SetText(kEdit, "abc");
  EXPECT_EQ(form.Text(kEdit), "abc");
  form.SetText(kMemo, "l1\r\nl2");
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(form.Control(kMemo))->toPlainText(), QStringLiteral("l1\nl2"));
  EXPECT_EQ(form.Text(kMemo), "l1\r\nl2");
  EXPECT_EQ(form.Text(kCombo), "乙");
  form.SetItems(kCombo, {"x", "y"});
  EXPECT_EQ(form.Text(kCombo), "乙");  // the edit text stays with new items
  form.SetText(kCombo, "y");
  EXPECT_EQ(form.Text(kCombo), "y");
  EXPECT_EQ(form.Text(kOpen), "/tmp/a.zwq");
  form.SetText(kSave, "/tmp/b.zwq");
  EXPECT_EQ(form.Text(kSave), "/tmp/b.zwq");
  form.SetFilter(kSave, "表|*.xls");
  EXPECT_EQ(qobject_cast<TSaveFileBox*>(form.Control(kSave))->Filter, QStringLiteral("表|*.xls"));
  form.SetChecked(kCheck, false);
  form.SetChecked(kRadio, true);
  EXPECT_FALSE(form.Checked(kCheck));
  EXPECT_TRUE(form.Checked(kRadio));
  form.SetChecked(kRadio, false);  // also the checked one of its exclusive set
  EXPECT_FALSE(form.Checked(kRadio));
  EXPECT_FALSE(form.Checked(kEdit));
  form.SetCaption(kCheck, "新标题");
  EXPECT_EQ(qobject_cast<QCheckBox*>(form.Control(kCheck))->text(), QStringLiteral("新标题"));

  EXPECT_EQ(form.ItemIndex(kList), -1);
  form.SetItemIndex(kList, 1);
  EXPECT_EQ(form.ItemIndex(kList), 1);
  EXPECT_EQ(form.ItemMarks(kList), "010");
  form.SetItemIndex(kList, 7);
  EXPECT_EQ(form.ItemIndex(kList), -1);
  EXPECT_EQ(form.ItemMarks(kList), "000");
  form.SetItems(kList, {"a", "b"});
  EXPECT_EQ(form.ItemMarks(kList), "00");
  // A check list box marks its checked items, whatever is selected.
  auto* checks = qobject_cast<QListWidget*>(form.Control(kChecks));
  checks->item(2)->setCheckState(Qt::Checked);
  form.SetItemIndex(kChecks, 0);
  EXPECT_EQ(form.ItemMarks(kChecks), "001");
  EXPECT_EQ(form.ItemIndex(kChecks), 0);
}

TEST(CustomDlgForm, MetafilesShowNothing) {
  EnsureQtApp();
  TempFolder dir;
  std::string png = dir / "p.png";
  std::string bmp = dir / "p.bmp";
  QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(png));
  QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(bmp));
  std::string emf = dir / "p.emf";
  QFile::copy(QString::fromStdString(png), QString::fromStdString(emf));  // loadable bytes, but a metafile name
  QByteArray bmpBytes;
  {
    QFile f(QString::fromStdString(bmp));
    f.open(QIODevice::ReadOnly);
    bmpBytes = f.readAll();
  }
  int32_t size = static_cast<int32_t>(bmpBytes.size());
  std::string sized(reinterpret_cast<const char*>(&size), 4);
  TDlgComponent tree{"TForm", "F", {}, {
      C("TImage", "Meta", 0, 0, 40, 40, {PBytes("Picture.Data", StoredPicture("TMetafile", "\x01\x00\x00\x00junk"))}),
      C("TImage", "Bitmap", 50, 0, 40, 40, {PBytes("Picture.Data", StoredPicture("TBitmap", sized + bmpBytes.toStdString()))}),
      C("TImage", "Broken", 100, 0, 40, 40, {PBytes("Picture.Data", "\x50")}),
  }};
  TCustomDlgForm form(tree);
  auto pixmap = [&](size_t i) { return qobject_cast<QLabel*>(form.Control(i))->pixmap(); };
  EXPECT_TRUE(pixmap(0).isNull());
  EXPECT_EQ(pixmap(1).size(), QSize(8, 8));
  EXPECT_TRUE(pixmap(2).isNull());
  form.LoadPicture(0, png);
  EXPECT_FALSE(pixmap(0).isNull());
  form.LoadPicture(0, dir / "missing.png");  // ignored: the picture stays
  EXPECT_FALSE(pixmap(0).isNull());
  form.LoadPicture(0, emf);
  EXPECT_TRUE(pixmap(0).isNull());
  form.LoadPicture(kEdit, png);  // not an image: nothing happens
}

TEST(CustomDlgForm, ButtonsCloseWithTheirModalResult) {
  EnsureQtApp();
  struct Case {
    size_t button;
    TModalResult result;
  } cases[] = {{kOk, TModalResult::mrOk}, {kCancel, TModalResult::mrCancel}};
  for (const auto& c : cases) {
    TCustomDlgForm form(EveryClassForm());
    std::vector<std::string> clicked;
    for (size_t i : {kOk, kCancel, kSpeed})
      form.SetOnClick(i, [&clicked, i] { clicked.push_back(std::to_string(i)); });
    WhenModal([&](QWidget* modal) {
      EXPECT_EQ(modal, &form);
      qobject_cast<QAbstractButton*>(form.Control(kSpeed))->click();  // does not close
      EXPECT_TRUE(form.isVisible());
      // Escape on a form with a Cancel button presses it; so test it on the Cancel row only.
      if (c.button == kCancel) QTest::keyClick(&form, Qt::Key_Escape);
      else qobject_cast<QAbstractButton*>(form.Control(c.button))->click();
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(clicked, (std::vector<std::string>{std::to_string(kSpeed), std::to_string(c.button)}));
  }
  // Without a Cancel button Escape does nothing; closing the window is Cancel.
  TDlgComponent tree{"TForm", "F", {}, {C("TEdit", "E", 0, 0, 50, 21)}};
  TCustomDlgForm form(tree);
  WhenModal([&](QWidget*) {
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.close();
  });
  EXPECT_EQ(form.ShowModal(), TModalResult::mrCancel);
}

TEST(CustomDlgForm, InstallBaseUiBindsTheQtForms) {
  EnsureQtApp();
  TScopedBindings scope;
  InstallBaseUi(*scope);
  auto made = CustomDlgService()->CreateCustomDlgForm(EveryClassForm());
  EXPECT_TRUE(dynamic_cast<TCustomDlgForm*>(made.get()));
}

}  // namespace
