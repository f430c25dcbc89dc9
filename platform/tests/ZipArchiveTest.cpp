#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CodePage.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;

namespace {

const std::string kBidName = "招标控制价.ZWQ";

// Lists an archive with python's zipfile: "<utf8 flag>|<name>|<size>" per entry, names without
// the flag decoded as GBK.
const char* kListScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        u = bool(i.flag_bits & 0x800)
        n = i.filename if u else i.filename.encode('cp437').decode('gbk')
        sys.stdout.buffer.write(f"{int(u)}|{n}|{len(z.read(i.filename))}\n".encode('utf-8'))
)";

std::string ListWithPython(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunPython(kListScript, {path}, out), 0) << out;
  return out;
}

class ZipArchiveTest : public ::testing::Test {
protected:
  TempFolder FDir;
  std::string FPath = FDir / "a.zip";
};

}  // namespace

TEST_F(ZipArchiveTest, WrittenArchiveReadsBackHereAndInPython) {
  const std::string big(1 << 20, 'x');
  const std::string control = "\x05VQ_IndexFile";
  {
    ZipArchive zip(FPath, ZipOpenMode::ReadWrite);
    EXPECT_FALSE(std::filesystem::exists(FPath)) << "nothing is written before Commit";
    zip.Add("Project", "<Project/>");
    zip.Add(kBidName, "bid");
    zip.Add(control, big);
    zip.Add("\xF0\x9F\x98\x80.txt", "outside code page 936");
    zip.Commit();
  }
  ZipArchive zip(FPath, ZipOpenMode::ReadOnly);
  ASSERT_EQ(zip.Count(), 4u);
  EXPECT_EQ(zip.Read(*zip.Find("project")), "<Project/>");
  EXPECT_EQ(zip.Read(*zip.Find(kBidName)), "bid");
  EXPECT_EQ(zip.Read(*zip.Find("\x05vq_indexfile")), big);
  EXPECT_FALSE(zip.Info(*zip.Find(kBidName)).NameIsUtf8);
  EXPECT_FALSE(zip.Find("project", false));

  // Code page 936 without the flag where the name fits it, UTF-8 with the flag otherwise.
  EXPECT_EQ(ListWithPython(FPath), "0|Project|10\n"
                                   "0|" + kBidName + "|3\n"
                                   "0|" + control + "|1048576\n"
                                   "1|\xF0\x9F\x98\x80.txt|21\n");
}

