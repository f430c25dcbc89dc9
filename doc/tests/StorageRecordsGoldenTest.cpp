// The stream and XML bytes of the remote file records and the request packets, fully
// populated, kept as golden data: a change in how a record is written shows as a difference
// here (regenerate: testsupport/GoldenFile.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doc/storage/RFSService.h"
#include "doc/storage/RemoteFileRecs.h"
#include "testsupport/GoldenPacket.h"

namespace {

constexpr const char* kGuid = "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}";

void FillAttrib(TFileAttribRec& a) {
  a.SetID(6);
  a.DataVer = 3;
  a.DataTag = -4;
  a.LastModi = "2024-1-2 03:04:05";
  a.LastLock = "张三@机器";
  a.ModiDate = 45000.5;
  a.RightMask = 2;
}

void FillFile(TFileRec& f, const std::string& name) {
  FillAttrib(f);
  f.Name = name;
  f.LastName = "旧名";
  f.Size = 1234567;
  f.Deep = 2;
  f.HashCode = "0A1B2C";
  f.SetLocked(true);
  f.SetRenamed(true);
}

}  // namespace

TEST(StorageRecords, MatchTheGoldenBytes) {
  std::vector<std::pair<std::string, std::unique_ptr<TDataPacket>>> cases;
  auto add = [&](const char* name, std::unique_ptr<TDataPacket> p) { cases.emplace_back(name, std::move(p)); };

  auto attrib = std::make_unique<TFileAttribRec>();
  FillAttrib(*attrib);
  attrib->SetUniqIDStr(kGuid);
  add("FileAttribRec", std::move(attrib));
  add("EmptyFileAttribRec", std::make_unique<TFileAttribRec>());

  auto file = std::make_unique<TFileRec>();
  FillFile(*file, "\x05MainDoc<00000001>");
  add("FileRec", std::move(file));
  add("EmptyFileRec", std::make_unique<TFileRec>());

  auto list = std::make_unique<TFileRecList>();
  FillFile(*list->GetFile("甲.zwq"), "甲.zwq");
  list->GetFile("b&c")->Size = 7;
  list->DataVer = 9;
  list->LastLock = "李四";
  list->RightMask = 1;
  add("FileRecList", std::move(list));
  add("EmptyFileRecList", std::make_unique<TFileRecList>());

  auto data = std::make_unique<TFileData>();
  data->Code = 1;
  data->Version = 2;
  data->Tag = -3;
  data->Data = {0xFB, 0xEF, 0x00, 'a', 0x7F};
  add("FileData", std::move(data));
  add("EmptyFileData", std::make_unique<TFileData>());

  auto put = std::make_unique<TFilePutCode>();
  put->Code = -2;
  put->DataVer = 7;
  add("FilePutCode", std::move(put));

  auto getFile = std::make_unique<TParGetFile>();
  getFile->Path = "工程\\X.zwq";
  getFile->Start = 1;
  getFile->Size = -1;
  getFile->DataVar = 3;
  add("ParGetFile", std::move(getFile));

  auto getList = std::make_unique<TParGetFileList>();
  getList->Path = "P\"Q";
  getList->DataVar = 2;
  add("ParGetFileList", std::move(getList));

  auto putFile = std::make_unique<TParPutFile>();
  putFile->Path = "P\\Y";
  putFile->Tag = 5;
  putFile->Force = true;
  putFile->Data = {1, 2, 3, 0xFF};
  add("ParPutFile", std::move(putFile));
  add("EmptyParPutFile", std::make_unique<TParPutFile>());

  auto del = std::make_unique<TParDelFile>();
  del->Path = "P\\Z";
  add("ParDelFile", std::move(del));

  auto ren = std::make_unique<TParRenFile>();
  ren->OldName = "旧<a>";
  ren->NewName = "新&b";
  add("ParRenFile", std::move(ren));

  std::string text;
  for (const auto& [name, packet] : cases) text += testsupport::GoldenPacketForms(name, *packet);
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/storage_records.golden", text));
}
