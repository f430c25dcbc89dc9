#include "shell/TableResources.h"

#include <algorithm>
#include <filesystem>

#include "base/core/files/FileHelpers.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "platform/ScopeExit.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExt(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::unique_ptr<TBaseTable> NewTableOfType(int32_t typeId, TDoc* doc) {
  std::unique_ptr<TObject> made = GlobalObjManager().CreateObject(typeId, doc);
  if (!made || !ObjectAs<TBaseTable>(made.get())) return nullptr;
  return std::unique_ptr<TBaseTable>(static_cast<TBaseTable*>(made.release()));
}

}  // namespace

std::string TableResFolder(int32_t owner) {
  if (owner == 1) return IncludeBackslash(platform::ToLocalPath(SysDir().MbDef()));
  return IncludeBackslash(platform::ToLocalPath(SysDir().Work())) + "表格/";
}

std::vector<TTableResRow> ListSavedTables(int32_t owner, const std::string& ext) {
  const std::string folder = TableResFolder(owner);
  std::vector<std::string> names;
  // Names keep their real case: a lower-cased name could not be opened again on Linux.
  ListFilesByMask(folder + "*" + ext, names, true, false, false);
  std::vector<TTableResRow> rows;
  rows.reserve(names.size());
  for (const std::string& name : names) rows.push_back({WithoutExt(name), name, FileCreationDate(folder + name)});
  return rows;
}

std::string TableResFile(int32_t owner, const std::string& name, const std::string& ext) {
  return TableResFolder(owner) + WithoutExt(platform::ToLocalPath(name)) + ext;
}

bool LoadTableFromResFile(TBaseTable* table, TDoc* doc, int32_t owner, const std::string& name) {
  const std::string file = TableResFolder(owner) + platform::ToLocalPath(name);
  std::unique_ptr<TBaseTable> loaded;
  bool ok = false;
  {
    // Page initialisation on load is off while the file is read (and on again after a failure).
    TPacketSwitchGuard switches;
    PacketSwitches.SuppressPageInitial = true;
    loaded = NewTableOfType(table->TableType(), doc);
    if (loaded) {
      loaded->Initial();
      std::string description;
      try {
        ok = LoadTemplateInto(loaded.get(), file, description) != nullptr;
      } catch (const std::exception&) {
        ok = false;
      }
      if (!ok && owner == 1) ok = loaded->LoadFromAloneFile(file);
    }
  }
  // A file neither loader could read leaves the table as it is (an empty table must not
  // replace its content).
  if (ok) {
    const std::string tableName = table->TableName;
    const int group = table->Group();
    const uint32_t status = table->Status();
    try {
      table->AddUndo(kUndoLoadTable);
      table->AssignFrom(loaded.get());
    } catch (const std::exception&) {
      ok = false;
    }
    table->TableName = tableName;
    table->SetGroup(group);
    table->SetStatus(status);
    if (ok) {
      table->SetViewTitle();
      table->Initial();
      table->SetCalculated(false);
      table->ReCalc();
      table->FormView();
      return true;
    }
  }
  WarningBoxService()->ShowWarningMsg(kMsgLoadTableError + FileNameOf(file), 0);
  return false;
}

std::string ImportQuestionText(const std::string& base) {
  return "表格[" + base + "]已经存在\n\n选“是”,覆盖原表格\n\n选“全部”,覆盖所有原表格\n\n选“否”,不覆盖原表格\n\n选“取消”,放弃本次操作";
}

int32_t ImportOldTables(const std::vector<std::string>& files, const std::vector<TTableResRow>& listed, int32_t typeId,
                        const std::function<int32_t(const std::string& text)>& ask) {
  int32_t imported = 0;
  bool all = false;
  const std::string folder = TableResFolder(2);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const std::string& file : files) {
    const std::string fileName = FileNameOf(platform::ToLocalPath(file));
    const std::string base = WithoutExt(fileName);
    const bool exists = std::any_of(listed.begin(), listed.end(),
                                    [&](const TTableResRow& r) { return platform::SameTextAscii(r.TableName, base); });
    if (exists && !all) {
      const int32_t answer = ask(ImportQuestionText(base));
      if (answer == iaCancel) break;
      if (answer == iaAll) all = true;
      if (answer != iaYes && answer != iaAll) continue;
    }
    std::unique_ptr<TBaseTable> table = NewTableOfType(typeId, nullptr);
    bool read = false;
    if (table) {
      try {
        read = table->LoadFromAloneFile(platform::ToLocalPath(file));
      } catch (const std::exception&) {
        read = false;
      }
    }
    if (!read) {
      WarningBoxService()->ShowWarningMsg(kMsgLoadTableError + fileName, 0);
      continue;
    }
    if (SaveTemplateFile(table.get(), folder + fileName, "")) ++imported;
  }
  return imported;
}

