// Both local container kinds through the same tests, then what only one kind does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "base/core/services/WindsorContainer.h"
#include "base/core/streams/FileStream.h"
#include "doc/model/StorageManager.h"
#include "doc/storage/StructStorage.h"
#include "doc/storage/ZipStorage.h"
#include "platform/files/ZipArchive.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"
#include "testsupport/ZipClaim.h"

using namespace testing_support;

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string ReadAll(TStream& s) {
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), out.size());
  return out;
}

void WriteElement(IStorageFile& c, const std::string& name, const std::string& bytes) {
  auto stream = c.CreateStream(name);
  stream->WriteBuffer(bytes.data(), bytes.size());
  stream->Commit();
}

std::string ReadElement(IStorageFile& c, const std::string& name) {
  auto stream = c.OpenStream(name, kOpenRead);
  return ReadAll(*stream);
}

struct Kind {
  const char* Name;
  ComPtr<IStorageFile> (*Make)();
};

const Kind kKinds[] = {
    {"Zip", [] { return ComPtr<IStorageFile>(new TZipStorageFile()); }},
    {"Compound", [] { return ComPtr<IStorageFile>(new TStorageFile()); }},
};

class ContainerTest : public ::testing::TestWithParam<Kind> {
protected:
  ComPtr<IStorageFile> Make() { return GetParam().Make(); }
  TElementIndex& IndexOf(const ComPtr<IStorageFile>& c) {
    if (auto* zip = dynamic_cast<TZipStorageFile*>(c.Get())) return zip->Index();
    return dynamic_cast<TStorageFile*>(c.Get())->Index();
  }
  // Writes the container file FPath holding the element "old" ("old content"); its bytes.
  std::string WriteOldFile() {
    auto c = Make();
    if (!c->Open(FPath, kOpenCreate)) {
      ADD_FAILURE() << "cannot create " << FPath;
      return "";
    }
    WriteElement(*c, "old", "old content");
    c->Close();
    return ReadTextFile(FPath);
  }
  TempFolder FDir;
  std::string FPath = FDir / "project.dat";
};

}  // namespace

TEST_P(ContainerTest, ElementsSurviveCloseAndReopen) {
  const std::string doc = MainDocElementName(26);
  ASSERT_EQ(doc, "\x05MainDoc0000001A");
  const std::string bytes = RandomBytes(300000, 1);
  {
    auto c = Make();
    ASSERT_TRUE(c->Open(FPath, kOpenReadWrite));
    WriteElement(*c, doc, bytes);
    WriteElement(*c, "small", "abc");
    // Read back before anything reaches the file.
    EXPECT_EQ(ReadElement(*c, doc), bytes);
    EXPECT_TRUE(c->Close());
  }
  auto c = Make();
  ASSERT_TRUE(c->Open(FPath, kOpenRead));
  EXPECT_EQ(ReadElement(*c, doc), bytes);
  EXPECT_EQ(ReadElement(*c, "SMALL"), "abc");
  EXPECT_TRUE(c->ElementExists("\x05vq_indexfile"));
  EXPECT_FALSE(c->ElementExists("missing"));
  std::vector<std::string> names;
  c->EnumElements(names);
  EXPECT_NE(std::find(names.begin(), names.end(), doc), names.end());
}

TEST_P(ContainerTest, ElementsKeptByNumber) {
  auto c = Make();
  ASSERT_TRUE(c->Open(FPath, kOpenReadWrite));
  TElementIndex& index = IndexOf(c);
  std::string source = FDir / "source.txt";
  WriteTextFile(source, "from a file");
  // An empty index takes no ID from SaveFromFile.
  EXPECT_EQ(MessageOf([&] { index.SaveFromFile(1, source); }), "不正确文件ID: 1");
  EXPECT_EQ(index.NewDoc(), 1u);
  EXPECT_EQ(index.NewDoc(), 2u);
  index.FIndexList.clear();
  for (uint32_t id : {1u, 2u, 7u}) {
    auto rec = std::make_unique<TIndexRec>();
    rec->FID = id;
    index.FIndexList.push_back(std::move(rec));
  }
  EXPECT_EQ(index.NewDoc(), 8u);
  EXPECT_TRUE(index.SaveFromFile(5, source));
  EXPECT_EQ(index.Find(5)->FName, source);
  EXPECT_EQ(MessageOf([&] { index.SaveFromFile(9, source); }), "不正确文件ID: 9");
  EXPECT_EQ(MessageOf([&] { index.SaveFromFile(0, source); }), "不正确文件ID: 0");
  uint32_t appended = index.AppendFile(source);
  EXPECT_EQ(appended, 9u);
  EXPECT_TRUE(c->ElementExists("\x05" "File00000009"));
  ASSERT_TRUE(index.SetDocAttr(appended, "名称", "备注"));
  c->Close();

  auto again = Make();
  ASSERT_TRUE(again->Open(FPath, kOpenRead));
  TElementIndex& reread = IndexOf(again);
  ASSERT_NE(reread.Find(9), nullptr);
  EXPECT_EQ(reread.Find(9)->FName, "名称");
  EXPECT_EQ(reread.Find(9)->FMemo, "备注");
  std::string copy = FDir / "copy.txt";
  EXPECT_TRUE(reread.ReadToFile(5, copy));
  EXPECT_EQ(ReadTextFile(copy), "from a file");
  EXPECT_FALSE(reread.ReadToFile(4, copy));
}

