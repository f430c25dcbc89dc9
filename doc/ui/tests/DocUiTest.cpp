// The document layer's Qt side: the popup menu of a table, the system clipboard carrying
// records, and the document layer asking through the dialogs (a project password, a template's
// name).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <memory>

#include "base/core/records/DataPacket.h"
#include "base/core/settings/SysDir.h"
#include "base/ui/dialogs/InPassWordDlg.h"
#include "base/ui/QtUiServices.h"
#include "base/ui/dialogs/SaveAsMbDlg.h"
#include "doc/app/BaseTable.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/tests/DocTestSupport.h"
#include "doc/ui/DocUi.h"
#include "doc/ui/PopupMenu.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

class TPastedRec : public TDataPacket {
  LUMTREX_CLASS(TPastedRec, TDataPacket)
public:
  int32_t Value = 0;
  void SaveToStream(TStream& s) const override {
    TDataPacket::SaveToStream(s);
    StreamWriteInt(s, Value);
  }
  void LoadFromStream(TStream& s) override {
    TDataPacket::LoadFromStream(s);
    StreamReadInt(s, Value);
  }
  void AssignFrom(const TDataPacket* source) override {
    TDataPacket::AssignFrom(source);
    if (auto* r = ObjectAs<TPastedRec>(source)) Value = r->Value;
  }
};

}  // namespace

TEST(TablePopupMenu, DashCaptionsBecomeSeparatorsAndClicksReachTheItems) {
  EnsureQtApp();
  TTablePopupMenu source;
  int popups = 0, clicked = 0;
  source.OnPopup = [&](TTablePopupMenu*) { ++popups; };
  auto add = [&](const char* caption, int32_t tag, bool visible = true) {
    auto item = std::make_unique<TTableMenuItem>();
    item->Caption = caption;
    item->Tag = tag;
    item->Visible = visible;
    item->OnClick = [&clicked](TTableMenuItem* i) { clicked = i->Tag; };
    return source.Items.Add(std::move(item));
  };
  add("复制", 1);
  add("-", 2);
  add("隐藏", 3, false);
  add("粘贴", 4);
  QMenu menu;
  BuildQtPopupMenu(source, menu);
  EXPECT_EQ(popups, 1);
  const auto actions = menu.actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text().toStdString(), "粘贴");
  actions[2]->trigger();
  EXPECT_EQ(clicked, 4);
}

TEST(ClipperBoardOverQt, RecordsPassThroughTheSystemClipboard) {
  EnsureQtApp();
  GlobalObjManager().RegisterObj(93101, &TPastedRec::StaticClass(), 0);
  Bindings().Bind<BClipboard>(std::make_shared<TQtClipboard>());
  TClipperBoard source, target;
  TPastedRec rec;
  rec.Value = 42;
  source.Add(&rec);
  source.CopyToSysCliperBoard(0, nullptr);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->formats().size() > 0);
  const auto& objs = target.GetObjs(TPastedRec::StaticClass(), 0);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(ObjectAs<TPastedRec>(objs[0].get())->Value, 42);
  QGuiApplication::clipboard()->setText(QStringLiteral("文本"));
  EXPECT_EQ(target.GetObjCount(0), 0);
  EXPECT_TRUE(target.GetObjs(TPastedRec::StaticClass(), 0).empty());
}

TEST(InPassWordDlg, AProjectPasswordIsAskedInItAndScrambled) {
  EnsureQtApp();
  Bindings().Bind<BInputBox>(std::make_shared<TQtInputBoxes>());
  QString title;
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TInPassWordDlg*>(modal);
    ASSERT_NE(dlg, nullptr);
    title = dlg->windowTitle();
    QTest::keyClicks(dlg->Password, QStringLiteral("abc"));
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(InputPassword("输入修改权限口令-a.gcx"), ScramblePassword("abc"));
  EXPECT_EQ(title, QStringLiteral("输入修改权限口令-a.gcx"));
  WhenModal([](QWidget* modal) { QTest::mouseClick(qobject_cast<TInPassWordDlg*>(modal)->CancelBtn, Qt::LeftButton); });
  EXPECT_EQ(InputPassword(""), "");
}

TEST(SaveAsMbDlg, SavingATemplateAsksForItsNameInTheDialog) {
  EnsureQtApp();
  testing_support::TempFolder dir;
  const std::string previous = SysDir().MbDef();
  SysDir().SetMbDef(dir.Path() + "/");
  InstallDocUi(Bindings());
  TTestDoc doc;
  TTestPage* page = doc.AddTestPage("QD");
  WhenModal([](QWidget* modal) {
    auto* dlg = qobject_cast<TSaveAsMbDlg*>(modal);
    ASSERT_NE(dlg, nullptr);
    dlg->EdName->insert(QStringLiteral(" 清单模板 "));  // typed through the input method
    dlg->MemoSM->setPlainText(QStringLiteral("说明文字"));
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(SaveAsTemplate(page, ""));
  const std::string file = dir.Path() + "/清单模板.MBT";
  std::string description;
  EXPECT_EQ(ReadTemplateHeader(file, description), page->TableType());
  EXPECT_EQ(description, "说明文字");

  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(SaveAsTemplate(page, ".MBX"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/清单模板.MBX"));
  SysDir().SetMbDef(previous);
}
