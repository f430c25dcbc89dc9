#include <filesystem>

#include "SupperMacroTestSupport.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::TempFolder;
using testing_support::WriteTextFile;

std::string ZipQuoted(const std::string& s) { return "\"" + s + "\""; }

// The entry names of an archive as python's zipfile reads them (names without the UTF-8 flag
// in code page 936), separated by "|".
std::string PythonNames(const std::string& zip) {
  std::string out;
  std::string cmd = "python3 -c \"import zipfile,sys; print('|'.join(zipfile.ZipFile(sys.argv[1], metadata_encoding='cp936').namelist()))\" '" + zip + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) ::pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ZipFuncs, TwoFilesWithoutPathsRoundTripAndReplaceTheArchive) {
  TempFolder dir;
  fs::create_directories(dir / "src/sub");
  WriteTextFile(dir / "src/a.txt", "alpha");
  WriteTextFile(dir / "src/sub/工程.txt", "beta");
  std::string zip = dir / "out.zip";
  WriteTextFile(zip, "an old archive that is replaced");
  TSupperRun r;
  ASSERT_TRUE(r.Run({"Z := ZIPFILE(" + ZipQuoted(zip) + ", " + ZipQuoted(dir / "src/a.txt" + "," + dir / "src/sub/工程.txt") + ", FALSE)",
                     "U := UNZIPFILE(" + ZipQuoted(zip) + ", " + ZipQuoted(dir / "dest") + ")"}))
      << r.LastError;
  EXPECT_EQ(r.Text("Z"), "True");
  EXPECT_EQ(r.Text("U"), "True");
  EXPECT_EQ(PythonNames(zip), "a.txt|工程.txt");
  EXPECT_EQ(ReadTextFile(dir / "dest/a.txt"), "alpha");
  EXPECT_EQ(ReadTextFile(dir / "dest/工程.txt"), "beta");
}

TEST(ZipFuncs, StoredPathsRelativeToTheRootArraysAndMasks) {
  TempFolder dir;
  fs::create_directories(dir / "root/sub");
  WriteTextFile(dir / "root/sub/x.dat", "x");
  WriteTextFile(dir / "root/sub/y.dat", "y");
  WriteTextFile(dir / "root/top.txt", "t");
  std::string zip = dir / "p.zip", zip2 = dir / "q.zip";
  TSupperRun r;
  ASSERT_TRUE(r.Run({"Z := ZIPFILE(" + ZipQuoted(zip) + ", \"sub\\*.dat,top.txt\", TRUE, " + ZipQuoted(dir / "root") + ")",
                     "DIM L[2]", "L[1] := " + ZipQuoted(dir / "root/top.txt"), "L[2] := " + ZipQuoted(dir / "root/sub/x.dat"),
                     "Y := ZIPFILEARY(" + ZipQuoted(zip2) + ", \"L\", FALSE)"}))
      << r.LastError;
  EXPECT_EQ(PythonNames(zip), "sub/x.dat|sub/y.dat|top.txt");
  EXPECT_EQ(PythonNames(zip2), "top.txt|x.dat");
  EXPECT_FALSE(r.Run({"Z := ZIPFILE(" + ZipQuoted(dir / "m.zip") + ", \"nonesuch.txt\", FALSE)"})) << "a missing file raises";
  EXPECT_FALSE(fs::exists(dir / "m.zip"));
}

// Entries that would leave the target folder, and links, are refused before anything is
// written.
TEST(ZipFuncs, ExtractionRefusesEscapingAndLinkEntries) {
  TempFolder dir;
  std::string script =
      "import zipfile,sys,stat\n"
      "def mk(path, name, link=False):\n"
      "  z = zipfile.ZipFile(path, 'w')\n"
      "  z.writestr('ok.txt', 'fine')\n"
      "  i = zipfile.ZipInfo(name)\n"
      "  if link:\n"
      "    i.create_system = 3\n"
      "    i.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
      "  z.writestr(i, '/etc/passwd' if link else 'evil')\n"
      "  z.close()\n"
      "mk(sys.argv[1] + '/up.zip', '../evil')\n"
      "mk(sys.argv[1] + '/abs.zip', sys.argv[1] + '/abs-evil')\n"
      "mk(sys.argv[1] + '/link.zip', 'link', True)\n";
  WriteTextFile(dir / "mk.py", script);
  ASSERT_EQ(std::system(("python3 '" + dir / "mk.py" + "' '" + dir.Path() + "'").c_str()), 0);
  TSupperRun r;
  const std::pair<const char*, const char*> cases[] = {
      {"up.zip", "拒绝解压到目标文件夹以外: ../evil"},
      {"abs.zip", "拒绝解压到目标文件夹以外: "},
      {"link.zip", "拒绝解压链接: link"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    std::string target = dir / (std::string("t-") + name);
    EXPECT_FALSE(r.Run({"U := UNZIPFILE(" + ZipQuoted(dir / name) + ", " + ZipQuoted(target) + ")"}));
    EXPECT_EQ(r.Macro.ErrorNum(), 11);
    EXPECT_NE(r.Macro.ErrorMessage().find(reason), std::string::npos) << "the macro sees why: " << r.Macro.ErrorMessage();
    EXPECT_FALSE(fs::exists(target + "/ok.txt")) << "nothing is written";
    EXPECT_FALSE(fs::is_symlink(target + "/link"));
  }
  EXPECT_FALSE(fs::exists(dir / "evil"));
  EXPECT_FALSE(fs::exists(dir / "abs-evil"));
}

}  // namespace
