// What the template manager table lists: the template files of one extension in the system
// template folder (with the display folders named in DispMbDir.ini) or in the personal template
// folder "模板/" with all its sub-folders, ordered by the DWMB.ini of each folder, and placed
// as rows of a folder tree (a folder row for each folder part, the template one level deeper).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kDefaultGcMcList =
    "建筑工程,装饰工程,安装工程,电气工程,给排水工程,采暖工程,通风工程,市政工程,园林工程";

// One row of the template list: a template file or, in the folder tree, a folder.
struct TTemplateRow {
  std::string Name;         // template name (file name without folder and extension) or folder name
  std::string NameExt;      // path of the file relative to the listed folder ("/" separated)
  std::string LastModDate;  // "yyyy-M-d" of the file's creation time as stored (UTC)
  std::string Detail;       // the template's description
  std::string GcMcList;     // project kinds from the DWMB.ini beside the file
  int32_t Level = 1;
  bool IsFolder = false;
};

// The display folders of the system template folder: the values of every section of
// DispMbDir.ini except "System" (any case), each followed by ","; without any section the
// setting SYSTEM\DispMbDir upper-cased.
std::string ReadDispMbDir(const std::string& systemFolder);

class TTemplateLister {
public:
  // Owner 1 lists the system template folder, any other the personal "模板/" folder.
  void SetMode(const std::string& ext, int32_t owner);
  // The relative paths of the template files (see the class comment).
  const std::vector<std::string>& FindMbFiles(const std::string& ext, int32_t owner);
  // The rows: each file under its folder rows when `dirTree` is on.
  std::vector<TTemplateRow> FormDataList(const std::string& ext, int32_t owner, bool dirTree);
  // The first row named `name` ignoring case (template rows only when asked); -1 when none.
  static int32_t FindRecByName(const std::vector<TTemplateRow>& rows, const std::string& name, bool dataOnly);
  // Places the folder rows of `folderPath` ("a/b" or "a\b") and answers the position of a file
  // row; `depth` becomes its level.
  static int32_t FindInsPosDeep(std::vector<TTemplateRow>& rows, const std::string& folderPath, int32_t& depth);

  std::string DispMbDir;  // comma-terminated display folders (owner 1)
  const std::string& MbExt() const noexcept { return FMbExt; }
  const std::string& MbParDir() const noexcept { return FMbParDir; }

private:
  // Appends the files of `folder` (relative to FMbParDir) to `out`, with sub-folders when asked.
  void Search(const std::string& folder, bool subFolders, std::vector<std::string>& out) const;
  // Orders `list` (files found below `folder`) by the folder's DWMB.ini.
  void OrderByDwmb(const std::string& folder, std::vector<std::string>& list) const;

  std::string FMbExt;
  std::string FMbParDir;
  std::vector<std::string> FFindFiles;
};

// The date text of a file's creation time: its birth time where the file system keeps one,
// else its modification time; empty when the file is missing.
std::string FileCreationDate(const std::string& path);
