// The program's folders: the system folder with its data, template and JGB folders, the work
// folder, the temporary folder and the GJ and ANS folders below the work folder. Each can be
// moved by a setting in section "System" (registry first, then the INI file); without one it
// lies in a fixed place below the root (the program folder). Every folder ends with "/".
//
// Linux: when the root cannot be written (an installed program), the work folder defaults to
// $XDG_DATA_HOME/Velmoran/<program>/ and the temporary folder to
// $XDG_CACHE_HOME/Velmoran/<program>/; the system folder defaults to root + "Sys/" when that
// folder exists, else to the installation's system folder seen from the root (InstallPaths.h:
// the sources' share/ for a program of the build tree, <prefix>/share/lumtrex/ for an installed
// one), else to root + "Sys/".
#pragma once

#include <string>
#include <string_view>

class TSysIni;
class TRegSysIni;

class TSysDir {
public:
  // The root is the folder of `fn` (at start-up the program's own path); the settings come
  // from the given stores, by default the shared ones.
  explicit TSysDir(std::string_view fn);
  TSysDir(std::string_view fn, TRegSysIni& registry, TSysIni& ini);

  // Work folder. Writing replaces the text as given.
  const std::string& Work() const noexcept { return sWork; }
  void SetWork(std::string value) { sWork = std::move(value); }
  // System folder (configuration, templates, macro libraries).
  const std::string& System() const noexcept { return sSYS; }
  void SetSystem(std::string value) { sSYS = std::move(value); }
  // System data folder.
  const std::string& SysDBF() const noexcept { return sDBF; }
  void SetSysDBF(std::string value) { sDBF = std::move(value); }
  // Template folder.
  const std::string& MbDef() const noexcept { return sMB; }
  void SetMbDef(std::string value) { sMB = std::move(value); }
  // JGB folder.
  const std::string& Jgb() const noexcept { return sJGB; }
  // The temporary folder; every read creates it with its missing parents (a failure to create
  // it is not reported).
  const std::string& Tmp() const;
  const std::string& GetTmp() const { return Tmp(); }
  // GJ and ANS folders.
  const std::string& SysGj() const noexcept { return sGj; }
  const std::string& SysAns() const noexcept { return sAns; }
  // The root folder; setting it recomputes every folder from the settings.
  const std::string& RootPath() const noexcept { return FRootPath; }
  void SetRootPath(std::string_view root);

private:
  TRegSysIni& FRegistry;
  TSysIni& FIni;
  std::string FProgram;  // the program name of `fn`, for the per-user folders
  std::string sWork, sSYS, sDBF, sMB, sJGB, sTmp, sGj, sAns, FRootPath;
};

// The process's shared instance, created at first use from the running program's path (after
// the shared settings stores).
TSysDir& SysDir();

// The folder of the report templates shipped with the program: the registry value "RptDir" of
// section "System" (default "报表\"), below the system folder when relative; ends with "/".
// The report catalogue, the table style dialog and the document window all look here.
std::string ReportFolder();

// The shipped report folder and the folder of the user's copies of its templates, as one value
// that whoever starts an operation reads once (ReportFoldersOfProcess) and hands down.
struct TReportFolders {
  std::string Shipped;  // the shipped report folder (ReportFolder()); "" none: no template has a copy
  std::string User;     // where the user's copies lie: "报表/" in the work folder

  // The user's copy of a report template: for a template below Shipped, the same place below
  // User; any other template is its own copy. What a user changes in a shipped template (its
  // options, page setup, column widths) is saved there, so the installation is never written.
  std::string UserFile(const std::string& templateFile) const;
  // The file a report template is read from: its user's copy when one exists, else the template.
  std::string FileInUse(const std::string& templateFile) const;
};

// The report folders of the process's settings and folders now.
TReportFolders ReportFoldersOfProcess();

// ReportFoldersOfProcess().UserFile(templateFile).
std::string UserReportFile(const std::string& templateFile);
// The folder of the program's installation that `file` lies in ("" when none):
// InstallationFolderAt of the file's folder. What the user saves never goes there.
std::string InstallationFolderOf(const std::string& file);
// The folder of the installation that `folder` is or lies in ("" when none): the system folder
// with its data, template and report folders; for an installed program (of `programFolder`,
// by default the running program's) also every folder its installation put files in (its own,
// that of its libraries, the desktop's, as the installation listed them), the prefix and the
// folders on the way from the prefix down to them (those themselves, not what else lies
// below them). Ends with "/".
std::string InstallationFolderAt(const std::string& folder);
std::string InstallationFolderAt(const std::string& folder, const std::string& programFolder);
// ReportFoldersOfProcess().FileInUse(templateFile).
std::string ReportFileInUse(const std::string& templateFile);
// Puts a user's copy of a shipped report aside (one that cannot be read any more), renamed
// "<copy>.损坏" (numbered, "<copy>.损坏2" ..., when that name is taken), so that the shipped
// report is read again and the copy is kept for a look. Returns the new name; raises Exception
// "不能改名: <copy>（<the system's reason>）" when the copy cannot be renamed.
std::string PutUserCopyAside(const std::string& copy);
