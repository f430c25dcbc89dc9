#include "doc/model/ObjManager.h"

#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "doc/model/PageList.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/LevelRecordingLog.h"

namespace {

class TOtherPacket : public TDataPacket {
  LUMTREX_CLASS(TOtherPacket, TDataPacket)
};

class TSubPage : public TTestPage {
  LUMTREX_CLASS(TSubPage, TTestPage)
public:
  explicit TSubPage(TDoc* doc) : TTestPage(doc) {}
  static TObject* CreateInstance(TObject* owner) { return new TSubPage(ObjectAs<TDoc>(owner)); }
};

}  // namespace

TEST(ObjManager, EmptyRegistryAndRegistrationRules) {
  TObjManager m;
  EXPECT_EQ(m.lastIndex(), -1);
  EXPECT_EQ(m.size(), 0);
  EXPECT_EQ(m.GetByID(5), nullptr);
  EXPECT_EQ(m.GetClassID("TTestPage"), 0);
  std::vector<TClassRef> list{&TTestPage::StaticClass()};
  EXPECT_EQ(m.GetClassList(TObject::StaticClass(), list), 0);
  EXPECT_TRUE(list.empty());

  EXPECT_TRUE(m.RegisterObj<TTestPage>(5, 1));
  EXPECT_FALSE(m.RegisterObj<TTestPage>(5, 4));  // same class again: only the status changes
  EXPECT_EQ(m.GetStatusByIndex(0), 4);
  EXPECT_FALSE(m.RegisterObj(5, nullptr, 9));  // no class: only the status changes
  EXPECT_EQ(m.GetStatusByIndex(0), 9);
  EXPECT_EQ(MessageOf([&] { m.RegisterObj<TOtherPacket>(5, 0); }), "重复的类ID:5");
  EXPECT_EQ(m.lastIndex(), 0);
  EXPECT_EQ(m.GetByID(5), &TTestPage::StaticClass());
  EXPECT_EQ(m.GetByIndex(501), nullptr);
  EXPECT_EQ(m.GetStatusByIndex(-1), 0);
}

TEST(ObjManager, The502ndRegistrationIsRefusedAndLogged) {
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog);
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
  TObjManager m;
  for (int i = 1; i <= TObjManager::kCapacity; ++i) ASSERT_TRUE(m.RegisterObj(i, nullptr, 0));
  EXPECT_EQ(m.lastIndex(), 500);
  EXPECT_FALSE(m.RegisterObj<TTestPage>(9999, 0));
  EXPECT_EQ(m.lastIndex(), 500);
  EXPECT_EQ(m.GetByID(9999), nullptr);
  Bindings().Unbind<BLogServer>();
  ASSERT_EQ(log->Entries().size(), 1u);
  EXPECT_EQ(log->Entries()[0].Level, llError);
  EXPECT_NE(log->Entries()[0].Msg.find("9999"), std::string::npos);
}

TEST(ObjManager, ListsLookupsAndCreation) {
  TObjManager m;
  m.RegisterObj<TTestPage>(10, 0);
  m.RegisterObj<TSubPage>(11, 9);          // value 8 set: not listed by GetClassList
  m.RegisterObj<TTestFramePage>(12, 4);
  m.RegisterObj<TOtherPacket>(13, 5);
  m.RegisterObj<TRecContainerTable>(14, 0);
  std::vector<TClassRef> classes;
  std::vector<int32_t> ids;
  EXPECT_EQ(m.GetClassList(TTestPage::StaticClass(), classes), 2);
  EXPECT_EQ(classes, (std::vector<TClassRef>{&TTestPage::StaticClass(),
                                             &TTestFramePage::StaticClass()}));
  EXPECT_EQ(m.GetClassListEx(TObject::StaticClass(), classes, ids, 4), 2);
  EXPECT_EQ(classes, (std::vector<TClassRef>{&TTestFramePage::StaticClass(),
                                             &TOtherPacket::StaticClass()}));
  EXPECT_EQ(ids, (std::vector<int32_t>{12, 13}));
  EXPECT_EQ(m.GetClassListIntf(IInterface::StaticInterface().IID(), classes), 4);

  EXPECT_EQ(m.GetClassID("TSubPage"), 11);
  EXPECT_EQ(m.GetClassID("tsubpage"), 0);
  EXPECT_EQ(m.GetClassID(TTestPage::StaticClass()), 10);
  EXPECT_EQ(m.GetClassID(TDataPageBase::StaticClass()), 0);  // a descendant does not match
  EXPECT_EQ(m.GetByName("测试表"), &TTestPage::StaticClass());
  EXPECT_EQ(m.GetByName("测试"), nullptr);

  TTestDoc doc;
  auto page = m.CreateTable(10, &doc);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ParentDoc(), &doc);
  EXPECT_EQ(m.CreateTable(13, &doc), nullptr);  // a packet is no page
  auto packet = m.CreateObject(13, nullptr);
  EXPECT_TRUE(ObjectAs<TOtherPacket>(packet.get()));
  EXPECT_EQ(m.CreateObject(77, nullptr), nullptr);
}

TEST(ClassManager, NamesAliasesAndErrors) {
  TClassManager m;
  m.RegisterClassAlias(TTestPage::StaticClass(), "prtbl4001");
  m.RegisterClass(TTestPage::StaticClass());  // again: nothing
  EXPECT_EQ(m.GetClass("ttestpage"), &TTestPage::StaticClass());
  EXPECT_EQ(m.GetClass("PRTBL4001"), &TTestPage::StaticClass());
  EXPECT_EQ(m.GetClass("Prtbl4001"), &TTestPage::StaticClass());
  EXPECT_EQ(m.GetClass("nothing"), nullptr);
  EXPECT_EQ(MessageOf([&] { m.FindClass("nothing"); }), "未能找到对象 nothing 定义");
  m.RegisterClasses({&TSubPage::StaticClass(), &TTestFramePage::StaticClass()});
  std::vector<TClassRef> list;
  EXPECT_EQ(m.GetClassList(TTestPage::StaticClass(), list), 3);
  m.UnRegisterClass(TTestPage::StaticClass());
  EXPECT_EQ(m.GetClass("PRTBL4001"), &TTestPage::StaticClass());  // the alias stays
  EXPECT_EQ(m.GetClassList(TTestPage::StaticClass(), list), 2);
  // Another class under a known name (here the alias) is refused.
  m.RegisterClassAlias(TSubPage::StaticClass(), "TOtherPacket");
  EXPECT_EQ(MessageOf([&] { m.RegisterClass(TOtherPacket::StaticClass()); }),
            "重复类注册 TOtherPacket");
}
