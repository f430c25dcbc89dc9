/*
 * Works out the program's folders from settings and defaults, then uses them to decide where
 * report templates are read, where a user's changes to them are saved and which folders belong to
 * the installation. SetRootPath fills in all paths of a TSysDir at once, and SysDir() shares one
 * instance across the process, so a folder changed through a setter shows in later calls. The
 * report and installation functions compare paths only after resolving links and dots.
 */
#include "base/core/settings/SysDir.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files/AppPaths.h"
#include "platform/Exception.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/settings/InstallPaths.h"
#include "platform/files/FileLookup.h"
#include "platform/process/ProcessReads.h"
#include "base/core/settings/SysIni.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "System";

bool FolderExists(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}

// The system folder when no setting names one: a "Sys" folder beside the program, else the
// installation's (the sources' share/ for a program of the build tree).
std::string DefaultSystemFolder(const std::string& root) {
  std::string own = root + "Sys/";
  if (FolderExists(own)) return own;
  std::string installed = install_paths::ShareFolder(root);
  if (FolderExists(installed)) return installed;
  return own;
}

}  // namespace

TSysDir::TSysDir(std::string_view fn) : TSysDir(fn, RegSysIni(), SysIni()) {}

TSysDir::TSysDir(std::string_view fn, TRegSysIni& registry, TSysIni& ini)
    : FRegistry(registry), FIni(ini), FProgram(platform::ModuleBaseName(fn)) {
  std::string local = platform::ToLocalPath(fn);
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the root is empty;
  // "/opt/x/bin/prog" gives "/opt/x/bin/".
  SetRootPath(local.substr(0, local.find_last_of('/') + 1));
}

const std::string& TSysDir::Tmp() const {
  platform::ForceDirectories(sTmp);
  return sTmp;
}

void TSysDir::SetRootPath(std::string_view root) {
  // An empty registry value counts as none, so the INI file is asked next and the caller's default
  // comes last.
  auto setting = [&](const char* name) {
    std::string value = FRegistry.ReadString(kSection, name, "");
    return value.empty() ? FIni.ReadString(kSection, name, "") : value;
  };
  auto either = [](std::string value, const std::string& def) {
    return value.empty() ? def : value;
  };

  FRootPath = platform::ToLocalPath(root);
  if (!FRootPath.empty() && FRootPath.back() != '/') FRootPath += '/';
  // The program's own folder is its work folder when it may write there, unless it is the
  // bin/ folder of an installation, which is never written (not even by root).
  bool rootWritable = !install_paths::IsInstalledProgram(FRootPath.empty() ? "." : FRootPath) &&
                      platform::IsFolderWritable(FRootPath.empty() ? "." : FRootPath);

  std::string userWork = platform::XdgDataHome() + "/Velmoran/" + FProgram + "/";
  sWork = rootWritable ? FRootPath : userWork;
  // The system folder must be settled first, as the data, template and JGB folders fall back to
  // it.
  sSYS = either(setting("SYSDIR"), DefaultSystemFolder(FRootPath));
  sDBF = either(setting("DBFDIR"), sSYS);
  sMB = either(setting("MBDIR"), sSYS);
  sJGB = either(setting("JGBDIR"), sSYS);
  sWork = either(setting("WORKDIR"), sWork);
  std::string work = ExpandDirName(sWork);
  // The cache folder is used only while the work folder is still the per-user default. A WORKDIR
  // setting of "/data/w/" takes the temporary folder along to "/data/w/Temp/".
  std::string defaultTmp = sWork == userWork && !rootWritable
                               ? platform::XdgCacheHome() + "/Velmoran/" + FProgram + "/"
                               : work + "Temp/";
  sTmp = either(setting("TMPDIR"), defaultTmp);
  // These two ask the registry store only, not the INI file, and their defaults follow the final
  // work folder.
  sGj = FRegistry.ReadString(kSection, "GJDIR", work + "GJ/");
  sAns = FRegistry.ReadString(kSection, "ANSDIR", work + "ANS/");
  for (std::string* folder : {&sWork, &sSYS, &sDBF, &sMB, &sJGB, &sTmp, &sGj, &sAns})
    *folder = ExpandDirName(*folder);
}

TSysDir& SysDir() {
  platform::NoteProcessRead("the program's folders");
  // The constructor calls RegSysIni() and SysIni(), so both stores are complete before this
  // instance and are destroyed after it.
  static TSysDir instance(platform::ProgramFilePath());
  return instance;
}

std::string ReportFolder() {
  std::string dir = platform::ToLocalPath(RegSysIni().ReadString("System", "RptDir", "报表\\"));
  // Reports shipped with the program lie in the system folder.
  if (dir.empty() || dir.front() != '/') dir = SysDir().System() + dir;
  return ExpandDirName(dir);
}

namespace {

// The path with ".", ".." and links resolved as far as it exists, for comparing folders.
fs::path ComparablePath(const std::string& path) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet, such as a copy still to be
  // saved. On an error the path is only tidied as text.
  fs::path p = fs::weakly_canonical(fs::absolute(platform::ResolvePathNoCase(path), ec), ec);
  return ec ? fs::path(path).lexically_normal() : p;
}

