#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "platform/com/ComCreate.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/testobject/TestAutomationObject.h"
#include "platform/files/AppPaths.h"
#include "testsupport/TestFolders.h"

namespace {

using namespace platform::com;
using testing_support::TempUserFolders;

// Keeps the layer's log lines for the test's lifetime.
class LogCapture {
public:
  LogCapture() {
    Bindings().Bind<BComLogHandler>([this](int level, const std::string& line) {
      std::lock_guard<std::mutex> guard(FLock);
      Lines.push_back(std::to_string(level) + " " + line);
    });
  }
  ~LogCapture() { Bindings().Unbind<BComLogHandler>(); }
  std::string All() {
    std::lock_guard<std::mutex> guard(FLock);
    std::string all;
    for (const std::string& l : Lines) all += l + "\n";
    return all;
  }
  std::vector<std::string> Lines;

private:
  std::mutex FLock;
};

CLSID TestClsid() { return *platform::StringToGuid(kTestObjectClsid); }

TClassRegistration TestRegistration(std::string library = TEST_COM_SERVER_PATH) {
  return TClassRegistration{TestClsid(), kTestObjectProgID, std::move(library)};
}

DISPID RegistryIdOf(IDispatch& object, const std::string& name) {
  DISPID id = DISPID_UNKNOWN;
  object.GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  return id;
}

TEST(ComRegistry, RegisteredClassIsCreatedFromItsLibraryByProgID) {
  TempUserFolders folders;
  ASSERT_TRUE(WriteClassRegistration(UserRegistrationFile(), TestRegistration()));
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID("velmoran.testautomation", &clsid), S_OK);
  EXPECT_EQ(clsid, TestClsid());
  ComPtr<IDispatch> object = CreateOleObject(kTestObjectProgID);
  ASSERT_TRUE(object);
  Variant args[2] = {Variant("t"), Variant(1)};
  DISPPARAMS params{args, nullptr, 2, 0};
  Variant result;
  EXPECT_EQ(object->Invoke(RegistryIdOf(*object, "M"), IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.AsInteger(), 2);
}

TEST(ComRegistry, ServerErrorInfoReachesTheCallersThread) {
  TempUserFolders folders;
  ASSERT_TRUE(WriteClassRegistration(UserRegistrationFile(), TestRegistration()));
  ComPtr<IDispatch> object = CreateOleObject(kTestObjectProgID);
  DISPPARAMS none;
  EXCEPINFO info;
  EXPECT_EQ(object->Invoke(RegistryIdOf(*object, "Fail"), IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.bstrDescription, "Test failure");
  EXPECT_EQ(TakeErrorDescription(), "Test failure");
  EXPECT_EQ(TakeErrorDescription(), "") << "fetching clears it";
}

TEST(ComRegistry, UnregisteredProgIDIsNoClass) {
  TempUserFolders folders;
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID("No.Such.Class", &clsid), CO_E_CLASSSTRING);
  try {
    CreateOleObject("No.Such.Class");
    FAIL() << "created";
  } catch (const EComError& e) {
    EXPECT_EQ(e.Code(), CO_E_CLASSSTRING);
    EXPECT_NE(e.Message().find("No.Such.Class"), std::string::npos);
  }
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(TestClsid(), nullptr, IID_IUnknown(), &out), REGDB_E_CLASSNOTREG);
}

TEST(ComRegistry, UserFileComesBeforeMachineFile) {
  TempUserFolders folders;
  ASSERT_TRUE(WriteClassRegistration(MachineRegistrationFile(), TestRegistration()));
  EXPECT_EQ(FindClassByProgID(kTestObjectProgID)->Library, TEST_COM_SERVER_PATH);
  ASSERT_TRUE(WriteClassRegistration(UserRegistrationFile(), TestRegistration("/nowhere/lib.so")));
  EXPECT_EQ(FindClassByClsid(TestClsid())->Library, "/nowhere/lib.so");
  void* out = nullptr;
  LogCapture log;
  EXPECT_EQ(CoCreateInstance(TestClsid(), nullptr, IID_IUnknown(), &out), CO_E_DLLNOTFOUND);
  EXPECT_TRUE(RemoveClassRegistration(UserRegistrationFile(), TestClsid()));
  EXPECT_FALSE(RemoveClassRegistration(UserRegistrationFile(), TestClsid()));
  EXPECT_EQ(FindClassByClsid(TestClsid())->Library, TEST_COM_SERVER_PATH);
}

