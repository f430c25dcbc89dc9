// The report template catalogue: the service IDesignReport ("DesignReport" in the service
// container, one shared instance) lists the report templates (".pRpt", ".uRpt") of a report
// folder tree with the folders, function reports and separators that each folder's list file
// "PrintReportsDef.xml" names, in the folders' order; it hands out templates and finds the
// report root folder of a document.
//
// So that a listing need not open every template, the catalogue keeps its entries keyed by the
// file's name, size and modification time, and keeps them across runs in "ReportCache.tmp" in
// the temporary folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PrintMan/reports/ReportItems.h"
#include "platform/objects/Interface.h"

class TDoc;
namespace printman {
class TUserDefReportBase;
}

// The catalogue's cache file in the temporary folder.
inline constexpr const char* kReportCacheFile = "ReportCache.tmp";
// The service key of the catalogue.
inline constexpr const char* kDesignReportKey = "DesignReport";

// A user's copy of a shipped file that cannot be read (a report folder's order file the user's
// changes saved), met while listing: the copy (File), the shipped file read in its place
// (Shipped) and why the copy cannot be read (Reason).
using TDamagedCopy = TUnreadableReportList;

class IDesignReport : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IDesignReport, IInterface, "{4BC8B8CE-8463-4053-8E19-C3906EE6735A}")

  // Lists the folder tree below `RptPath` for an owner type (1 system, 2 private): folders,
  // templates, function reports and separators, each folder's contents directly after it, in
  // the folders' order. The entries belong to the catalogue and the list is valid until the
  // next call; callers copy (AssignFrom) the entries they keep. A missing folder gives an
  // empty list and one error line in the log.
  virtual const std::vector<TPrintTreeTblRec*>& GetDsgReports(const std::string& RptPath, int32_t OwnerType) = 0;
  // A new template of the class registered under 1003 (the designer's editable template once
  // the report module is registered), loaded from `FileName` and carrying it (the caller owns
  // it). A missing or unreadable file gives the empty template; any other failure is shown in
  // a message box ("报表错误：") and gives none.
  // A shipped template the user changed is read from the user's copy (ReportFileInUse).
  virtual std::unique_ptr<printman::TUserDefReportBase> GetDsgReport(const std::string& FileName) = 0;
  // The same template read from `ReadFrom`, the file its caller found in use for it (the
  // user's copy or the template itself, as the caller's report folders give), carrying
  // `FileName`; the message box names `FileName`.
  virtual std::unique_ptr<printman::TUserDefReportBase> GetDsgReportFrom(const std::string& FileName,
                                                                         const std::string& ReadFrom) = 0;
  // The entry kept for the file in its present state (owned by the catalogue); none when the
  // file was not listed in that state.
  virtual TPrintTreeTblRec* GetDsgReportEx(const std::string& FileName) = 0;
  // The report root folder of an owner type for a document (none allowed), ending with "/".
  virtual std::string GetRootPath(int32_t OwnerType, TDoc* Doc) = 0;
  // The damaged user's copies the listings of this process met and that are still there, in
  // the order they were met. None by default.
  virtual std::vector<TDamagedCopy> DamagedCopies() { return {}; }
};

// Where the report folder of an owner type other than the system's lies: the print manager's
// command configuration folder (resolved after PrepareFiles with the system folder and an
// empty product identifier). Bound by the module that registers the print manager.
struct BReportCfgFolder {
  using Type = std::function<std::string(int32_t ownerType)>;
  static constexpr std::string_view Name = "ReportCfgFolder";
};

// A catalogue entry: an entry record with its cache key. Stream form: the entry's, then Ids;
// XML adds the element "Ids".
class TCacheRec : public TFieldRecord<TCacheRec, TPrintTreeTblRec> {
  LUMTREX_CLASS(TCacheRec, TPrintTreeTblRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Ids", &Self::FIds);
  }

  std::string FIds;

private:
  friend class TDesignReport;
  friend class TTableRecCompare;
  // The natural key of ReportName, kept with the name it was made of.
  mutable std::u16string FNameKey;
  mutable std::string FNameKeyOf;
  // Handed out by a listing in this run.
  bool FMet = false;
};

// The natural sort key of a text: blanks removed, "单" as "<一>", "双" and "两" as "<二>",
// every Chinese numeral and every run of digits (with ".") as a number of `width` digits.
// Numbers of more digits than `width` keep all of them behind a length mark, so a larger number
// always sorts after a smaller one.
std::u16string GetNaturalKey(std::u16string_view text, int width = 4);

