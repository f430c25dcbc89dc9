#include <gtest/gtest.h>

#include "FakeFileService.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/DocModule.h"
#include "doc/storage/RemoteFile.h"
#include "doc/model/StorageManager.h"
#include "testsupport/ExceptionText.h"

namespace {

class RemoteFileTest : public ::testing::Test {
protected:
  void SetUp() override { Bindings().Bind<BUserAuther>(ComPtr<IUserAuther>(new TLocalUserAuther("S-1-5-21-7", "张三@pc"))); }

  ComPtr<TRemoteFile> OpenFolder(const std::string& folder, int32_t mode = kOpenReadWrite) {
    ComPtr<TRemoteFile> c(new TRemoteFile(GetUserAuther()));
    c->Open(FService.FolderUrl(folder), mode);
    return c;
  }
  std::map<std::string, std::string> LastFields(const std::string& command) {
    auto requests = FService.Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->Path == "/" + command) return TFakeFileService::Fields(it->Body);
    return {};
  }

  TFakeFileService FService;
};

std::string ReadAllRemote(TStream& s) {
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), out.size());
  return out;
}

}  // namespace

TEST_F(RemoteFileTest, ElementsRoundTripThroughTheService) {
  auto c = OpenFolder("Proj");
  ASSERT_TRUE(c->GetActive());
  EXPECT_EQ(c->GetUri(), FService.FolderUrl("Proj"));
  // Bytes whose base64 holds "+" and "/", which a form body must not turn into blanks.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(0xFB ^ (i & 0x0F));
  ASSERT_NE(platform::Base64Encode(bytes, true).find('+'), std::string::npos);
  {
    auto stream = c->CreateStream("\x05MainDoc0000001A");
    stream->WriteBuffer(bytes.data(), bytes.size());
    stream->Commit();
  }
  {
    std::lock_guard<std::mutex> guard(FService.Lock);
    ASSERT_EQ(FService.Files.count("Proj\\\x05MainDoc0000001A"), 1u);
    EXPECT_EQ(FService.Files["Proj\\\x05MainDoc0000001A"].Data, bytes);
  }
  EXPECT_EQ(LastFields("PutFile")["UTag"], "S-1-5-21-7");
  EXPECT_EQ(LastFields("PutFile")["Force"], "TRUE");

  auto other = OpenFolder("Proj", kOpenRead);
  std::vector<std::string> names;
  other->EnumElements(names);
  EXPECT_EQ(names, std::vector<std::string>{"\x05MainDoc0000001A"});  // "&#x5;" arrived as U+0005
  EXPECT_TRUE(other->ElementExists("\x05mainDOC0000001a"));
  auto stream = other->OpenStream("\x05MainDoc0000001A", kOpenRead);
  EXPECT_EQ(ReadAllRemote(*stream), bytes);
  EXPECT_EQ(LastFields("GetFile")["Path"], "Proj\\\x05MainDoc0000001A");
  EXPECT_EQ(LastFields("GetFile")["Size"], "-1");
  for (const auto& request : FService.Requests())
    EXPECT_EQ(TFakeFileService::Fields(request.Body)["UTag"], "S-1-5-21-7") << request.Path;
}

TEST_F(RemoteFileTest, ARefusedStoreIsReportedAndTheElementStaysChanged) {
  auto c = OpenFolder("Proj");
  auto stream = c->CreateStream("Doc");
  stream->WriteBuffer("abc", 3);
  FService.RefusePut = true;
  EXPECT_EQ(MessageOf([&] { stream->Commit(); }), "写文件数据错：Proj\\Doc");
  EXPECT_TRUE(stream->Changed());
  FService.RefusePut = false;
  stream->Commit();
  EXPECT_FALSE(stream->Changed());
  std::lock_guard<std::mutex> guard(FService.Lock);
  EXPECT_EQ(FService.Files["Proj\\Doc"].Data, "abc");
}

TEST_F(RemoteFileTest, ListingsLocksAndErrors) {
  {
    std::lock_guard<std::mutex> guard(FService.Lock);
    FService.Files["Proj\\A"] = {"a", 1, ""};
    FService.Files["Proj\\x|y"] = {"p", 1, ""};
    FService.DirVer = 5;
  }
  auto c = OpenFolder("Proj");
  EXPECT_TRUE(c->ElementExists("a"));
  EXPECT_TRUE(c->ElementExists("x\x05y")) << "a \"|\" from the service also becomes U+0005";
  EXPECT_EQ(MessageOf([&] { c->OpenStream("missing", kOpenRead); }), "文件不存在: Proj/missing");

  // A name missing from the cache is asked for once more.
  {
    std::lock_guard<std::mutex> guard(FService.Lock);
    FService.Files["Proj\\Late"] = {"late", 1, ""};
    FService.DirVer = 6;
  }
  EXPECT_TRUE(c->ElementExists("Late"));

  // The lock records the identity's lock-owner text, also for an entry the listing lacked.
  {
    std::lock_guard<std::mutex> guard(FService.Lock);
    FService.Files["Proj\\Unlisted"] = {"u", 1, ""};
  }
  EXPECT_EQ(c->Lock("Unlisted"), 0);
  TFileInformation info;
  ASSERT_TRUE(c->GetFileInfo("Unlisted", info));
  EXPECT_EQ(info.LastLock, "张三@pc");
  EXPECT_EQ(c->UnLock("Unlisted"), 0);
  ASSERT_TRUE(c->GetFileInfo("Unlisted", info));
  EXPECT_EQ(info.LastLock, "");

  FService.ErrorFor = "DeleteFile";
  EXPECT_EQ(MessageOf([&] { c->DeleteElement("A"); }), "E01\r\n不允许");
  FService.ErrorFor.clear();
  EXPECT_TRUE(c->DeleteElement("A"));
  EXPECT_FALSE(c->Dirs().Find("A"));
  c->RenameElement("Late", "Later");
  EXPECT_TRUE(c->Dirs().Find("Later"));

  c->Close();
  EXPECT_EQ(MessageOf([&] { c->OpenStream("A", kOpenRead); }), "Can't Option on Close StorageFile Proj");
  EXPECT_EQ(MessageOf([&] { c->Lock("A"); }), "不能在关闭的文档上操作");
}

