// Helpers: attribute text, safe unpacking, entry probing, folder trees, document parents.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "biddata/tests/BidFixture.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "biddata/load/BidFuncs.h"
#include "platform/files/ZipArchive.h"

namespace {

namespace fs = std::filesystem;
using bid_fixture::TRawEntry;
using testing_support::TempFolder;

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(GetAttrText, ValueOrEmpty) {
  platform::XmlDocument d;
  d.LoadText(R"(<a x="1" 名称="某" e=""/>)");
  auto r = d.DocumentElement();
  EXPECT_EQ(GetAttrText(r, "x"), "1");
  EXPECT_EQ(GetAttrText(r, "名称"), "某");
  EXPECT_EQ(GetAttrText(r, "e"), "");
  EXPECT_EQ(GetAttrText(r, "X"), "") << "names are exact";
  EXPECT_EQ(GetAttrText(r, ""), "");
  EXPECT_EQ(GetAttrText(platform::XmlNode(), "x"), "");
}

TEST(UnZipToDir, UnpacksNamesInBothEncodingsAndSubfolders) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8);
    TempFolder dir;
    bid_fixture::TBidOptions o;
    o.Utf8Names = utf8;
    o.Extra.push_back({"sub/inner.txt", "inner"});
    bid_fixture::WriteFile(dir / "a.zwq", bid_fixture::BuildBidFile(o));
    std::string target = dir.Path() + "\\out\\deep\\";
    ASSERT_TRUE(UnZipToDir(dir / "a.zwq", target, "", kUnzipOverwriteAlways));
    EXPECT_EQ(ReadAll(dir / "out/deep/附件说明.txt").empty(), false);
    EXPECT_EQ(ReadAll(dir / "out/deep/sub/inner.txt"), "inner");
    EXPECT_TRUE(fs::exists(dir / "out/deep/Project"));
  }
}

TEST(UnZipToDir, OverwriteNeverKeepsExistingFiles) {
  TempFolder dir;
  bid_fixture::WriteFile(dir / "a.zip", bid_fixture::BuildZip({{"x.txt", "new"}, {"y.txt", "y"}}));
  fs::create_directories(dir / "out");
  bid_fixture::WriteFile(dir / "out/x.txt", "old");
  ASSERT_TRUE(UnZipToDir(dir / "a.zip", dir / "out", "", kUnzipOverwriteNever));
  EXPECT_EQ(ReadAll(dir / "out/x.txt"), "old");
  EXPECT_EQ(ReadAll(dir / "out/y.txt"), "y");
  ASSERT_TRUE(UnZipToDir(dir / "a.zip", dir / "out", "", kUnzipOverwriteAlways));
  EXPECT_EQ(ReadAll(dir / "out/x.txt"), "new");
}

TEST(UnZipToDir, EscapingEntriesRefuseTheArchiveAndWriteNothing) {
  struct TCase {
    const char* Label;
    TRawEntry Bad;
  } cases[] = {
      {"DotDot", {"../escaped.txt", "x"}},
      {"DeepDotDot", {"a/../../escaped.txt", "x"}},
      {"BackslashDotDot", {"..\\escaped.txt", "x"}},
      {"Absolute", {"/tmp/escaped-lumtrex.txt", "x"}},
      {"Link", {"link", "/etc/passwd", false, true}},
  };
  for (int mode : {kUnzipOverwriteAlways, kUnzipOverwriteNever}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Label) + " mode " + std::to_string(mode));
      TempFolder dir;
      bid_fixture::WriteFile(dir / "a.zip", bid_fixture::BuildZip({{"first.txt", "1"}, c.Bad}));
      std::string error;
      EXPECT_FALSE(UnZipToDir(dir / "a.zip", dir / "out/in", "", mode, &error));
      EXPECT_FALSE(error.empty());
      EXPECT_FALSE(fs::exists(dir / "out/escaped.txt"));
      EXPECT_FALSE(fs::exists(dir / "out/in/first.txt")) << "checked before anything is written";
      EXPECT_FALSE(fs::exists(dir / "out/in/link"));
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/escaped-lumtrex.txt"));
}