// A file (or folder) others may write would let them choose the code a script loads.
TEST(ComRegistry, FileWritableByOthersIsRefusedWithALogLine) {
  struct Case {
    const char* name;
    bool onFolder;
    mode_t mode;
  };
  for (const Case& c : {Case{"file o+w", false, 0646}, Case{"file g+w", false, 0664},
                        Case{"folder o+w", true, 0757}}) {
    SCOPED_TRACE(c.name);
    TempUserFolders folders;
    std::string path = UserRegistrationFile();
    ASSERT_TRUE(WriteClassRegistration(path, TestRegistration()));
    std::string target = c.onFolder ? path.substr(0, path.rfind('/')) : path;
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    LogCapture log;
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(kTestObjectProgID, &clsid), CO_E_CLASSSTRING);
    EXPECT_FALSE(ReadRegistrationFile(path).has_value());
    EXPECT_NE(log.All().find("Class registration file " + path + " refused"), std::string::npos) << log.All();
    EXPECT_NE(log.All().find("writable by others"), std::string::npos) << log.All();
    ::chmod(target.c_str(), c.onFolder ? 0755 : 0644);
  }
}

TEST(ComRegistry, LibraryPathMustBeAbsoluteAndLoadable) {
  TempUserFolders folders;
  LogCapture log;
  void* out = nullptr;
  ASSERT_TRUE(WriteClassRegistration(UserRegistrationFile(), TestRegistration("libtest.so")));
  EXPECT_EQ(CoCreateInstance(TestClsid(), nullptr, IID_IUnknown(), &out), CO_E_DLLNOTFOUND);
  EXPECT_NE(log.All().find("the path is not absolute"), std::string::npos) << log.All();
  std::string notALibrary = folders.Root / "fake.so";
  testing_support::WriteTextFile(notALibrary, "not an ELF file");
  ASSERT_TRUE(WriteClassRegistration(UserRegistrationFile(), TestRegistration(notALibrary)));
  EXPECT_EQ(CoCreateInstance(TestClsid(), nullptr, IID_IUnknown(), &out), CO_E_DLLNOTFOUND);
  EXPECT_EQ(out, nullptr);
}

TEST(ComRegistry, MalformedLinesAreSkippedNotFatal) {
  TempUserFolders folders;
  std::string path = UserRegistrationFile();
  platform::ForceDirectories(path.substr(0, path.rfind('/')));
  testing_support::WriteTextFile(path, std::string("garbage line\n[not a guid]\nProgID=X\n[") +
                                           kTestObjectClsid + "]\n progid = A.B \nLIBRARY=/x.so\n");
  LogCapture log;
  auto entries = ReadRegistrationFile(path);
  ASSERT_TRUE(entries && entries->size() == 1);
  EXPECT_EQ((*entries)[0].ProgID, "A.B");
  EXPECT_EQ((*entries)[0].Library, "/x.so");
  EXPECT_EQ(log.Lines.size(), 3u) << log.All();
}

TEST(ActiveObjects, RunningObjectIsFoundUntilRevoked) {
  TempUserFolders folders;
  ASSERT_TRUE(WriteClassRegistration(UserRegistrationFile(), TestRegistration()));
  EXPECT_THROW(GetActiveOleObject(kTestObjectProgID), EComError);
  ComPtr<TTestAutomationObject> running(new TTestAutomationObject());
  uint32_t reg = 0;
  ASSERT_EQ(RegisterActiveObject(running.Get(), TestClsid(), 0, &reg), S_OK);
  EXPECT_EQ(running->RefCount(), 2);
  ComPtr<IDispatch> found = GetActiveOleObject(kTestObjectProgID);
  EXPECT_EQ(static_cast<IUnknown*>(found.Get()), static_cast<IUnknown*>(running.Get()));
  found.Reset();
  EXPECT_EQ(RevokeActiveObject(reg), S_OK);
  EXPECT_EQ(RevokeActiveObject(reg), E_INVALIDARG);
  EXPECT_EQ(running->RefCount(), 1);
  IUnknown* none = nullptr;
  EXPECT_EQ(GetActiveObject(TestClsid(), &none), MK_E_UNAVAILABLE);
}

}  // namespace