TEST_P(ContainerTest, SummaryReadsOldShortForms) {
  TSummerInfo full;
  full.UserName = "张三";
  full.Auther = "author";
  full.Summer = "<Summary/>";
  full.Modifier = "李四";
  full.CreateDate = 45000.5;
  full.ModifyDate = 45001.25;
  full.SoftName = "LumtrexPrinter";
  full.SoftType = "P1";
  full.SoftBuild = "5.0";
  full.DataVer = "1.0";
  full.TemplateId = "{T}";
  full.ModifyVer = "3";
  TMemoryStream stream;
  SaveSummerInfo(stream, full);
  std::string bytes(stream.View());
  // The tail fields 14 to 19 take 2 + len bytes each.
  size_t after17 = bytes.size() - (2 + 3 + 1) - (2 + 1 + 1);
  size_t after13 = after17 - (2 + 14 + 1) - (2 + 2 + 1) - (2 + 3 + 1) - (2 + 3 + 1);

  auto c = Make();
  ASSERT_TRUE(c->Open(FPath, kOpenReadWrite));
  TSummerInfo read;
  EXPECT_FALSE(ReadSummaryInfo(*c, read));
  c->SetSummaryInfo(full);
  c->GetSummaryInfo(read);
  EXPECT_EQ(read.UserName, "张三");
  EXPECT_EQ(read.ModifyDate, 45001.25);
  EXPECT_EQ(read.TemplateId, "{T}");
  EXPECT_EQ(read.ModifyVer, "3");

  for (size_t cut : {after13, after17}) {
    WriteElement(*c, kSummerInfoElement, bytes.substr(0, cut));
    TSummerInfo shortForm;
    shortForm.TemplateId = "stale";
    ASSERT_TRUE(ReadSummaryInfo(*c, shortForm)) << cut;
    EXPECT_EQ(shortForm.Modifier, "李四");
    EXPECT_EQ(shortForm.TemplateId, "");
    EXPECT_EQ(shortForm.ModifyVer, "");
    if (cut == after13) EXPECT_EQ(shortForm.SoftName, "");
    else EXPECT_EQ(shortForm.DataVer, "1.0");
  }
  // A summary cut inside the fixed fields is an error and leaves the record as it was.
  WriteElement(*c, kSummerInfoElement, bytes.substr(0, 20));
  TSummerInfo untouched;
  untouched.UserName = "kept";
  EXPECT_THROW(ReadSummaryInfo(*c, untouched), Exception);
  EXPECT_EQ(untouched.UserName, "kept");
  c->Close();
  EXPECT_EQ(MessageOf([&] { c->SetSummaryInfo(full); }), "不能在关闭的文档上操作");
  EXPECT_EQ(MessageOf([&] { WriteSummaryInfo(*c, full); }), "不能在关闭的文档上操作");
}

