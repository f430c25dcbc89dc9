// The data saver as a service of the container.
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/DocModule.h"

TEST(DocModule, TheDataSaverIsAServiceThatWritesAndReadsPages) {
  InitializeDataPages();
  InitializeDataPages();  // a second call changes nothing
  ComPtr<IDataSaver> saver = WindsorContainer().Resolve<IDataSaver>();
  ASSERT_TRUE(saver);
  EXPECT_EQ(saver.Get(), WindsorContainer().Resolve<IDataSaver>().Get());  // one instance
  TTestDoc doc;
  TTestPage page(&doc);
  page.TableName = "SAVED";
  page.Marker = 5;
  TMemoryStream s;
  saver->SaveData(s, page);
  s.SetPosition(0);
  TTestPage read(&doc);
  saver->LoadData(s, read);
  EXPECT_EQ(read.TableName, "SAVED");
  EXPECT_EQ(read.Marker, 5);
}
