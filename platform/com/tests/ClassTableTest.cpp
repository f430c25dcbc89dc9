// The process's own classes: created by ProgID or CLSID through the class table bound in the
// binding set; a registration file naming the same ProgID wins.
#include "platform/com/ClassTable.h"

#include <gtest/gtest.h>

#include "platform/com/ComCreate.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/DispatchCall.h"
#include "platform/com/testobject/TestAutomationObject.h"
#include "testsupport/TestFolders.h"

namespace {

using namespace platform::com;

constexpr const char* kLocalClsid = "{0D5C7B31-6E2A-4F19-8C44-93B1A2E7F605}";

// A local class "Velmoran.Local" that makes test automation objects, counting them.
TComClassTable LocalTable(int& made) {
  TComClassTable table;
  table.Add({"Velmoran.Local", *platform::StringToGuid(kLocalClsid), [&made] {
               ++made;
               return ComPtr<IDispatch>(new TTestAutomationObject());
             }});
  return table;
}

TEST(ComClassTable, LocalClassIsCreatedByProgIDAndClsid) {
  testing_support::TempUserFolders folders;
  int made = 0;
  Bindings().Bind<BComClassTable>(LocalTable(made));
  ComPtr<IDispatch> object = CreateOleObject("velmoran.local");
  ASSERT_TRUE(object);
  Variant v = Variant::FromObject(object.Get());
  EXPECT_EQ(DispCall(v, "M", {Variant(1), Variant("x")}).AsInteger(), 2);
  void* raw = nullptr;
  ASSERT_EQ(CoCreateInstance(*platform::StringToGuid(kLocalClsid), nullptr, IDispatch::StaticInterface().IID(), &raw), S_OK);
  ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(raw));
  EXPECT_EQ(made, 2);
  // The call helper names what fails.
  try {
    DispCall(v, "Nothing");
    ADD_FAILURE();
  } catch (const EComError& e) {
    EXPECT_EQ(e.Code(), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(std::string(e.what()), "未知名称: Nothing");
  }
  // An empty table knows no class.
  Bindings().Bind<BComClassTable>(TComClassTable{});
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID("Velmoran.Local", &clsid), CO_E_CLASSSTRING);
  EXPECT_THROW(CreateOleObject("Velmoran.Local"), EComError);
}

TEST(ComClassTable, RegistrationFileWins) {
  testing_support::TempUserFolders folders;
  int made = 0;
  TComClassTable table = LocalTable(made);
  table.Add({kTestObjectProgID, *platform::StringToGuid(kLocalClsid), [&made] {
               ++made;
               return ComPtr<IDispatch>(new TTestAutomationObject());
             }});
  Bindings().Bind<BComClassTable>(table);
  ASSERT_TRUE(WriteClassRegistration(
      UserRegistrationFile(), TClassRegistration{*platform::StringToGuid(kTestObjectClsid), kTestObjectProgID, TEST_COM_SERVER_PATH}));
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kTestObjectProgID, &clsid), S_OK);
  EXPECT_EQ(clsid, *platform::StringToGuid(kTestObjectClsid));
  EXPECT_TRUE(CreateOleObject(kTestObjectProgID));
  EXPECT_EQ(made, 0);  // the server library made it
}

}  // namespace
