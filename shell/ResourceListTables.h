// The list tables of the resource dialogs: TTemplateManagerTbl (type 21013), the templates of
// one extension that the template resource dialog offers, optionally as a folder tree, and
// TUTableNetMgrTbl (type 21015), the saved table files that the table resource dialog offers.
// Both are tree tables without check boxes whose rows nobody edits; a move of the current row
// tells the table's views (2050 and 2051), a double-click on a template tells them 2065.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/TableResources.h"
#include "shell/TemplateManager.h"
#include "tables/records/AdvStrTbl.h"

class TObjManager;

inline constexpr int32_t kTblTemplateManager = 21013;
inline constexpr int32_t kTblTableNetMgr = 21015;

// The messages the lists send to their views; WParam the new current row.
enum TResListMessage : int32_t {
  WM_TPLTMGRRECCHANGED = 2050,
  WM_UTBLMGRRECCHANGED = 2051,
  WM_MODULESELECTED = 2065,
};

// One template file or, in the folder tree, one folder. Stream form after the tree row's: Name,
// CreateName, LastModName, LastModDate, int32 OwerType, int32 TemplateType, Detail, NameExt.
// XML: the same elements, then "GCMCLst" and "DjJsbName" (not in streams).
class TTemplateManagerTblRec : public TFieldRecord<TTemplateManagerTblRec, TAdvStrRec> {
  LUMTREX_CLASS(TTemplateManagerTblRec, TAdvStrRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Name", &Self::FName);
    v.Elem("CreateName", &Self::FCreateName);
    v.Elem("LastModName", &Self::FLastModName);
    v.Elem("LastModDate", &Self::FLastModDate);
    v.Elem("OwerType", &Self::FOwerType);
    v.Elem("TemplateType", &Self::FTemplateType);
    v.Elem("Detail", &Self::FDetail);
    v.Elem("NameExt", &Self::FNameExt);
  }
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;

  // 0 the row number, 1 Name, 2 CreateName, 3 LastModName, 4 LastModDate, 5 OwerType,
  // 6 TemplateType, 7 DjJsbName; nothing is editable.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  bool EnableEdit(int32_t) override { return false; }

  std::string FName, FCreateName, FLastModName, FLastModDate;
  int32_t FOwerType = 0;
  int32_t FTemplateType = 0;
  std::string FDetail, FNameExt, FGcMcList, FDjJsbName;
};

class TTemplateManagerTbl : public TAdvStrtbl {
  LUMTREX_CLASS(TTemplateManagerTbl, TAdvStrtbl)
public:
  // Columns and settings; reads the display folders and whether the folder tree shows.
  explicit TTemplateManagerTbl(TDoc* doc = nullptr);
  ~TTemplateManagerTbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "模板管理"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // Fixed columns, default row height 20, the name column fills the grid.
  void SetViewTitle() override;
  void FormView() override;
  // The current row from column 1 white on 0x40FFA000, other even rows black on 0xFFFDFA.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // Moves, then sends 2050 to the views unless FNoSendWMessage is set.
  bool SetCurPos(int row, int col) override;
  void OnEnter() override;
  void OnExit() override;
  void GridEnter() override;
  void GridExit() override;
  // A double-click on a template row sends 2065 to the views.
  bool DoubleClick(int row, int col) override;
  // A click on a row tells the views as a move does (2050 with the clicked grid row), also on
  // the row that is current.
  void MouseClick(int row, int col, TShiftState Shift) override;
  // YOUFUNC1() 0, YOUFUNC2() "ans"; V1 1, V2 2.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  bool ExpGetValue(const std::string& name, Variant& value) override;
  // 1 answers the table.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  void ReCalcTable() override { ReSetLineNum(); }
  // Every item hidden; no drag out, drops change nothing.
  void MenuPopup(TTablePopupMenu* sender) override;
  bool AcceptDrag(TObject*, int32_t, int32_t) override { return false; }
  bool DragDrop(TObject*, int32_t, int32_t, uint32_t) override { return false; }

  // Fills the rows with the templates of the extension for the owner (1 system, else
  // personal); the filter flag, kind, level and node name have no effect while the filter is off.
  void FormDataListByMbType(const std::string& ext, int32_t templateKind, bool filter, int32_t level,
                            const std::string& nodeName, int32_t owner);
  // The first row named `name` ignoring case (template rows only when asked); none when absent.
  TTemplateManagerTblRec* FindRecByName(const std::string& name, bool dataOnly) const;
  // The "模板名称" column takes the grid width less the other columns.
  void SynFieldWidth();
  // The name column follows the grid's size.
  void OnGridResize() override { SynFieldWidth(); }

  TTemplateManagerTblRec* Row(int32_t i) const { return ObjectAs<TTemplateManagerTblRec>(RecByIndex(i)); }
  TTemplateLister& Lister() noexcept { return FLister; }

  bool DispDirTree = false;
  bool FNoSendWMessage = true;
  bool FOpenStatus = false;
  int32_t FIdCurFixedCell = 0;

private:
  TTemplateLister FLister;
};

// One saved table file. Stream form after the tree row's: TableName, Creater, CreateTime,
// Modifyer, ModifyTime, int32 OwnerType, TableNameExt; XML the same elements.
class TUTableNetMgrTblRec : public TFieldRecord<TUTableNetMgrTblRec, TAdvStrRec> {
  LUMTREX_CLASS(TUTableNetMgrTblRec, TAdvStrRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("TableName", &Self::FTableName);
    v.Elem("Creater", &Self::FCreater);
    v.Elem("CreateTime", &Self::FCreateTime);
    v.Elem("Modifyer", &Self::FModifyer);
    v.Elem("ModifyTime", &Self::FModifyTime);
    v.Elem("OwnerType", &Self::FOwnerType);
    v.Elem("TableNameExt", &Self::FTableNameExt);
  }
  // 0 the row number, 1 TableName, 2 Creater, 3 CreateTime, 4 Modifyer, 5 ModifyTime.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  // Columns 1 to 6 (6: OwnerType, 0 for a text that is no number).
  void SetValue(int32_t col, const std::string& text) override;

  std::string FTableName, FCreater, FCreateTime, FModifyer, FModifyTime;
  int32_t FOwnerType = 0;
  std::string FTableNameExt;
};

class TUTableNetMgrTbl : public TAdvStrtbl {
  LUMTREX_CLASS(TUTableNetMgrTbl, TAdvStrtbl)
public:
  explicit TUTableNetMgrTbl(TDoc* doc = nullptr);
  ~TUTableNetMgrTbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "网络表格管理"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // Moves, then (unless listing) sends 2051 to the views.
  bool SetCurPos(int row, int col) override;
  void ReCalcTable() override { ReSetLineNum(); }
  void MenuPopup(TTablePopupMenu* sender) override;

  // The saved tables of the owner with the extension, one row each; the grid gets rows + 2.
  void FormDataList(int32_t owner, const std::string& ext);
  // The row whose TableName equals the name ignoring case; none when absent.
  TUTableNetMgrTblRec* FindByName(const std::string& name) const;
  TUTableNetMgrTblRec* Row(int32_t i) const { return ObjectAs<TUTableNetMgrTblRec>(RecByIndex(i)); }

private:
  bool FListing = false;
};

// Registers both list tables under 21013 and 21015.
void RegisterResourceListTables(TObjManager& registry);