TEST_F(RemoteFileTest, OpenAnswersFromTheFolderVersionAndRights) {
  FService.DirVer = 0;
  ComPtr<TRemoteFile> c(new TRemoteFile());
  EXPECT_FALSE(c->Open(FService.FolderUrl("New"), kOpenRead));  // no such folder
  EXPECT_TRUE(c->Open(FService.FolderUrl("New"), kOpenReadWrite));  // a new folder may be written
  FService.DirVer = 3;
  FService.RightMask = 0;
  EXPECT_FALSE(c->Open(FService.FolderUrl("New"), kOpenReadWrite));
  EXPECT_TRUE(c->Open(FService.FolderUrl("New"), kOpenRead));
}

TEST_F(RemoteFileTest, WithoutAnIdentityTheRequestsCarryAnEmptyTag) {
  Bindings().Unbind<BUserAuther>();
  EXPECT_FALSE(GetUserAuther());
  ComPtr<TUserAutherHost> host(new TUserAutherHost());
  ComPtr<IUserAuther> identity;
  host->GetUserAuther(identity);
  EXPECT_FALSE(identity);
  ComPtr<TRemoteFile> c(new TRemoteFile());
  c->Open(FService.FolderUrl("Proj"), kOpenReadWrite);
  EXPECT_EQ(LastFields("GetFileList")["UTag"], "");
  EXPECT_EQ(LastFields("GetFileList")["Path"], "Proj\\");

  auto system = SystemUserAuther();
  EXPECT_TRUE(system->GetSecurityId().starts_with("S-1-22-1-"));
  EXPECT_FALSE(system->GetLockOwner().empty());
}

TEST_F(RemoteFileTest, ClientDecodesTheServiceAnswers) {
  ComPtr<TRFSServiceClient> client(new TRFSServiceClient(FService.FolderUrl("")));
  EXPECT_FALSE(client->GetFile("t", "Proj\\none", 0, -1, 0)) << "an empty answer is no record";
  auto put = client->PutFile("t", "Proj\\e", 0, false, {});
  ASSERT_TRUE(put);
  EXPECT_EQ(put->DataVer, 2);
  EXPECT_EQ(LastFields("PutFile")["Data"], "");
  EXPECT_EQ(LastFields("PutFile")["Force"], "FALSE");
  auto requests = FService.Requests();
  EXPECT_NE(requests.back().Body.find("Data="), std::string::npos);
  auto attrib = client->GetFileAttrib("t", "Proj\\e");
  ASSERT_TRUE(attrib);
  EXPECT_EQ(attrib->Name, "e");
  EXPECT_EQ(client->CreateDir("t", "Other"), 0);
  EXPECT_EQ(client->RemoveDir("t", "Other"), 0);
  EXPECT_EQ(client->RenameFile("t", "Proj\\e", "Proj\\f"), 0);
  EXPECT_EQ(LastFields("RenameFile")["NewName"], "Proj\\f");
  FService.ErrorFor = "GetFileList";
  EXPECT_EQ(MessageOf([&] { client->GetFileList("t", "Proj\\", 0, 0); }), "E01\r\n不允许");
  ComPtr<TRFSServiceClient> nowhere(new TRFSServiceClient("http://127.0.0.1:1"));
  EXPECT_THROW(nowhere->LockFile("t", "x"), VqNetSrvException);
}

// -- Managers ---------------------------------------------------------------------------------

TEST_F(RemoteFileTest, TheManagerSharesRemoteContainersForFiveMinutes) {
  InitializeDataPages();
  ComPtr<TStorageFileManager> manager(new TStorageFileManager());
  int32_t now = 1000;
  manager->SetTickClock([&] { return now; });
  const std::string url = FService.FolderUrl("Proj");

  ComPtr<IStorageFile> first, second, third;
  manager->Open(url, kOpenRead, first, GetUserAuther(), 0);
  EXPECT_EQ(first->TypeId(), kStorageTypeRemote);
  EXPECT_EQ(first.As<IStorageFileAuther>()->GetAuther()->GetLockOwner(), "张三@pc");
  now += 299999;
  manager->TimerTick();
  manager->Open(url, kOpenRead, second, GetUserAuther(), 0);
  EXPECT_TRUE(first == second);
  first->Close();  // closed by a holder: opened again at the next use
  now += 300000;   // the second Open renewed the entry
  manager->TimerTick();
  ASSERT_EQ(manager->CacheCount(), 1u);
  manager->Open(url, kOpenRead, third, GetUserAuther(), 0);
  EXPECT_TRUE(third == first);
  EXPECT_TRUE(third->GetActive());
  now += 300001;
  manager->TimerTick();
  EXPECT_EQ(manager->CacheCount(), 0u);
  ComPtr<IStorageFile> fresh;
  manager->Open(url, kOpenRead, fresh, GetUserAuther(), 0);
  EXPECT_FALSE(fresh == first);

  // Expiry across the wrap of the 32-bit tick counter.
  now = INT32_MAX - 10;
  manager->Open(url, kOpenRead, fresh, GetUserAuther(), 0);
  now = INT32_MIN + 100;  // 111 ms later
  manager->TimerTick();
  EXPECT_EQ(manager->CacheCount(), 1u);
}
