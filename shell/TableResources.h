// Tables kept as resources: saved table files in the system template folder or in "表格/" of
// the personal work folder, listed for the table resource dialog, saved from and loaded into a
// table; old table files imported into the personal list; what the template resource dialog
// decides when confirmed; and the layout of the message box with up to three buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/TemplateManager.h"

class TBaseTable;
class TDoc;

inline constexpr const char* kMsgLoadTableError = "调入表格错: ";
inline constexpr const char* kUndoLoadTable = "调入表格数据";

// One saved table file of a list.
struct TTableResRow {
  std::string TableName;     // file name without extension
  std::string TableNameExt;  // file name with extension
  std::string ModifyTime;    // date of the file's creation time
};

// The folder of an owner: the system template folder for 1, else the personal "表格/".
std::string TableResFolder(int32_t owner);
// The saved tables of the owner with the extension, by name.
std::vector<TTableResRow> ListSavedTables(int32_t owner, const std::string& ext);
// The file a table is saved to: the owner's folder + name with its extension replaced.
std::string TableResFile(int32_t owner, const std::string& name, const std::string& ext);
// Loads the file into `table` as the resource loader does: a new table of its type takes the
// file (as a template; for owner 1 also as a plain table file), the table takes its content
// under an undo step and keeps its name, group and status. A failure shows
// "调入表格错: " + the file name and answers false.
bool LoadTableFromResFile(TBaseTable* table, TDoc* doc, int32_t owner, const std::string& name);

// The answers of the import question (the box's button numbers; 0: the box was closed).
enum TImportAnswer : int32_t { iaClosed = 0, iaYes = 1, iaAll = 2, iaNo = 3, iaCancel = 4 };
// The question asked for an old table whose name is listed already.
std::string ImportQuestionText(const std::string& base);
// Imports old table files into the personal list in order: a file whose name is listed is
// asked (until 全部 was answered); 是 and 全部 import it, 否 and closing skip it, 取消 stops the
// import. Each file is read by a new table of `typeId`; a file that cannot be read is reported
// as "调入表格错: " + its name and the others still import. Answers the number imported.
int32_t ImportOldTables(const std::vector<std::string>& files, const std::vector<TTableResRow>& listed, int32_t typeId,
                        const std::function<int32_t(const std::string& text)>& ask);

// -- Template resource dialog ------------------------------------------------------------------

// Whether a character may be typed into a template or table name.
bool IsNameCharAllowed(char32_t c);

enum class TConfirmResult { Ok, Cancel, Stay };
struct TTemplateConfirm {
  TConfirmResult Result = TConfirmResult::Ok;
  int32_t SelRow = -1;  // the row to overwrite, -1 none
  bool IsCover = false;
  std::string MbPath;  // folder part of the chosen row (with "/"), empty when none
};
// "确认" of the template resource dialog: `shownRow` is the row last shown in the name edit
// (-1 none); `ask` answers the overwrite question (mrYes/mrNo/mrCancel as 1/2/0).
TTemplateConfirm ConfirmTemplateName(const std::vector<TTemplateRow>& rows, int32_t shownRow, const std::string& name,
                                     const std::function<int32_t(const std::string& text)>& ask);
// The name the dialog answers: the row's NameExt when covering, else folder + trimmed name.
std::string TemplateResultName(const std::vector<TTemplateRow>& rows, const TTemplateConfirm& c, const std::string& name);

// -- Message box layout ------------------------------------------------------------------------

struct TMessageBoxLayout {
  int32_t FormWidth = 0, FormHeight = 0;
  int32_t PaintWidth = 0, PaintHeight = 0;
  int32_t ButtonWidth = 0;
  int32_t ButtonLeft[4] = {0, 0, 0, 0};  // BtnIndx1 .. BtnIndx4
  bool ButtonVisible[4] = {true, false, false, false};
  int32_t FocusButton = 1;
  bool DetailPanel = false;
  int32_t MemoHeight = 0;
};
// The layout for text lines of the given widths, the height h of "A", the button caption
// widths (one to three captions; a fourth, for the import question's «取消», puts the four
// buttons at equal steps from the left edge), the number of detail lines and the default button; the
// heights of the top and bottom panels are the form's own.
TMessageBoxLayout LayoutMessageBox(const std::vector<int32_t>& lineWidths, int32_t h,
                                   const std::vector<int32_t>& captionWidths, int32_t detailLines,
                                   int32_t defaultButton, int32_t topPanel, int32_t bottomPanel);
