// What the batch end-to-end test and the batch_export tool share: two catalogue templates
// authored through the template model over the built-in bill source ("封面" and
// "分部分项工程量清单", the second on merged pages of two sheets), and a whole view made of
// the documents of a loaded project that hold the bill "Q_JJB", each with the templates of a
// folder ticked; and the whole view of the report catalogue with every report ticked.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/batch/BatchRunner.h"
#include "PrintMan/batch/HeaderFooter.h"
#include "PrintMan/sources/PrintDataSourceQz.h"
#include "PrintMan/tree/PrintSelectModel.h"
#include "PrintMan/reports/UserDefReport.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "platform/Exception.h"
#include "platform/xml/XmlDom.h"

namespace batch_fixture {

inline constexpr const char* kBillTable = "Q_JJB";

struct TTemplateRow {
  int32_t PageType;
  const char* Source;
  int32_t Level;
  const char* A;
  const char* B;
};

// A template over the built-in source of `bill` with the given rows, saved as `file`.
inline void WriteTemplate(const std::string& file, TBaseTable* bill, const std::vector<TTemplateRow>& rows,
                          int32_t sheetsDown) {
  using namespace printman;
  TUserDefReportBase t(nullptr);
  t.SysSource = true;
  t.XgTable = kBillTable;
  const std::string sample = TPrintDataSource_QZ::CreatePrintSource(bill, t);
  platform::XmlDocument doc;
  doc.LoadText(sample);
  t.DataSource().LoadFromXml(TUserDefReportBase::GetRootNode(doc), "", 0);
  t.SetRowCount(static_cast<int>(rows.size()));
  t.SetColCount(2);
  for (int r = 1; r <= t.GetRowCount(); ++r) {
    const TTemplateRow& d = rows[r - 1];
    TCellRowRpt* row = t.RowRpt(r);
    row->PageType = d.PageType;
    row->DataSource = d.Source;
    row->Level = d.Level;
    row->SetHeight(56);
    t.SetCellValue(1, r, d.A);
    t.SetCellValue(2, r, d.B);
  }
  if (sheetsDown > 1) {
    t.Paper.MergePage = true;
    t.Paper.RowCnt = sheetsDown;
    t.Paper.ColCnt = 1;
  }
  t.FileName = file;
  if (!t.SaveReportToFile(file)) throw Exception("不能保存模板 " + file);
}

// Writes "封面.uRpt" and "分部分项工程量清单.uRpt" into `folder`.
inline void WriteTemplates(const std::string& folder, TBaseTable* bill) {
  using namespace printman;
  std::filesystem::create_directories(folder);
  WriteTemplate(folder + "/封面.uRpt", bill,
                {{tptHead, "", 0, "招标控制价", "封面"}, {tptBody, "XMList.TPntXmItem", 1, "", ""},
                 {tptBody, "QDList.TPntQdItem", 2, "[编码]", ""}},
                1);
  WriteTemplate(folder + "/分部分项工程量清单.uRpt", bill,
                {{tptHead, "", 0, "分部分项工程量清单", ""}, {tptBody, "XMList.TPntXmItem", 1, "", ""},
                 {tptBody, "QDList.TPntQdItem", 2, "[编码]", "[名称]"},
                 {tptBody, "DEList.TPntDeItem", 3, "[编码]", "[名称]"}},
                2);
}

// The whole view: for every document with the bill a heading row and one ticked row per
// template of the folder (in name order).
class TFolderSelection {
public:
  TFolderSelection(TAllDoc& project, const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".uRpt") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (int32_t i = 0; i < project.Count(); ++i) {
      TDoc* doc = project.DocByIndex(i);
      if (!doc->TableByName(kBillTable)) continue;
      TBatchRow heading;
      heading.RowKind = kRowKindTotal;
      heading.Level = 1;
      heading.ReportName = doc->Head.Name;
      heading.Doc = doc;
      FRows.push_back(heading);
      for (const std::string& file : files) {
        TBatchRow row;
        row.Rec = &FRows;  // identity only: a distinct address per row below
        row.RowKind = kRowKindData;
        row.Level = 2;
        row.Checked = true;
        row.ReportName = std::filesystem::path(file).stem().string();
        row.RefTable = kBillTable;
        row.FileNameEx = file;
        row.Doc = doc;
        FRows.push_back(row);
      }
    }
    for (size_t i = 0; i < FRows.size(); ++i) FRows[i].Rec = FRows.data() + i;
  }
  // The request of a run over the whole view, with what the process provides.
  TBatchRequest Request(const std::string& path, int32_t target, int32_t mode) const {
    TBatchRequest request = ProcessBatchRequest(path, target, mode);
    request.Texts = ReadHeaderFooters(Attribs);
    SetWholeView(request, FRows);
    return request;
  }
  std::vector<std::string> Attribs;

private:
  std::vector<TBatchRow> FRows;
};

// The batch dialog's selection over the report catalogue of the installation: every document
// ticked and, in the selection tree, every report; the whole view then holds each document's
// reports as the dialog builds it.
class TCatalogueSelection {
public:
  explicit TCatalogueSelection(TAllDoc& set) {
    FModel.SetDefs(set.DocByIndex(0), nullptr);
    FModel.DocList().ClickAllSelect(true);
    for (int32_t i = 0; i < FModel.Tree().RecCount(); ++i)
      if (TPrintTreeTblRec* rec = FModel.Tree().TreeRec(i); rec && rec->rtype == dtData) rec->CheckBox = true;
    FModel.RebuildWholeView();
  }
  // The request of a run over the whole view and the ticked reports of the tree, with what the
  // process provides.
  TBatchRequest Request(const std::string& path, int32_t target, int32_t mode) {
    TBatchRequest request = ProcessBatchRequest(path, target, mode);
    request.TickedReports = ReportRowsOf(FModel.TickedRows());
    request.UnreadableLists = FModel.Tree().UnreadableReportLists();
    std::vector<TBatchRow> rows;
    TPrintTreeTbl& view = FModel.WholeView();
    for (int32_t i = 0; i < view.RecCount(); ++i)
      if (const TPrintTreeTblRec* rec = view.TreeRec(i)) rows.push_back(BatchRowOf(*rec));
    SetWholeView(request, std::move(rows));
    return request;
  }
  // The reports listed for the catalogue: "group/report" of every report row.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    std::string group;
    for (int32_t i = 0; i < FModel.Tree().RecCount(); ++i) {
      const TPrintTreeTblRec* rec = FModel.Tree().TreeRec(i);
      if (!rec) continue;
      if (rec->IsGroup) group = rec->ReportName;
      else if (rec->rtype == dtData) out.push_back(group + "/" + rec->ReportName);
    }
    return out;
  }

private:
  printman::TPrintSelectModel FModel;
};

}  // namespace batch_fixture