TEST_P(ContainerTest, ModesAndClosedContainers) {
  auto c = Make();
  ASSERT_TRUE(c->Open(FPath, kOpenReadWrite));
  // Mode 16 reads on both kinds, so a missing element raises.
  EXPECT_THROW(c->OpenStream("missing", kOpenStgRead), EStreamError);
  EXPECT_THROW(c->OpenStream("missing", kOpenRead), EStreamError);
  WriteElement(*c, "e", "data");
  auto readOnly = c->OpenStream("e", kOpenStgRead);
  EXPECT_EQ(MessageOf([&] { readOnly->WriteBuffer("x", 1); }), "Can't write in readonly mode.");
  readOnly.reset();
  {
    auto rw = c->OpenStream("e", kOpenStgReadWrite);
    rw->Seek(0, TSeekOrigin::soEnd);
    rw->WriteBuffer("!", 1);
  }
  EXPECT_EQ(ReadElement(*c, "e"), "data!");
  c->RenameElement("e", "f");
  EXPECT_FALSE(c->ElementExists("e"));
  EXPECT_TRUE(c->DeleteElement("f"));
  EXPECT_FALSE(c->DeleteElement("f"));
  c->Close();
  EXPECT_FALSE(c->GetActive());
  EXPECT_FALSE(c->DeleteElement("x"));
  std::string message = MessageOf([&] { c->OpenStream("x", kOpenRead); });
  EXPECT_EQ(message, "Can't Option on Close StorageFile " + FPath);
  EXPECT_EQ(MessageOf([&] { c->CopyToFile(FDir / "x"); }), "不能在关闭文件上操作");
}

TEST_P(ContainerTest, CopyToTheOtherKindAndToAFile) {
  auto c = Make();
  ASSERT_TRUE(c->Open(FPath, kOpenReadWrite));
  WriteElement(*c, MainDocElementName(1), "one");
  WriteElement(*c, "plain", RandomBytes(70000, 2));
  for (const Kind& kind : kKinds) {
    auto dest = kind.Make();
    std::string destPath = FDir / (std::string("dest-") + kind.Name);
    EXPECT_EQ(MessageOf([&] { c->CopyTo(dest.Get()); }), "不能在关闭文件上操作");
    ASSERT_TRUE(dest->Open(destPath, kOpenCreate));
    c->CopyTo(dest.Get());
    dest->Close();
    ASSERT_TRUE(dest->Open(destPath, kOpenRead));
    EXPECT_EQ(ReadElement(*dest, MainDocElementName(1)), "one");
    EXPECT_EQ(ReadElement(*dest, "plain"), RandomBytes(70000, 2));
  }
  std::string copy = FDir / "copy.dat";
  c->CopyToFile(copy);
  auto other = Make();
  ASSERT_TRUE(other->Open(copy, kOpenRead));
  EXPECT_EQ(ReadElement(*other, "plain"), RandomBytes(70000, 2));
}

TEST_P(ContainerTest, AFailedCommitLeavesTheOldFileReadable) {
  const std::string before = WriteOldFile();
  auto c = Make();
  ASSERT_TRUE(c->Open(FPath, kOpenReadWrite));
  WriteElement(*c, "big", RandomBytes(3 << 20, 3));
  {
    FileSizeLimit full(256 * 1024);
    EXPECT_THROW(c->Commit(), EStreamError);
    // The message names the file and the system's reason.
    const std::string message = MessageOf([&] { c->Commit(); });
    EXPECT_NE(message.find(FPath), std::string::npos) << message;
    EXPECT_NE(message.find("文件过大"), std::string::npos) << message;
  }
  EXPECT_EQ(ReadTextFile(FPath), before);
  auto reader = Make();
  ASSERT_TRUE(reader->Open(FPath, kOpenRead));
  EXPECT_EQ(ReadElement(*reader, "old"), "old content");
  EXPECT_FALSE(reader->ElementExists("big"));
  reader->Close();
  // The change is still pending and reaches the file once the disk has room.
  c->Commit();
  ASSERT_TRUE(reader->Open(FPath, kOpenRead));
  EXPECT_EQ(ReadElement(*reader, "big"), RandomBytes(3 << 20, 3));
}

