/*
 * Checks the client side of the upgrade service: how form values are encoded, how the records
 * survive XML, stream and copy, how the configured address is rewritten, and how calls behave over
 * HTTPS. The record tests work in memory. The service tests start a fake HTTPS service, give the
 * client the test CA file and then read back the captured requests. Tests that write the address
 * setting create TempUserFolders first and keep it for their whole run.
 */
#include <gtest/gtest.h>

#include "OnlineUpGrade/UpgradeManageSvr.h"
#include "OnlineUpGrade/tests/UpgradeTestSupport.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/GoldenPacket.h"

using testing_support::TempUserFolders;

TEST(EncodeFormValue, KeepsTheServiceSetAndWritesLowerCaseHex) {
  // The Chinese character is three bytes in UTF-8 and so becomes three escapes. A space turns into
  // a plus sign, which is why a real plus has to be written as %2b.
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"a 价", "a+%e4%bb%b7"},
      {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
      {"a&b=c/d~%+", "a%26b%3dc%2fd%7e%25%2b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeFormValue(c.In), c.Out) << c.In;
}

TEST(UpgradeRecords, FieldsAreChildElementsAndZeroWritesNothing) {
  TUpgradeFileRec rec;
  rec.FileName = "ExeUpData.zip";
  rec.FileHash = "abc";
  std::string xml = rec.XMLText();
  EXPECT_NE(xml.find("<FileName>ExeUpData.zip</FileName>"), std::string::npos) << xml;
  // The search is for the bare name, so neither an empty element nor an attribute may mention the
  // size while it is zero.
  EXPECT_EQ(xml.find("FileSize"), std::string::npos) << xml;
  rec.FileSize = int64_t{5} << 32;  // beyond 32 bits
  TUpgradeFileRec back;
  back.SetXMLText(rec.XMLText());
  EXPECT_EQ(back.FileSize, int64_t{5} << 32);
}

TEST(UpgradeRecords, DownloadRecordRoundTripsThroughStreamAndCopy) {
  TDownLoadFileRec rec;
  rec.FileName = "2.0.0.1";
  rec.FileSize = 300000;
  rec.ReceiveSize = 1234;
  rec.ItemIndex = 2;
  rec.ErrorMsg = "下载文件 2.0.0.1 失败。";
  rec.SoftClassify = "SC15";
  TMemoryStream stream;
  rec.SaveToStream(stream);
  // Saving leaves the position behind the written data, so loading has to start again from 0.
  stream.SetPosition(0);
  TDownLoadFileRec back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.XMLText(), rec.XMLText());
  TDownLoadFileList list;
  // The list is given a clone, which leaves rec usable for the comparisons below.
  list.AddItem(rec.Clone());
  TDownLoadFileList copy;
  copy.AssignFrom(&list);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Item(0)->ErrorMsg, rec.ErrorMsg);
  EXPECT_EQ(copy.Item(0)->ReceiveSize, 1234);
}

// The download record's stored forms, kept as golden data: the sizes as 32 bits in the stream
// and as 64-bit numbers in XML.
TEST(UpgradeRecords, DownloadRecordFormsMatchTheGoldenBytes) {
  TDownLoadFileRec rec;
  rec.SetID(4);
  rec.FileName = "2.0.0.1";
  // The value is 2^32 + 300000, so its low 32 bits are exactly the 300000 that the stream gives
  // back below.
  rec.FileSize = (int64_t{1} << 32) + 300000;
  rec.ReceiveSize = -1;
  rec.ItemIndex = 2;
  rec.FileHash = "d41d8cd98f00b204e9800998ecf8427e";
  rec.ErrorMsg = "下载文件 2.0.0.1 失败。\r\n重试";
  rec.SoftClassify = "SC15";
  std::string text = testsupport::GoldenPacketForms("DownLoadFileRec", rec);
  // The default record is part of the golden text too, which pins down how unset fields are
  // stored.
  text += testsupport::GoldenPacketForms("EmptyDownLoadFileRec", TDownLoadFileRec());
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/download_file_rec.golden", text));

  TMemoryStream stream;
  rec.SaveToStream(stream);
  stream.SetPosition(0);
  TDownLoadFileRec back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.FileSize, 300000);  // the stream keeps the low 32 bits
  EXPECT_EQ(back.ReceiveSize, -1);
  back.Clear();
  EXPECT_EQ(back.XMLText(), TDownLoadFileRec().XMLText());
}