bool IsNameCharAllowed(char32_t c) {
  switch (c) {
    case U'/': case U'\\': case U'*': case U'?': case U':': case U'"': case U'|': case U'<': case U'>':
      return false;
    default:
      return true;
  }
}

TTemplateConfirm ConfirmTemplateName(const std::vector<TTemplateRow>& rows, int32_t shownRow, const std::string& name,
                                     const std::function<int32_t(const std::string& text)>& ask) {
  TTemplateConfirm c;
  const std::string trimmed = Trimmed(name);
  c.SelRow = shownRow;
  if (shownRow < 0 || shownRow >= static_cast<int32_t>(rows.size())) {
    c.SelRow = -1;
    return c;
  }
  const TTemplateRow& shown = rows[static_cast<size_t>(shownRow)];
  const size_t slash = shown.NameExt.find_last_of("/\\");
  c.MbPath = slash == std::string::npos ? std::string() : shown.NameExt.substr(0, slash + 1);
  if (trimmed != shown.Name) c.SelRow = TTemplateLister::FindRecByName(rows, trimmed, true);
  if (c.SelRow < 0) return c;
  switch (ask("模板\"" + trimmed + "\"已经存在，覆盖吗？")) {
    case 1:
      c.IsCover = true;
      c.Result = TConfirmResult::Ok;
      break;
    case 2:
      c.Result = TConfirmResult::Cancel;
      break;
    default:
      c.Result = TConfirmResult::Stay;
      break;
  }
  return c;
}

std::string TemplateResultName(const std::vector<TTemplateRow>& rows, const TTemplateConfirm& c, const std::string& name) {
  if (c.IsCover && c.SelRow >= 0) return rows[static_cast<size_t>(c.SelRow)].NameExt;
  return c.MbPath + Trimmed(name);
}

TMessageBoxLayout LayoutMessageBox(const std::vector<int32_t>& lineWidths, int32_t h,
                                   const std::vector<int32_t>& captionWidths, int32_t detailLines,
                                   int32_t defaultButton, int32_t topPanel, int32_t bottomPanel) {
  TMessageBoxLayout l;
  int32_t w = 450;
  for (int32_t width : lineWidths) w = std::max(w, width);
  l.FormWidth = w + 20;
  l.PaintWidth = w + 5;
  l.PaintHeight = std::max<int32_t>(30, (h + 5) * static_cast<int32_t>(lineWidths.size()) + 5) + 5;
  l.FormHeight = topPanel + bottomPanel + 80;
  l.ButtonWidth = 75;
  for (size_t i = 0; i < captionWidths.size() && i < 4; ++i) l.ButtonWidth = std::max(l.ButtonWidth, captionWidths[i]);
  if (captionWidths.size() >= 4) {
    const int32_t s = (l.FormWidth - 40) / 4;
    for (int i = 0; i < 4; ++i) l.ButtonLeft[i] = 20 + (3 - i) * s;
  } else {
    const int32_t s = (l.FormWidth - 120) / 3;
    l.ButtonLeft[2] = 100;
    l.ButtonLeft[1] = 100 + s;
    l.ButtonLeft[0] = 100 + 2 * s;
  }
  for (size_t i = 1; i < 4; ++i) l.ButtonVisible[i] = captionWidths.size() > i;
  l.FocusButton = 1;
  if (defaultButton >= 2 && defaultButton <= 4 && l.ButtonVisible[defaultButton - 1]) l.FocusButton = defaultButton;
  l.DetailPanel = detailLines > 0;
  l.MemoHeight = std::min<int32_t>(350, std::max<int32_t>(30, (h + 5) * detailLines + 5));
  return l;
}
