// Names of the spreadsheet output of a batch run: sheet names (through the one sheet-name
// sanitiser of the spreadsheet writers), the project folders and workbook files of the
// one-file-per-report mode, and the contents sheet of a merged workbook. The naming lists
// belong to one run; Clear starts the next.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "PrintMan/batch/BatchIntf.h"

class TDoc;
class TPrintTableBase;

// The parent level of a unit project that is left out of display names.
inline constexpr const char* kSingleProjectWord = "单项工程";
// The last characters a long sheet name keeps unless the settings say otherwise.
inline constexpr int32_t kDefaultSheetNameRightLen = 3;
// The caption of the contents sheet.
inline constexpr const char* kContentsSheetName = "目录";
// The macro function that may name sheets.
inline constexpr const char* kSheetNameMacro = "GetExcelSheetName1";
// Raised when a name would leave the base folder.
inline constexpr const char* kPathOutsideBase = "输出路径超出所选文件夹: ";
// Raised, with the folder and the system's reason, when a folder of the output cannot be made.
inline constexpr const char* kCannotMakeFolder = "不能创建文件夹：";
// The longest name of a folder or file the output gives, in bytes: the 255 a file system takes,
// less room for a counter and an extension.
inline constexpr size_t kMaxFileNameBytes = 240;

// A document's title in the PDF outline by its parts: the parent's name where another document
// shares the document's own name («1#实训楼»), the own name, and a twin's number where even
// that repeats («（2）»).
struct TDocTitle {
  std::string Parent;
  std::string Name;
  std::string Number;
  // "1#实训楼－建筑与装饰工程（2）"; the name alone without a parent.
  std::string Text() const;
  bool operator==(const TDocTitle&) const = default;
};
using TDocTitles = std::map<const TDoc*, TDocTitle>;

class TBatchNaming {
public:
  // The last characters a long sheet name keeps (System\Print SheetNameRightLen of the request).
  int32_t SheetNameRightLen = kDefaultSheetNameRightLen;

  // Empties the sheet-name, folder-name and file-name lists, the titles and the folder cache.
  void Clear();

  // The titles the sheets of a merged workbook are named by (RowTitles of the run's rows). A
  // sheet's name tells its document from every other document of these titles.
  void SetTitles(TDocTitles titles);
  bool HasTitles() const noexcept { return !FTitles.empty(); }

  // The sheet name of a report row, remembered: the macro host's "GetExcelSheetName1" (document
  // name, report name, document number, withProject) when it has one, else ReportDisplayName;
  // an empty name becomes ReportName + "_" + document name (withProject) or ReportName +
  // document number; then sanitised and made unique.
  std::string GetSheetName(const TBatchRow& row, bool withProject, IBatchMacroHost* host);
  // The same for a report of a merged workbook, whose sheet name without a macro is, with
  // project, its label (`form`: SheetLabelOf; the report name when it has none) and the
  // document's title (SetTitles): "表-08【1#实训楼－建筑与装饰工程】", whole within a sheet
  // name's 31 characters. Where that is longer, the part the documents share goes first: the
  // parent's name is cut («1#实训楼…－建筑与装饰工程»), or left out, the label, the own name and a
  // twin's «（2）» kept whole; only an own name too long for the room is cut itself, keeping its
  // beginning and end («建筑与装饰工程（含室外…绿化景观）»). Of the ways to cut, the first is
  // taken that no other document's title reads as too and no other sheet has; the report name
  // and the document name go only where the label leaves no room (and are then shortened as
  // SanitizeSheetName does).
  std::string GetSheetName(const TBatchRow& row, bool withProject, IBatchMacroHost* host, const std::string& form);
  // Characters at or below the blank and : * ? \ / [ ] removed; a name over a sheet name's 31
  // characters keeps its first 30 - n, "~" and its last n (n = `rightLen`).
  static std::string SanitizeSheetName(std::string_view text, int32_t rightLen = kDefaultSheetNameRightLen);
  // `name` with the counter 1, 2, ... appended until no sheet of this run has it (case
  // ignored), within 31 characters.
  std::string MakeSheetNameUnique(std::string_view name) const;
  // With project: report name + parent name (unless it is "单项工程") + "【" + document name
  // + "】"; without: document number + report name.
  static std::string ReportDisplayName(const TBatchRow& row, bool withProject);
  // The nearest document before `doc` in its project with a lower level (the single project
  // of a unit project, the construction project of a single project); null without one.
  static const TDoc* ParentDoc(const TDoc* doc);
  // The name of ParentDoc; empty without one.
  static std::string ParentDocName(const TDoc* doc);
  // The titles of the documents' items of a PDF outline: each document's name, qualified by
  // its parent's ("1#实训楼－建筑与装饰工程") where another of `docs` has the same name, and
  // numbered in order ("（2）", "（3）") where even that repeats; every title differs.
  static TDocTitles OutlineTitles(const std::vector<const TDoc*>& docs);
  // The document's position in its project plus 1; 0 without a project.
  static int32_t DocNumber(const TDoc* doc);
  // The outline titles of `docs`, each qualified and numbered as OutlineTitles does over every
  // document of its project (the names the forms print), so that a document's title does not
  // depend on which others a run prints: the second of two twins printed alone is still «（2）».
  static TDocTitles ProjectTitles(const std::vector<const TDoc*>& docs);
  // The titles (ProjectTitles) of the documents of `rows` and of the documents above them: the
  // titles the PDF outline of the same rows gives them.
  static TDocTitles RowTitles(const std::vector<TBatchRow>& rows);
  // The label of a report's sheets: the short name its template's memo gives
  // (printman::kShortNameKey), else the form number the table prints below its form ("表-08",
  // "封-2", "表-12-1": the text of a bottom row's cell of its template that is one); empty for
  // neither.
  static std::string SheetLabelOf(const TPrintTableBase& table);

