#include "platform/files/ZipArchive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/text/CodePage.h"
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

// libzip refuses code page 936 bytes that read as UTF-8 by their bit patterns alone ("说" is
// CB B5) as names without the flag: such names are stored as UTF-8 with the flag, whether an
// entry, a folder or a new name is written, and read back the same here and in python.
TEST_F(ZipArchiveTest, NamesWhoseCodePageBytesReadAsUtf8AreWrittenWithTheFlag) {
  {
    ZipArchive zip(FPath, ZipOpenMode::Create);
    zip.Add("说.txt", "a");
    zip.AddDirectory("说");
    zip.Rename(zip.Add("报表.txt", "bc"), "说说.txt");
    zip.Add(kBidName, "bid");
    zip.Commit();
  }
  ZipArchive zip(FPath, ZipOpenMode::ReadOnly);
  ASSERT_EQ(zip.Count(), 4u);
  for (const char* name : {"说.txt", "说/", "说说.txt"}) {
    ASSERT_TRUE(zip.Find(name)) << name;
    EXPECT_TRUE(zip.Info(*zip.Find(name)).NameIsUtf8) << name;
  }
  EXPECT_EQ(zip.Read(*zip.Find("说说.txt")), "bc");
  EXPECT_FALSE(zip.Info(*zip.Find(kBidName)).NameIsUtf8);
  EXPECT_EQ(ListWithPython(FPath), "1|说.txt|1\n"
                                   "1|说/|0\n"
                                   "1|说说.txt|2\n"
                                   "0|" + kBidName + "|3\n");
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
  // Sixteen symbols at random: deflated to about half, still far above the limit below.
  std::string big(2 << 20, '\0');
  uint32_t seed = 7;
  for (char& c : big) c = "0123456789abcdef"[(seed = seed * 1103515245 + 12345) >> 28];
  ZipArchive zip(FPath, ZipOpenMode::ReadWrite);
  zip.Add("Big", big);
  {
    FileSizeLimit full(64 * 1024);
    std::string message = MessageOf([&] { zip.Commit(); });
    EXPECT_TRUE(message.starts_with("不能保存压缩文件 " + FPath + ": ")) << message;
  }
  EXPECT_EQ(ReadTextFile(FPath), before);
  EXPECT_EQ(ZipArchive(FPath, ZipOpenMode::ReadOnly).Read(0), "old content");
  EXPECT_TRUE(zip.Changed());
  EXPECT_EQ(zip.Read(*zip.Find("Big")), big) << "the pending entry reads back from its deflated form";
  zip.Commit();
  EXPECT_EQ(ListWithPython(FPath), "0|Old|11\n0|Big|2097152\n");
  EXPECT_LT(std::filesystem::file_size(FPath), big.size());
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

namespace {

// Rewrites the uncompressed size of every entry (or only the last one), in the local headers
// and the central directory, to `size`: an archive whose directory lies.
void ClaimSize(const std::string& path, uint32_t size, bool lastOnly = false) {
  std::string bytes = ReadTextFile(path);
  std::string field(reinterpret_cast<const char*>(&size), 4);
  for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
    size_t from = lastOnly ? bytes.rfind(sig) : bytes.find(sig);
    for (size_t at = from; at != std::string::npos; at = lastOnly ? std::string::npos : bytes.find(sig, at + 4))
      bytes.replace(at + (sig[2] == 3 ? 22 : 24), 4, field);
  }
  WriteTextFile(path, bytes);
}

// Text that deflates about 20:1 at most, as a large real "Project" does.
std::string PlainRows(size_t bytes) {
  std::string text;
  uint32_t x = 12345;
  while (text.size() < bytes) {
    x = x * 1103515245u + 12345u;
    text += "<Row Bm=\"" + std::to_string(x % 100000) + "\" Je=\"" + std::to_string((x >> 8) % 977) + "\"/>\n";
  }
  return text;
}

}  // namespace