// ComparablePath of a folder, without a separator at its end, for comparing folders as equal.
fs::path ComparableFolder(const std::string& folder) {
  // As paths "/a/b/" and "/a/b" differ, since the closing slash adds an empty last element; the
  // root "/" keeps its slash.
  std::string p = ComparablePath(folder).string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

TReportFolders ReportFoldersOfProcess() {
  TReportFolders folders;
  folders.Shipped = ReportFolder();
  folders.User = (fs::path(ExpandDirName(SysDir().Work())) / "报表/").string();
  return folders;
}

std::string TReportFolders::UserFile(const std::string& templateFile) const {
  if (Shipped.empty()) return templateFile;
  const fs::path file = ComparablePath(platform::ToLocalPath(templateFile));
  const fs::path shipped = ComparablePath(Shipped);
  const fs::path relative = file.lexically_relative(shipped);
  // The relative path tells where the file lies: "x/a" is below the shipped folder and maps to
  // User + "x/a", "../a" is outside it, and "." is the folder itself.
  if (relative.empty() || relative == "." || *relative.begin() == ".." || relative.is_absolute()) return templateFile;
  return (fs::path(User) / relative).string();
}

std::string TReportFolders::FileInUse(const std::string& templateFile) const {
  const std::string copy = UserFile(templateFile);
  std::error_code ec;
  // Only a regular file counts as a copy, so a folder of the same name leaves the template in use.
  return copy != templateFile && fs::is_regular_file(copy, ec) ? copy : templateFile;
}

std::string UserReportFile(const std::string& templateFile) { return ReportFoldersOfProcess().UserFile(templateFile); }

std::string InstallationFolderOf(const std::string& file) {
  return InstallationFolderAt(ComparablePath(platform::ToLocalPath(file)).parent_path().string());
}

std::string InstallationFolderAt(const std::string& folder) { return InstallationFolderAt(folder, platform::ProgramFolder()); }

std::string InstallationFolderAt(const std::string& folder, const std::string& programFolder) {
  // Folders refused with all they hold, and folders refused themselves only.
  std::vector<std::string> trees = {SysDir().System(), SysDir().MbDef(), SysDir().SysDBF(), ReportFolder()};
  std::vector<fs::path> themselves;
  if (install_paths::IsInstalledProgram(programFolder)) {
    trees.push_back(programFolder);
    trees.push_back(fs::path(install_paths::TabulexLibrary(programFolder)).parent_path().string());
    const fs::path prefix = ComparableFolder(install_paths::Prefix(programFolder));
    themselves.push_back(prefix);
    for (const std::string& installed : install_paths::InstalledFolders(programFolder)) {
      trees.push_back(installed);
      fs::path between = prefix;
      // For prefix /opt/p and the installed folder /opt/p/share/app this adds /opt/p/share and
      // /opt/p/share/app. A user's folder /opt/p/share/mine matches neither and is not refused on
      // their account.
      for (const fs::path& part : ComparableFolder(installed).lexically_relative(prefix)) {
        if (part.empty() || part == ".") continue;
        themselves.push_back(between /= part);
      }
    }
  }
  const fs::path path = ComparableFolder(platform::ToLocalPath(folder));
  for (const std::string& tree : trees) {
    if (tree.empty()) continue;
    const fs::path relative = path.lexically_relative(ComparablePath(tree));
    // The tree itself gives ".", which passes as well. The first match in list order is returned,
    // so a folder inside the system folder is answered with the system folder.
    if (!relative.empty() && *relative.begin() != ".." && !relative.is_absolute()) return IncludeBackslash(tree);
  }
  for (const fs::path& self : themselves)
    if (path == self) return IncludeBackslash(self.string());
  return {};
}

std::string ReportFileInUse(const std::string& templateFile) { return ReportFoldersOfProcess().FileInUse(templateFile); }

std::string PutUserCopyAside(const std::string& copy) {
  const std::string local = platform::ToLocalPath(copy);
  std::error_code ec;
  for (int n = 1;; ++n) {
    const std::string aside = local + ".损坏" + (n > 1 ? std::to_string(n) : std::string());
    // exists() follows links and reports a dangling one as absent, so is_symlink() is needed to
    // see that the name is taken.
    if (fs::exists(aside, ec) || fs::is_symlink(aside, ec)) continue;
    // A name another process took meanwhile is never replaced (a file system that cannot
    // promise that gets the plain rename).
    int done = ::renameat2(AT_FDCWD, local.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
    if (done != 0 && errno == EINVAL) done = ::rename(local.c_str(), aside.c_str());
    if (done == 0) return aside;
    // The name was taken between the test and the rename, so the next number is tried.
    if (errno == EEXIST) continue;
    // Saved at once, because building the message may change errno.
    const int error = errno;
    throw Exception(WithSystemReason("不能改名: " + copy, error));
  }
}