TEST(OnlineUpgradeUrl, RegistryAddressTurnsToTheUtf8Service) {
  TempUserFolders folders;
  RegSysIni().WriteString("System", "OnLineUpgradeUrl",
                          "https://up.example/OnLineUpgrade/Service/UpgradeManageSvr.assx");
  EXPECT_EQ(GetOnlineUpgradeUrl(),
            "https://up.example/OnLineUpgradeUTF8/Service/UpgradeManageSvr.assx");
}

// The list request reaches the service at the UTF-8 path with the form encoded once.
TEST(UpgradeManageSvr, PostsTheModuleListToTheUtf8PathOverVerifiedHttps) {
  TempUserFolders folders;
  TFakeUpgradeService service;
  service.OfferModule(OfferedFile("ExeUpData.zip", "5.3.0.0", "LUMTREX", "abc"));
  RegSysIni().WriteString("System", "OnLineUpgradeUrl", service.Url());
  TUpgradeManageSvr client(GetOnlineUpgradeUrl(), TFakeUpgradeService::CaFile());
  TUpgradeFileParaList modules;
  auto para = std::make_unique<TUpgradeFilePara>();
  para->SoftClassify = "LUMTREX";
  modules.AddItem(std::move(para));
  TUpgradeFileList offered;
  ASSERT_EQ(client.GetUpgradeListByParaList("", "", "a 价", modules, offered), 0);
  ASSERT_EQ(offered.Count(), 1);
  EXPECT_EQ(offered.Item(0)->FileName, "ExeUpData.zip");
  // The size is the length of the bytes "abc" offered above.
  EXPECT_EQ(offered.Item(0)->FileSize, 3);

  auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Path,
            "/OnLineUpgradeUTF8/Service/UpgradeManageSvr.assx/GetUpgradeListByParaList");
  // The percent signs appear unescaped; encoding the value twice would have produced %25e4.
  EXPECT_NE(requests[0].Body.find("UserKey=a+%e4%bb%b7&"), std::string::npos) << requests[0].Body;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // also shows that empty values are still sent as fields.
  EXPECT_EQ(requests[0].Body.rfind("userName=&userIp=&UserKey=", 0), 0u) << requests[0].Body;
  // The module list travels as its XML text with child elements.
  EXPECT_NE(requests[0].Form["paraList"].find("<SoftClassify>LUMTREX</SoftClassify>"),
            std::string::npos);
}

TEST(UpgradeManageSvr, RefusesPlainHttpAndForeignCertificates) {
  TFakeUpgradeService service;             // certificate of the test CA
  TFakeUpgradeService foreign("other");    // certificate of another CA
  TUpgradeFileParaList modules;
  TUpgradeFileList offered;

  std::string http = service.Url();
  // Swaps the five characters of "https", so the address differs from the working one in its
  // scheme alone.
  http.replace(0, 5, "http");
  TUpgradeManageSvr plain(http, TFakeUpgradeService::CaFile());
  EXPECT_EQ(plain.GetUpgradeListByParaList("", "", "", modules, offered), -1);
  EXPECT_TRUE(service.Requests().empty());

  TUpgradeManageSvr other(foreign.Url(), TFakeUpgradeService::CaFile());
  EXPECT_EQ(other.GetUpgradeListByParaList("", "", "", modules, offered), -1);
  // The certificate is rejected during the TLS handshake, before a request could be sent.
  EXPECT_TRUE(foreign.Requests().empty());
  // Operations 5 to 8 raise the failure; 1 to 4 return it.
  EXPECT_THROW(other.GetUpgradeListByPara(TUpgradeFilePara(), offered), VqNetSrvException);
  EXPECT_EQ(other.GetUpgradeList("", "", "", "", "Renvoly", "0.0.0.0", offered), -1);
  // The same list went through all the failed calls above, and none of them may have put anything
  // into it.
  EXPECT_EQ(offered.Count(), 0);
}