TEST_F(ZipArchiveTest, HostileArchivesAreRefusedBeforeTheirBytesAreWritten) {
  const std::string zeros(3u << 20, '\0');  // deflates about 1000:1
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool ratioLimit;
    std::string message;  // empty: accepted
    bool sizeRefused;     // CheckedSize of the first entry refuses it with the message
  };
  auto claiming = [](int entries, uint32_t size) {
    return [entries, size](const std::string& path) {
      ZipArchive z(path, ZipOpenMode::Create);
      for (int i = 0; i < entries; ++i) z.Add(std::string(1, char('a' + i)) + ".xml", "<a/>");
      z.Commit();
      ClaimSize(path, size);
    };
  };
  const Case cases[] = {
      {"ten entries that claim over 4 GiB together", claiming(10, 480u << 20), false,
       "解压后超过 4294967296 字节", false},
      {"an entry that claims more than the entry cap", claiming(2, 0xF0000000u), false,
       "中的 a.xml 解压后超过 536870912 字节", true},
      {"1000:1 with the ratio check on",
       [&](const std::string& path) {
         ZipArchive z(path, ZipOpenMode::Create);
         z.Add("Project", zeros);
         z.Commit();
       },
       true, "中的 Project 压缩比超过 200:1, 拒绝解压", true},
      {"1000:1 whose directory claims 10 bytes",
       [&](const std::string& path) {
         ZipArchive z(path, ZipOpenMode::Create);
         z.Add("Project", zeros);
         z.Commit();
         ClaimSize(path, 10);
       },
       true, "中的 Project 出错: 压缩文件已损坏", false},
      {"plain text whose directory claims 10 bytes, without the ratio check",
       [&](const std::string& path) {
         ZipArchive z(path, ZipOpenMode::Create);
         z.Add("Project", PlainRows(4u << 20));
         z.Commit();
         ClaimSize(path, 10);
       },
       false, "中的 Project 出错: 压缩文件已损坏", false},
      {"1000:1 without the ratio check",
       [&](const std::string& path) {
         ZipArchive z(path, ZipOpenMode::Create);
         z.Add("Project", zeros);
         z.Commit();
       },
       false, "", false},
      {"a plain 4 MB entry with the ratio check on",
       [&](const std::string& path) {
         ZipArchive z(path, ZipOpenMode::Create);
         z.Add("Project", PlainRows(4u << 20));
         z.Commit();
       },
       true, "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = FDir / ("case" + std::to_string(n) + ".zip");
    std::string target = FDir / ("out" + std::to_string(n++));
    c.make(path);
    ZipArchive zip(path, ZipOpenMode::ReadOnly);
    if (c.ratioLimit) zip.SetRatioLimit(200);
    // What a reader may reserve for an entry passed the checks a read makes before inflating.
    uint64_t reservable = 0;
    const std::string sizeMessage = MessageOf([&] { reservable = zip.CheckedSize(0); });
    if (c.sizeRefused) {
      EXPECT_NE(sizeMessage.find(c.message), std::string::npos) << sizeMessage;
    } else {
      EXPECT_EQ(sizeMessage, "");
      EXPECT_EQ(reservable, zip.Info(0).Size);
    }
    auto started = std::chrono::steady_clock::now();
    std::string message = MessageOf([&] { zip.ExtractAll(target); });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (c.message.empty()) {
      EXPECT_EQ(message, "");
      EXPECT_TRUE(std::filesystem::exists(target + "/Project"));
      continue;
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_LT(seconds, 20.0);  // inflating the whole bomb would take minutes; a busy machine stays far below
    EXPECT_FALSE(std::filesystem::exists(target)) << "a refused extraction leaves nothing behind";
    if (c.ratioLimit) {
      EXPECT_NE(MessageOf([&] { zip.Read(0); }).find(c.message), std::string::npos);
    }
  }
}

TEST_F(ZipArchiveTest, AFailedExtractionRemovesWhatItWroteAndKeepsWhatWasThere) {
  {
    ZipArchive z(FPath, ZipOpenMode::Create);
    z.Add("new/first.txt", "first");
    z.Add("kept.txt", "from the archive");
    z.Add("last.bin", std::string(200000, 'x'));
    z.Commit();
  }
  ClaimSize(FPath, 10, true);
  std::string target = FDir / "out";
  std::filesystem::create_directories(target);
  WriteTextFile(target + "/mine.txt", "the user's");
  WriteTextFile(target + "/kept.txt", "old");
  ZipArchive zip(FPath, ZipOpenMode::ReadOnly);
  // The directory passes the caps; the last entry inflates to more than it claims.
  EXPECT_NE(MessageOf([&] { zip.ExtractAll(target, kDefaultZipEntryLimit, 100000); }), "");
  EXPECT_FALSE(std::filesystem::exists(target + "/new"));
  EXPECT_FALSE(std::filesystem::exists(target + "/last.bin"));
  EXPECT_EQ(ReadTextFile(target + "/mine.txt"), "the user's");
  EXPECT_TRUE(std::filesystem::exists(target + "/kept.txt"));
}