TEST_F(ZipArchiveTest, ReadsNamesWithTheUtf8FlagAndWithout) {
  std::string out;
  ASSERT_EQ(RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('招标控制价.ZWQ', b'<Project/>')          # non-ASCII: python sets the flag
)", {FPath}, out), 0);
  ZipArchive flagged(FPath, ZipOpenMode::ReadOnly);
  ASSERT_TRUE(flagged.Find(kBidName));
  EXPECT_TRUE(flagged.Info(0).NameIsUtf8);
  EXPECT_EQ(flagged.Read(0), "<Project/>");

  // The same name as raw code page 936 bytes without the flag, as the Windows zipper wrote it.
  std::string raw = FDir / "raw.zip";
  ASSERT_EQ(RunPython(R"(
import sys, zipfile
name = '招标控制价.ZWQ'.encode('gbk')
holder = b'X' * (len(name) - 4) + b'.ZWQ'
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(holder.decode(), b'gbk')
data = open(sys.argv[1], 'rb').read().replace(holder, name)
open(sys.argv[1], 'wb').write(data)
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.infolist()[0].flag_bits & 0x800 == 0
)", {raw}, out), 0) << out;
  ZipArchive plain(raw, ZipOpenMode::ReadOnly);
  ASSERT_TRUE(plain.Find(kBidName));
  EXPECT_EQ(plain.Read(*plain.Find(kBidName)), "gbk");
}

TEST_F(ZipArchiveTest, PendingChangesReadBackAndCommitInOrder) {
  ZipArchive zip(FPath, ZipOpenMode::Create);
  zip.Add("A", "1");
  zip.Add("B", "2");
  zip.Add("a", "3");  // replaces A ignoring case, and takes this spelling
  EXPECT_EQ(zip.Count(), 2u);
  EXPECT_EQ(zip.Name(0), "a");
  EXPECT_EQ(zip.Read(0), "3");
  zip.Rename(1, "C");
  EXPECT_EQ(MessageOf([&] { zip.Rename(1, "A"); }), "压缩文件 " + FPath + " 中已有 A");
  zip.Commit();
  zip.Add("D", "4");
  zip.Delete(*zip.Find("a"));
  EXPECT_FALSE(zip.Find("A"));
  zip.Commit();
  EXPECT_EQ(ListWithPython(FPath), "0|C|1\n0|D|1\n");
}

TEST_F(ZipArchiveTest, CreateReplacesAnExistingFileAndAnEmptyArchiveStaysAFile) {
  {
    ZipArchive zip(FPath, ZipOpenMode::Create);
    zip.Add("X", "x");
    zip.Commit();
  }
  {
    ZipArchive zip(FPath, ZipOpenMode::Create);
    EXPECT_EQ(zip.Count(), 0u);
    zip.Commit();
  }
  ASSERT_TRUE(std::filesystem::exists(FPath));
  EXPECT_EQ(ZipArchive(FPath, ZipOpenMode::ReadOnly).Count(), 0u);
  EXPECT_EQ(ListWithPython(FPath), "");
}

TEST_F(ZipArchiveTest, BrokenAndTruncatedArchivesRaiseClearErrors) {
  WriteTextFile(FPath, "just text, no archive");
  EXPECT_EQ(MessageOf([&] { ZipArchive(FPath, ZipOpenMode::ReadOnly); }),
            "不能打开压缩文件 " + FPath + ": 不是压缩文件");
  EXPECT_EQ(MessageOf([&] { ZipArchive(FDir / "missing.zip", ZipOpenMode::ReadOnly); }),
            "不能打开压缩文件 " + (FDir / "missing.zip") + ": 文件不存在");

  {
    ZipArchive zip(FPath, ZipOpenMode::Create);
    zip.Add("Project", std::string(5000, 'p') + "tail");
    zip.Add("Other", "other");
    zip.Commit();
  }
  const std::string whole = ReadTextFile(FPath);
  std::string cut = FDir / "cut.zip";
  for (size_t n = 0; n < whole.size(); ++n) {
    WriteTextFile(cut, whole.substr(0, n));
    try {
      ZipArchive zip(cut, ZipOpenMode::ReadOnly);
      for (size_t i = 0; i < zip.Count(); ++i) zip.Read(i);
      // An empty file is an empty archive; no other prefix has a directory.
      EXPECT_EQ(n, 0u);
    } catch (const EZipError&) {
    }
  }

  // Damaged compressed data is found when the entry is read.
  std::string damaged = whole;
  size_t data = damaged.find("Project") + 7;
  for (size_t i = data; i < data + 8; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  WriteTextFile(cut, damaged);
  ZipArchive zip(cut, ZipOpenMode::ReadOnly);
  std::string message = MessageOf([&] { zip.Read(*zip.Find("Project")); });
  EXPECT_TRUE(message.starts_with("读压缩文件 " + cut + " 中的 Project 出错: ")) << message;
}

TEST_F(ZipArchiveTest, EveryReadStopsAtItsCap) {
  {
    ZipArchive zip(FPath, ZipOpenMode::Create);
    zip.Add("zeros", std::string(100000, '\0'));
    zip.Commit();
  }
  ZipArchive zip(FPath, ZipOpenMode::ReadOnly);
  EXPECT_EQ(MessageOf([&] { zip.Read(0, 1000); }),
            "压缩文件 " + FPath + " 中的 zeros 解压后超过 1000 字节");
  EXPECT_EQ(zip.Read(0, 100000).size(), 100000u);

  // A directory that claims 10 bytes for the 100000: the bytes are counted as they come.
  std::string bytes = ReadTextFile(FPath);
  for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
    size_t at = bytes.find(sig);
    size_t sizeField = at + (sig[2] == 3 ? 22 : 24);
    bytes.replace(sizeField, 4, std::string("\x0A\0\0\0", 4));
  }
  std::string lying = FDir / "lying.zip";
  WriteTextFile(lying, bytes);
  ZipArchive liar(lying, ZipOpenMode::ReadOnly);
  EXPECT_EQ(liar.Info(0).Size, 10u);
  size_t received = 0;
  EXPECT_THROW(liar.Read(0, [&](const char*, size_t n) { received += n; }, 1000), EZipError);
  EXPECT_LE(received, 1000u);
}

TEST_F(ZipArchiveTest, ExtractionStaysInsideTheTargetFolder) {
  const std::string base = "/t";
  for (const char* bad : {"../x", "a/../../x", "a\\..\\..\\x", "/etc/passwd", "\\evil", "C:\\x",
                          "c:x", "", "./", ".."}) {
    EXPECT_EQ(MessageOf([&] { ZipArchive::SafeExtractPath(base, bad); }),
              std::string("拒绝解压到目标文件夹以外: ") + bad)
        << bad;
  }
  EXPECT_EQ(ZipArchive::SafeExtractPath(base, "a\\b.txt"), "/t/a/b.txt");
  EXPECT_EQ(ZipArchive::SafeExtractPath(base + "/", "./a//b"), "/t/a/b");

  std::string out;
  ASSERT_EQ(RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('a.txt', b'a')
    link = zipfile.ZipInfo('link')
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, '/etc')
)", {FPath}, out), 0);
  std::string target = FDir / "out";
  ZipArchive zip(FPath, ZipOpenMode::ReadOnly);
  EXPECT_TRUE(zip.Info(1).IsLink);
  EXPECT_EQ(MessageOf([&] { zip.ExtractAll(target); }), "拒绝解压链接: link");
  EXPECT_FALSE(std::filesystem::exists(target + "/a.txt")) << "nothing is written before the checks";

  std::string good = FDir / "good.zip";
  {
    ZipArchive w(good, ZipOpenMode::Create);
    w.AddDirectory("sub");
    w.Add("sub\\" + kBidName, "bid");
    w.Add("top.txt", "top");
    w.Commit();
  }
  ZipArchive(good, ZipOpenMode::ReadOnly).ExtractAll(target);
  EXPECT_EQ(ReadTextFile(target + "/sub/" + kBidName), "bid");
  EXPECT_EQ(ReadTextFile(target + "/top.txt"), "top");

  // A folder inside the target that is a link to elsewhere is not followed.
  std::string elsewhere = FDir / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::string target2 = FDir / "out2";
  std::filesystem::create_directories(target2);
  std::filesystem::create_directory_symlink(elsewhere, target2 + "/sub");
  EXPECT_EQ(MessageOf([&] { ZipArchive(good, ZipOpenMode::ReadOnly).ExtractAll(target2); }),
            "拒绝解压到目标文件夹以外: sub/");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(ZipArchiveTest, AFailedCommitLeavesTheOldFileAndThePendingChanges) {
  {
    ZipArchive zip(FPath, ZipOpenMode::Create);
    zip.Add("Old", "old content");
    zip.Commit();
  }
  const std::string before = ReadTextFile(FPath);
  ZipArchive zip(FPath, ZipOpenMode::ReadWrite);
  zip.SetCompressionLevel(0);
  zip.Add("Big", std::string(2 << 20, 'b'));
  {
    FileSizeLimit full(64 * 1024);
    std::string message = MessageOf([&] { zip.Commit(); });
    EXPECT_TRUE(message.starts_with("不能保存压缩文件 " + FPath + ": ")) << message;
  }
  EXPECT_EQ(ReadTextFile(FPath), before);
  EXPECT_EQ(ZipArchive(FPath, ZipOpenMode::ReadOnly).Read(0), "old content");
  EXPECT_TRUE(zip.Changed());
  zip.Commit();
  EXPECT_EQ(ListWithPython(FPath), "0|Old|11\n0|Big|2097152\n");
}

TEST_F(ZipArchiveTest, ReadOnlyArchivesRefuseChanges) {
  {
    ZipArchive zip(FPath, ZipOpenMode::Create);
    zip.Add("A", "a");
    zip.Commit();
  }
  ZipArchive zip(FPath, ZipOpenMode::ReadOnly);
  EXPECT_EQ(MessageOf([&] { zip.Add("B", "b"); }), "压缩文件以只读方式打开: " + FPath);
  EXPECT_THROW(zip.Delete(0), EZipError);
  EXPECT_TRUE(ZipArchive::HasZipSignature(FPath));
  EXPECT_FALSE(ZipArchive::HasZipSignature(FDir / "missing"));
}