  // Blanks trimmed, \ / : * ? < > | replaced by their full-width forms, control characters
  // dropped; "" , "." and ".." give "_"; a name longer than kMaxFileNameBytes is cut to it
  // between characters and ends in «…».
  static std::string SanitizeFileName(std::string_view text);
  // The folder of a row's workbook below `base` (created): the base itself for project
  // summaries (PrintTblType 2), else base/parent/document/, made unique with "-1", "-2"...
  // for a further document of the same names; the row's document keeps the folder it got.
  // Raises kPathOutsideBase when the folder would lie outside `base`, kCannotMakeFolder with the
  // folder and the system's reason when it cannot be made.
  std::string ReportFolder(const std::string& base, const TBatchRow& row);
  // folder + the report name (without blanks, sanitised) + ".Xls", made unique in the run
  // with "_1", "_2"... Raises kPathOutsideBase when the file would leave the folder.
  std::string ReportFileName(const std::string& folder, const TBatchRow& row);

  const std::vector<std::string>& SheetNames() const noexcept { return FSheetNames; }
  const std::vector<std::string>& DirNames() const noexcept { return FDirNames; }
  const std::vector<std::string>& FileNames() const noexcept { return FFileNames; }

  // How much of a title part a sheet name shows.
  struct TShown {
    enum TKind { All, Cut, None } Kind = All;
    size_t Head = 0, Tail = 0;  // of Cut: the first and last characters kept around «…»
  };

private:
  // A title's parts as a sheet name keeps them, one UTF-8 character an element.
  struct TTitleChars {
    std::vector<std::string> Parent, Name;
    std::string Number;
  };
  // A way to show a title: its parent's name and own name as shown, and the text they make.
  struct TCut {
    TShown Parent, Name;
    std::string Text;
  };
  // The ways to show a document's title in a room, and whether each tells the document from
  // every other (-1 not yet known).
  struct TCuts {
    std::vector<TCut> Cuts;
    std::vector<int8_t> Distinct;
  };
  std::string LabelledName(const TBatchRow& row, const std::string& form);
  static std::vector<TCut> CutsOf(const TTitleChars& title, size_t room);
  const std::vector<const TTitleChars*>& RivalsOf(const TDoc* doc);
  // True when another document's title reads as `cut` shows `title`.
  bool OthersRead(const TDoc* doc, const TTitleChars& title, const TCut& cut);
  bool SheetNameTaken(std::string_view name) const;
  void AddSheetName(std::string name);

  std::vector<std::string> FSheetNames;
  std::unordered_set<std::string> FSheetKeys;  // the sheet names in upper case, as the workbook compares
  std::map<const TDoc*, TTitleChars> FTitles;
  std::map<const TDoc*, std::vector<const TTitleChars*>> FRivals;  // RivalsOf, made for the first sheet
  std::map<std::pair<const TDoc*, size_t>, TCuts> FCuts;           // by document and room
  std::vector<std::string> FDirNames;
  std::vector<std::string> FFileNames;
  const TDoc* FHistDoc = nullptr;
  std::string FHistDir;
};

// Writes the contents sheet into sheet 0 of `xls`: title "目  录", header "序号" / "报表名称",
// one row per index entry (a link to cell B1 of the entry's sheet when the workbook has it),
// borders and page setup. Nothing when sheet 0 cannot be selected; a failing call raises.
void WriteContentsSheet(IExcelFile& xls, const std::vector<printman::TIndexRec>& index);