TEST(UnZipToDir, BrokenArchivesAndUnmakeableFoldersGiveFalse) {
  TempFolder dir;
  std::string good = bid_fixture::BuildBidFile();
  bid_fixture::WriteFile(dir / "trunc.zip", good.substr(0, good.size() / 2));
  std::string error;
  EXPECT_FALSE(UnZipToDir(dir / "trunc.zip", dir / "out", "", kUnzipOverwriteAlways, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(UnZipToDir(dir / "missing.zip", dir / "out", "", kUnzipOverwriteAlways));

  bid_fixture::WriteFile(dir / "file", "a file where a folder should be");
  // No box: the reason goes to the caller.
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  std::string why;
  EXPECT_FALSE(UnZipToDir(dir / "trunc.zip", dir / "file/sub", "", kUnzipOverwriteAlways, &why));
  EXPECT_EQ(why, "创建目录出错，请确认输入的目录中无特殊字符！");
  EXPECT_TRUE(boxes->Calls().empty());
}

TEST(ZipHasEntry, MatchesIgnoringCaseAndRaisesForBrokenArchives) {
  TempFolder dir;
  bid_fixture::WriteFile(dir / "a.zwq", bid_fixture::BuildZip({{"project", "x"}, {"@_DW1.XML", "y"}}));
  EXPECT_TRUE(ZipHasEntry(dir / "a.zwq", "Project"));
  EXPECT_TRUE(ZipHasEntry(dir / "a.zwq", "@_dw1.xml"));
  EXPECT_FALSE(ZipHasEntry(dir / "a.zwq", "@_DW2.xml"));
  EXPECT_FALSE(ZipHasEntry(dir / "a.zwq", ""));
  bid_fixture::WriteFile(dir / "bad.zwq", "garbage");
  EXPECT_THROW(ZipHasEntry(dir / "bad.zwq", "Project"), platform::EZipError);
}

TEST(DirTrees, ForceDirPathAndDeleteDirTreeNeverFollowLinks) {
  TempFolder dir;
  EXPECT_TRUE(ForceDirPath(dir.Path() + "\\a\\b\\c"));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(ForceDirPath(dir / "a/b/c"));

  // Outside the tree: a folder and a file that links inside point at.
  fs::create_directories(dir / "outside");
  bid_fixture::WriteFile(dir / "outside/keep.txt", "keep");
  bid_fixture::WriteFile(dir / "a/b/c/f.txt", "f");
  fs::create_directory_symlink(dir / "outside", dir / "a/b/linkdir");
  fs::create_symlink(dir / "outside/keep.txt", dir / "a/linkfile");

  EXPECT_TRUE(DeleteDirTree(dir.Path() + "/a/"));
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_EQ(ReadAll(dir / "outside/keep.txt"), "keep");

  EXPECT_FALSE(DeleteDirTree(dir / "nothing"));
  fs::create_directory_symlink(dir / "outside", dir / "toplink");
  EXPECT_FALSE(DeleteDirTree(dir / "toplink")) << "a link given as the folder is not followed";
  EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
  EXPECT_FALSE(DeleteDirTree(""));
}

TEST(DocTree, ParentAndRootByLevel) {
  TAllDoc set;
  auto add = [&](int32_t level) {
    auto d = std::make_unique<TDoc>();
    d->Level = level;
    return set.AddDoc(std::move(d));
  };
  TDoc* orphan = add(1);  // a single project with no total before it
  TDoc* total = add(0);
  TDoc* single = add(1);
  TDoc* unit = add(2);
  TDoc* unit2 = add(2);
  TDoc* direct = add(1);
  EXPECT_EQ(GetParentDoc(orphan), nullptr);
  EXPECT_EQ(GetParentDoc(total), total);
  EXPECT_EQ(GetParentDoc(single), total);
  EXPECT_EQ(GetParentDoc(unit), single);
  EXPECT_EQ(GetParentDoc(unit2), single);
  EXPECT_EQ(GetParentDoc(direct), total);
  EXPECT_EQ(GetRootDoc(orphan), nullptr);
  EXPECT_EQ(GetRootDoc(total), total);
  EXPECT_EQ(GetRootDoc(unit2), total);
  EXPECT_EQ(GetParentDoc(nullptr), nullptr);
  EXPECT_EQ(GetRootDoc(nullptr), nullptr);
  TDoc loose;
  EXPECT_EQ(GetParentDoc(&loose), &loose);
  EXPECT_EQ(GetRootDoc(&loose), nullptr);
  loose.Level = 2;
  EXPECT_EQ(GetParentDoc(&loose), nullptr);
}

}  // namespace

namespace {

// The fixture builder's archives as an independent reader sees them: valid CRCs, names in code
// page 936 without the flag or in UTF-8 with it.
TEST(BidFixture, PythonZipfileReadsBothNameEncodings) {
  TempFolder dir;
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8);
    bid_fixture::TBidOptions o;
    o.Utf8Names = utf8;
    bid_fixture::WriteFile(dir / "a.zwq", bid_fixture::BuildBidFile(o));
    std::string out;
    int rc = testing_support::RunCommand(
        "python3 -c \"import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "print('|'.join((i.filename if i.flag_bits & 0x800 else i.filename.encode('cp437').decode('gbk'))"
        " + ':' + str(i.flag_bits & 0x800) for i in z.infolist()))\" " +
            testing_support::ShellQuote(dir / "a.zwq"),
        out);
    ASSERT_EQ(rc, 0) << out;
    std::string flag = utf8 ? "2048" : "0";
    EXPECT_EQ(out, "Project:0|@_DX1.xml:0|@_DW1.xml:0|附件说明.txt:" + flag + "\n");
  }
}

}  // namespace
