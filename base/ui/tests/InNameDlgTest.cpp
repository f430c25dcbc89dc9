#include "base/ui/InNameDlg.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "base/core/records/DataPacket.h"
#include "doc/BaseTable.h"
#include "doc/ClipperBoard.h"
#include "doc/ObjManager.h"
#include "base/ui/QtUiServices.h"
#include "testsupport/QtTestApp.h"

namespace {

struct HookGuard {
  explicit HookGuard(std::function<void(TInNameDlgExt&)> hook) { SetInNameDlgShownHook(std::move(hook)); }
  ~HookGuard() { SetInNameDlgShownHook(nullptr); }
};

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

TEST(InNameDlg, OkAnswersTheTextAndCancelAnswersNothing) {
  EnsureQtApp();
  std::string caption, label;
  {
    HookGuard hook([&](TInNameDlgExt& dlg) {
      caption = dlg.windowTitle().toStdString();
      label = dlg.Label1->text().toStdString();
      EXPECT_EQ(dlg.CBox1->count(), 2);
      EXPECT_EQ(dlg.CBox1->completer(), nullptr);
      dlg.CBox1->setEditText(QStringLiteral(" 报表一 "));
      QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
    });
    std::vector<std::string> items{"甲", "乙"};
    EXPECT_EQ(InputTableName("", "", "默认", &items, 0), " 报表一 ");  // not trimmed
  }
  EXPECT_EQ(caption, "输入表格名称");
  EXPECT_EQ(label, "名称");
  {
    HookGuard hook([&](TInNameDlgExt& dlg) {
      caption = dlg.windowTitle().toStdString();
      label = dlg.Label1->text().toStdString();
      EXPECT_EQ(dlg.CBox1->currentText().toStdString(), "默认");
      QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
    });
    EXPECT_EQ(InputTableName("保存报表", "报表名", "默认", nullptr, 0), "");
  }
  EXPECT_EQ(caption, "保存报表");
  EXPECT_EQ(label, "报表名");
}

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
  auto previous = ClipboardService();
  SetClipboardService(std::make_shared<TQtClipboard>());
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
  SetClipboardService(previous);
}