// The room runs out anywhere in the saved file, up to its last byte, where the libraries write
// what they held back (a zip archive's directory, the compound file's tables): the commit fails
// naming the file, and the old file stays as it was.
TEST_P(ContainerTest, ACommitThatRunsOutOfRoomAnywhereKeepsTheOldFile) {
  const std::string before = WriteOldFile();
  const std::string whole = FDir / "whole~tmp~.zbx";
  {
    auto c = Make();
    ASSERT_TRUE(c->Open(FPath, kOpenRead));
    c->CopyToFile(whole);
  }
  size_t size = 0;
  {
    auto c = Make();
    ASSERT_TRUE(c->Open(whole, kOpenReadWrite));
    WriteElement(*c, "big", RandomBytes(1 << 20, 5));
    c->Close();
    size = ReadTextFile(whole).size();
  }
  for (size_t limit : {size / 4, size / 2, size * 3 / 4, size - 1}) {
    SCOPED_TRACE(limit);
    auto c = Make();
    ASSERT_TRUE(c->Open(FPath, kOpenReadWrite));
    WriteElement(*c, "big", RandomBytes(1 << 20, 5));
    std::string message;
    {
      FileSizeLimit full(limit);
      message = MessageOf([&] { c->Commit(); });
    }
    EXPECT_NE(message.find(FPath), std::string::npos) << message;
    EXPECT_TRUE(ReadTextFile(FPath) == before) << "the old file stays as it was";
    c.Reset();  // whatever its release does with the pending change, the next round starts afresh
    WriteTextFile(FPath, before);
  }
}

// A copy onto a full disk fails naming the file and the system's reason, and leaves nothing.
TEST_P(ContainerTest, ACopyOntoAFullDiskNamesTheFileAndTheReason) {
  auto c = Make();
  ASSERT_TRUE(c->Open(FPath, kOpenCreate));
  WriteElement(*c, "big", RandomBytes(1 << 20, 4));
  c->Commit();
  const std::string copy = FDir / "copy~tmp~.zbx";
  std::string message;
  {
    FileSizeLimit full(64 * 1024);
    message = MessageOf([&] { c->CopyToFile(copy); });
  }
  EXPECT_NE(message.find(copy), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with("文件过大")) << message;
  EXPECT_FALSE(std::filesystem::exists(copy));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContainerTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.Name); });

// -- Compound files ---------------------------------------------------------------------------

