#include <gtest/gtest.h>

#include <filesystem>

#include "base/core/services/WindsorContainer.h"
#include "doc/DocModule.h"
#include "doc/model/DocumentStorageFile.h"
#include "doc/model/ObjManager.h"
#include "doc/model/StorageManager.h"
#include "doc/storage/StructStorage.h"
#include "doc/storage/ZipStorage.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

class StorageManagerTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeDataPages(); }
  TempFolder FDir;
};

}  // namespace

TEST_F(StorageManagerTest, ChoosesTheContainerKindByPath) {
  ComPtr<TStorageFileManager> manager(new TStorageFileManager());
  const auto& list = manager->ServerList();
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0].Key, "ZipStorageFile");
  EXPECT_EQ(list[0].TypId, 2);
  EXPECT_EQ(list[1].TypId, 1);
  EXPECT_EQ(list[2].TypId, 4);

  std::string missing = FDir / "new.prj";
  EXPECT_EQ(manager->TypeOf(missing), -1);
  EXPECT_EQ(manager->TypeOf("HTTPS://host/folder"), 4);
  ComPtr<IStorageFile> c;
  manager->Open(missing, kOpenReadWrite, c, {}, 0);
  EXPECT_EQ(c->TypeId(), kStorageTypeZip);
  c->Close();
  EXPECT_EQ(manager->TypeOf(missing), 2) << "closing wrote the index element";

  std::string compound = FDir / "old.stg";
  manager->Open(compound, kOpenReadWrite, c, {}, 1);  // type 1 creates the compound file
  EXPECT_EQ(c->TypeId(), kStorageTypeStruct);
  c->Close();
  EXPECT_EQ(manager->TypeOf(compound), 1);
  manager->Open(compound, kOpenRead, c, {}, 0);
  EXPECT_EQ(c->TypeId(), kStorageTypeStruct);

  ComPtr<IStorageFile> other;
  manager->Open(compound, kOpenRead, other, {}, 0);
  EXPECT_FALSE(c == other) << "local containers are never shared";

  EXPECT_EQ(MessageOf([&] { manager->Open("", kOpenRead, c, {}, 0); }), "未指定路径.");
  // An unknown type falls back to the default type; without that one either, no service.
  manager->Open(FDir / "z.zip", kOpenReadWrite, c, {}, 7);
  EXPECT_EQ(c->TypeId(), kStorageTypeZip);
  ComPtr<TStorageFileManager> odd(new TStorageFileManager(9));
  EXPECT_EQ(MessageOf([&] { odd->Open(FDir / "z.zip", kOpenReadWrite, c, {}, 7); }), "存储服务未找到!");
}

TEST_F(StorageManagerTest, FreeFunctionsGoThroughTheRegisteredManager) {
  std::string path = FDir / "p.zip";
  {
    ComPtr<IStorageFile> c;
    OpenStorageFile(path, kOpenCreate, c);
    TSummerInfo info;
    info.UserName = "王五";
    WriteSummaryInfo(*c, info);
    auto stream = c->CreateStream(kDefaultDocumentElement);
    stream->WriteBuffer("project", 7);
    stream.reset();
    c->Close();
  }
  EXPECT_TRUE(IsStorageFileUri(path));
  EXPECT_TRUE(IsDocFilePath(path));
  TSummerInfo read;
  ASSERT_TRUE(ReadSummaryInfoFromFile(path, read));
  EXPECT_EQ(read.UserName, "王五");

  std::string text = FDir / "plain.txt";
  WriteTextFile(text, "no container");
  EXPECT_FALSE(ReadSummaryInfoFromFile(text, read));
  EXPECT_FALSE(IsDocFilePath(text));
  EXPECT_TRUE(IsDocFilePath("http://host/folder"));

  {
    TStorageStream stream(path, kOpenRead);
    EXPECT_EQ(stream.Size(), 7);
    EXPECT_EQ(stream.Name(), kDefaultDocumentElement);
  }
  {
    auto stream = OpenDocFileStream(path, kOpenReadWrite);
    stream->Seek(0, TSeekOrigin::soEnd);
    stream->WriteBuffer("!", 1);
  }
  // The element was stored when its stream was freed; the archive changes when the last
  // holder of the container lets it go.
  TStorageStream again(path, kOpenRead);
  EXPECT_EQ(again.Size(), 8);
  EXPECT_EQ(MessageOf([&] { TStorageStream(path, kOpenRead, "missing"); }), "文件不存在: missing");
  EXPECT_EQ(MessageOf([&] { TStorageStream(FDir / "none.zip", kOpenRead); }),
            "不能打开压缩文件 " + (FDir / "none.zip") + ": 文件不存在");
}


TEST_F(StorageManagerTest, ProjectStoragesByPath) {
  ComPtr<IDocumentStorage> storage;
  {
    ComPtr<TDocStorageManager> none(new TDocStorageManager());
    if (none->ServerList().empty()) {
      EXPECT_EQ(none->TypeOf(FDir / "x"), -1);
      EXPECT_EQ(MessageOf([&] { none->CreateStorage(FDir / "x", 0, storage); }), "存储服务未找到!");
    }
  }
  // The registered project storages: local files (type 3) and the remote service (type 4).
  ComPtr<TDocStorageManager> manager(new TDocStorageManager());
  EXPECT_EQ(manager->TypeOf(FDir / "missing.prj"), 3);
  EXPECT_EQ(manager->TypeOf("https://host/Proj"), 4);
  manager->CreateStorage("http://host/Proj", 0, storage);
  EXPECT_FALSE(storage->GetActive());
  EXPECT_EQ(storage.As<IStorageFile>()->TypeId(), kStorageTypeRemote);
  EXPECT_TRUE(ObjectAs<TDocumentStorageNetFile>(dynamic_cast<TObject*>(storage.Get())));
  manager->CreateStorage(FDir / "p.prj", 0, storage);
  EXPECT_EQ(storage->TypeId(), kStorageTypeDocument);
  EXPECT_TRUE(ObjectAs<TDocumentStorageFile>(dynamic_cast<TObject*>(storage.Get())));

  auto singleton = WindsorContainer().Resolve<IStorageFileManager>("StorageFileManager");
  EXPECT_TRUE(singleton);
  EXPECT_TRUE(singleton == WindsorContainer().Resolve<IStorageFileManager>());
  EXPECT_TRUE(WindsorContainer().Resolve<IAutherFactory>());
  auto packet = GlobalClassManager().FindClass("tparputfile").Create();
  EXPECT_EQ(packet->ClassName(), "TParPutFile");
}