// The order of catalogue entries: by the position in their folder's list file (unlisted first),
// then by the natural key of the name.
class TTableRecCompare {
public:
  // Reads the order rule "ReportOrder" of section "System" of the program's INI file; the
  // entries are compared under the empty rule, as the system has always listed them.
  TTableRecCompare();
  // Below 0, 0 or above 0.
  int Compare(const TPrintTreeTblRec* Left, const TPrintTreeTblRec* Right) const;
  // The text that Compare compares for an entry.
  static std::u16string KeyOf(const TPrintTreeTblRec& rec);

  std::string FKeys;

private:
  // The natural key of the entry's name; a catalogue entry keeps it while its name stays.
  static const std::u16string& NameKeyOf(const TPrintTreeTblRec& rec, std::u16string& scratch);
};

class TDesignReport : public TInterfacedObject, public IDesignReport {
  LUMTREX_CLASS(TDesignReport, TInterfacedObject, IDesignReport)
public:
  // The catalogue over "ReportCache.tmp" in the program's temporary folder.
  TDesignReport();
  // The catalogue over the given cache file. Reads it; an unreadable file counts as empty.
  explicit TDesignReport(std::string cacheFile);
  // Writes the cache file (a failure is swallowed) unless the process release wrote it.
  ~TDesignReport() override;
  // Writes the cache when the process lets its objects go (platform::ReleaseProcessObjects),
  // before static teardown: the shared catalogue lives until then, when the libraries the save
  // writes through may be gone. The default constructor asks for this.
  void SaveCacheAtProcessRelease();

  const std::vector<TPrintTreeTblRec*>& GetDsgReports(const std::string& RptPath, int32_t OwnerType) override;
  std::unique_ptr<printman::TUserDefReportBase> GetDsgReport(const std::string& FileName) override;
  std::unique_ptr<printman::TUserDefReportBase> GetDsgReportFrom(const std::string& FileName,
                                                                 const std::string& ReadFrom) override;
  TPrintTreeTblRec* GetDsgReportEx(const std::string& FileName) override;
  std::string GetRootPath(int32_t OwnerType, TDoc* Doc) override;
  // A folder's order file in use that cannot be read is a damaged user's copy when the user's
  // changes saved it: the folder is then listed in the shipped file's order, and the copy is
  // kept here until a listing reads it again or it is gone.
  std::vector<TDamagedCopy> DamagedCopies() override;

  // Walks one folder (ending with "/") at a level (the root is 1) into the result list.
  void ScanDir(const std::string& Path, int32_t OwnerType, int32_t Level);
  // Sorts the result list level by level; every sub-tree stays behind its folder.
  void SortRpts();
  // Writes the cache file now, unless it would stay the same: the entries of templates that
  // still exist unchanged and the listed entries met in this run.
  void SaveCache() const;

  // The cache key of a file name: MD5 (lower-case hex) of the name in upper case, its size and
  // its modification time; of the name alone when there is no such file.
  static std::string CacheKeyOf(const std::string& FileName);

  // The shipped folder lists the last listing (GetDsgReports) could not read (Shipped empty),
  // in the order met; a damaged user's copy is read past and kept in DamagedCopies instead.
  const std::vector<TUnreadableReportList>& UnreadableReportLists() const noexcept { return FUnreadableLists; }
  // How many templates this catalogue opened while listing.
  int32_t TemplateLoads() const noexcept { return FTemplateLoads; }
  const std::string& CacheFile() const noexcept { return FCacheFile; }
  int32_t MaxDeep() const noexcept { return FMaxDeep; }

private:
  void LoadCache();
  TCacheRec* AppendFolder(const std::string& path, const std::string& name, int32_t OwnerType, int32_t Level);
  TCacheRec* AppendTemplate(const std::string& fileName, const struct stat* st, int32_t OwnerType, int32_t Level);
  void Append(TCacheRec* rec, int32_t OwnerType, int32_t Level);

  std::shared_ptr<int> FReleaseToken;  // alive while this catalogue is: the release checks it
  bool FCacheWritten = false;           // the process release wrote the cache
  std::vector<TPrintTreeTblRec*> FRptList;
  std::unordered_map<std::string, std::unique_ptr<TCacheRec>> FPathList;
  std::unordered_map<std::string, std::unique_ptr<TCacheRec>> FCacheRpts;
  std::string FRootDir;
  int32_t FMaxDeep = 0;
  std::string FCacheFile;
  int32_t FTemplateLoads = 0;
  // An entry was added since the cache file was read.
  bool FCacheChanged = false;
  std::vector<TUnreadableReportList> FUnreadableLists;  // of the last listing
  std::vector<TDamagedCopy> FDamaged;                    // see DamagedCopies
};