TEST(CompoundFile, IndependentReadersListWhatWeWrite) {
  TempFolder dir;
  std::string path = dir / "doc.stg";
  {
    TStorageFile c;
    ASSERT_TRUE(c.Open(path, kOpenCreate));
    WriteElement(c, MainDocElementName(26), "doc");
    WriteElement(c, "Big", RandomBytes(10000, 4));
    c.Close();
  }
  ASSERT_TRUE(TStorageFile::IsStorageFile(path));
  std::string out;
  ASSERT_EQ(RunCommand("gsf list " + ShellQuote(path), out), 0) << out;
  EXPECT_NE(out.find("\x05MainDoc0000001A"), std::string::npos) << out;
  EXPECT_NE(out.find("\x05VQ_IndexFile"), std::string::npos) << out;
  EXPECT_NE(out.find("Big"), std::string::npos) << out;
  ASSERT_EQ(RunPython(R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in sorted(ole.listdir()):
    name = entry[0]
    print(repr(name), len(ole.openstream(name).read()))
)", {path}, out), 0) << out;
  EXPECT_EQ(out, "'\\x05MainDoc0000001A' 3\n'\\x05VQ_IndexFile' 10\n'Big' 10000\n");
}

TEST(CompoundFile, OpeningCreatesAndReplacesAsThePlatformDoes) {
  TempFolder dir;
  std::string path = dir / "new.stg";
  {
    TStorageFile c;
    ASSERT_TRUE(c.Open(path, kOpenRead));  // even read-only, a missing file is created
    EXPECT_TRUE(c.ElementExists(kIndexFileElement));
  }
  ASSERT_TRUE(TStorageFile::IsStorageFile(path));
  {
    TStorageFile c;
    ASSERT_TRUE(c.Open(path, kOpenReadWrite));
    WriteElement(c, "x", "x");
    EXPECT_EQ(MessageOf([&] { c.OpenStream("x", 1); }), "错误的OpenMode");
    c.RenameElement("x", "x");  // nothing, no error
    EXPECT_THROW(c.RenameElement("nothing", "y"), EStreamError);
    EXPECT_EQ(MessageOf([&] { c.CreateStream(std::string(32, 'n')); }),
              "Can't OpenCreate Stream File " + std::string(32, 'n') + " On StorageFile " + path);
  }
  const std::string before = ReadTextFile(path);
  {
    TStorageFile c;
    ASSERT_TRUE(c.Open(path, kOpenRead));
    c.Index().NewDoc();
    EXPECT_THROW(c.CreateStream("y"), EStreamError);
  }
  EXPECT_EQ(ReadTextFile(path), before) << "read-only containers write nothing";
  {
    TStorageFile c;
    ASSERT_TRUE(c.Open(path, kOpenCreate));
    EXPECT_FALSE(c.ElementExists("x"));
  }
  std::string text = dir / "text.stg";
  WriteTextFile(text, "not a compound file at all");
  TStorageFile c;
  EXPECT_EQ(MessageOf([&] { c.Open(text, kOpenRead); }), "Can't Open StorageFile " + text);
}

// -- Zip containers ---------------------------------------------------------------------------

TEST(ZipContainer, WritesTheArchiveOnlyAtCommit) {
  TempFolder dir;
  std::string path = dir / "p.zip";
  TZipStorageFile c;
  ASSERT_TRUE(c.Open(path, kOpenReadWrite));
  {
    auto untouched = c.OpenStream("absent", kOpenReadWrite);  // empty, writable, adds nothing
    EXPECT_EQ(untouched->Size(), 0);
  }
  EXPECT_FALSE(c.ElementExists("absent"));
  { auto created = c.CreateStream("empty"); }  // freed without writing: stored empty
  EXPECT_TRUE(c.ElementExists("empty"));
  EXPECT_FALSE(std::filesystem::exists(path));
  c.Commit();
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string committed = ReadTextFile(path);
  c.Commit();  // nothing changed: nothing written
  EXPECT_EQ(ReadTextFile(path), committed);
  WriteElement(c, "later", "x");
  EXPECT_EQ(ReadTextFile(path), committed) << "element streams do not touch the file";
  c.Close();
  std::string out;
  ASSERT_EQ(RunPython("import sys, zipfile; print(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))",
                      {path}, out), 0);
  EXPECT_EQ(out, "['\\x05VQ_IndexFile', 'empty', 'later']\n");
}

TEST(ZipContainer, FindsBidFilesWhateverTheNameEncoding) {
  TempFolder dir;
  const std::string bid = "招标控制价.ZWQ";
  std::string flagged = dir / "flagged.zwqx";
  std::string plain = dir / "plain.zwqx";
  std::string out;
  ASSERT_EQ(RunPython(R"(
import sys, zipfile
name = '招标控制价.ZWQ'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(name, b'<Project flagged="1"/>')
gbk = name.encode('gbk')
holder = b'Y' * (len(gbk) - 4) + b'.ZWQ'
with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(holder.decode(), b'<Project flagged="0"/>')
data = open(sys.argv[2], 'rb').read().replace(holder, gbk)
open(sys.argv[2], 'wb').write(data)
)", {flagged, plain}, out), 0) << out;
  for (const auto& [path, content] : {std::pair{flagged, "<Project flagged=\"1\"/>"},
                                      std::pair{plain, "<Project flagged=\"0\"/>"}}) {
    TZipFile zip;
    ASSERT_TRUE(zip.Open(path, true));
    EXPECT_TRUE(zip.FileExists(bid)) << path;
    EXPECT_TRUE(zip.FileExists("招标控制价.zwq")) << path;
    TMemoryStream data;
    ASSERT_TRUE(zip.ReadToStream(bid, data));
    EXPECT_EQ(data.View(), content);
  }
}

TEST(ZipContainer, BrokenArchivesGiveClearErrors) {
  TempFolder dir;
  std::string path = dir / "a.zip";
  {
    TZipStorageFile c;
    ASSERT_TRUE(c.Open(path, kOpenCreate));
    WriteElement(c, "Project", std::string(4000, 'p'));
    c.Close();
  }
  const std::string whole = ReadTextFile(path);
  std::string cut = dir / "cut.zip";
  WriteTextFile(cut, whole.substr(0, whole.size() / 2));
  TZipStorageFile c;
  EXPECT_EQ(MessageOf([&] { c.Open(cut, kOpenRead); }), "不能打开压缩文件 " + cut + ": 不是压缩文件");
  EXPECT_FALSE(c.GetActive());
  WriteTextFile(cut, "PK but nothing else");
  EXPECT_FALSE(MessageOf([&] { c.Open(cut, kOpenReadWrite); }).empty());
  EXPECT_FALSE(c.GetActive());
  EXPECT_TRUE(TZipFile::IsStorageFile(cut));
  EXPECT_FALSE(TZipFile::IsStorageFile(dir / "none"));
}

// An element whose directory entry claims 3.75 GiB is refused by what the claim says, before
// a buffer is reserved for it: run with the address space limited to 256 MiB above what the
// test program holds, where a reservation of the entry cap (512 MiB) fails.
TEST(ZipContainer, AnElementClaimingMoreThanTheCapIsRefusedBeforeAnythingIsReserved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder dir;
  const std::string path = dir / "a.zip", content(4000, 'p');
  {
    TZipStorageFile c;
    ASSERT_TRUE(c.Open(path, kOpenCreate));
    WriteElement(c, "Project", content);
    c.Close();
  }
  std::string entry;
  {
    platform::ZipArchive zip(path, platform::ZipOpenMode::ReadOnly);
    for (size_t i = 0; i < zip.Count(); ++i)
      if (zip.Read(i) == content) entry = zip.Info(i).Name;
  }
  int patched = 0;
  WriteTextFile(path, ClaimEntrySize(ReadTextFile(path), entry, 0xF0000000u, &patched));
  ASSERT_EQ(patched, 2);
  auto openInLimitedSpace = [&] {
    if (!LimitAddressSpaceAbovePresent(uint64_t{256} << 20)) return 2;
    TZipStorageFile c;
    if (!c.Open(path, kOpenRead)) return 3;
    const std::string message = MessageOf([&] { c.OpenStream("Project", kOpenRead); });
    std::fputs(message.c_str(), stderr);
    return message.find("解压后超过 536870912 字节") != std::string::npos ? 0 : 1;
  };
  EXPECT_EXIT(std::_Exit(openInLimitedSpace()), ::testing::ExitedWithCode(0), "");
}

TEST(ZipContainer, DamagedIndexOpensEmpty) {
  TempFolder dir;
  std::string path = dir / "a.zip";
  {
    platform::ZipArchive zip(path, platform::ZipOpenMode::Create);
    zip.Add(kIndexFileElement, std::string("\x01\0\0\0\0\0\xFF\xFF\xFF\x7F", 10));
    zip.Add("\x05" "File00000001", "x");
    zip.Commit();
  }
  TZipStorageFile c;
  ASSERT_TRUE(c.Open(path, kOpenRead));
  EXPECT_TRUE(c.IndexList().empty());
  EXPECT_EQ(c.NewDoc(), 1u);
}

TEST(CompoundFile, SubStoragesSurviveCommitAndCopy) {
  TempFolder dir;
  std::string path = dir / "tree.stg";
  TStructuredStorage stg;
  ASSERT_TRUE(stg.CreateStorageFile(path, STGM_CREATE | STGM_READWRITE));
  TStructuredStorage::TStgNode *sub = nullptr, *stream = nullptr;
  ASSERT_TRUE(stg.CreateSubStorage("Sub", STGM_READWRITE, sub, stg.StorageFile()));
  EXPECT_FALSE(stg.CreateSubStorage("sub", STGM_READWRITE, sub, stg.StorageFile()));
  EXPECT_EQ(stg.hr, STG_E_FILEALREADYEXISTS);
  ASSERT_TRUE(stg.CreateSubStorage("Sub", STGM_CREATE | STGM_READWRITE, sub, stg.StorageFile()));
  ASSERT_TRUE(stg.CreateStream(sub, "Inner", stream, STGM_READWRITE));
  stg.WriteStream(stream, "inner bytes");
  stg.Commit();
  std::string copy = dir / "copy.stg";
  ASSERT_TRUE(stg.CopyTo(copy));
  EXPECT_FALSE(stg.CopyTo(dir / "missing-folder/x.stg"));

  for (const std::string& file : {path, copy}) {
    TStructuredStorage read;
    ASSERT_TRUE(read.OpenStorageFile(file, STGM_SHARE_DENY_WRITE)) << file;
    std::vector<TStructuredStorage::TStatElement> list;
    read.EnumElements(read.StorageFile(), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].IsStorage);
    ASSERT_TRUE(read.OpenSubStorage("SUB", STGM_READ, sub, read.StorageFile()));
    ASSERT_TRUE(read.OpenStream(sub, "inner", stream, kOpenStgRead));
    EXPECT_FALSE(read.OpenStream(sub, "inner", stream, kOpenStgReadWrite));
    EXPECT_EQ(read.hr, STG_E_ACCESSDENIED);
    ASSERT_TRUE(read.OpenStream(sub, "inner", stream, kOpenStgRead));
    std::string bytes;
    read.ReadStream(stream, [&](const char* d, size_t n) { bytes.append(d, n); });
    EXPECT_EQ(bytes, "inner bytes");
  }
}
