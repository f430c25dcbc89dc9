#include "biddata/load/BlankProject.h"

#include <filesystem>
#include <initializer_list>
#include <memory>

#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "doc/model/SjDoc.h"
#include "biddata/model/BidClassIDs.h"
#include "biddata/load/BidFuncs.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/tables/ProjectInfoTables.h"
#include "biddata/tables/QdXmmxb.h"
#include "tables/groups/GroupBase.h"

namespace {

// A column or a run of columns (both ends included).
struct TCols {
  TCols(int col) : From(col), To(col) {}  // NOLINT: a single column reads as a number
  TCols(int from, int to) : From(from), To(to) {}
  int From, To;
};

// The column steps of one bid table, run in the order written. Nothing happens for a table
// that is not there (its class is not registered).
class TColumns {
public:
  explicit TColumns(TGenTblBase* table) : T(table) {}

  TColumns& Caption(const char* caption) {
    if (T) T->Head.Name = caption;
    return *this;
  }
  TColumns& Label(int col, const char* label) {
    if (T) T->SetFieldLabelEx(col, label);
    return *this;
  }
  TColumns& Width(int col, int width) {
    if (T) T->SetFieldWidthEx(col, width);
    return *this;
  }
  TColumns& Centre(int col) {
    if (T) T->SetFieldAlignEx(col, tdaMid);
    return *this;
  }
  TColumns& Hide(std::initializer_list<TCols> cols) {
    for (const TCols& c : cols)
      for (int col = c.From; T && col <= c.To; ++col) T->HideOrgField(col);
    return *this;
  }
  TColumns& Show(std::initializer_list<TCols> cols) {
    for (const TCols& c : cols)
      for (int col = c.From; T && col <= c.To; ++col) T->ShowOrgField(col);
    return *this;
  }
  TColumns& Move(int from, int to) {
    if (T) T->MoveLogicField(from, to);
    return *this;
  }
  TColumns& NoTotalRow() {
    if (T) T->ShowTotalRow = false;
    return *this;
  }
  // Written into the total row's name column: Xmmc of a bill row, Mc1 of a fee row.
  TColumns& TotalCaption(const char* caption) {
    if (T) T->TotalRec()->SetValue(ObjectAs<TQdXmmxb>(T) ? 2 : TGenFyb::kMc1Col, caption);
    return *this;
  }
  TColumns& NoFirstColExpand() {
    if (T) T->FirstColExpand = false;
    return *this;
  }

  TGenTblBase* T;
};

// Adds the pages of one document in the order they are listed.
class TDocPages {
public:
  explicit TDocPages(TDoc& doc) : FDoc(doc) {}

  // A page of the type, named and captioned, added to the document and, when a group is given,
  // to the group at level 1. None when the type has no registered class.
  TDataPageBase* Add(const char* name, int32_t type, const char* caption, TDataPageBase* group = nullptr) {
    std::unique_ptr<TDataPageBase> made = FDoc.CreateTable(type);
    if (!made) return nullptr;
    made->SetTableName(name);
    made->Head.Name = caption;
    TDataPageBase* page = FDoc.AddTable(std::move(made));
    if (auto* owner = ObjectAs<TGroupBase>(group))
      if (auto* table = ObjectAs<TBaseTable>(page)) owner->AddTable(table, 1);
    return page;
  }
  // The page as a bid table, or its sub-table of that index.
  static TColumns Table(TDataPageBase* page) { return TColumns(ObjectAs<TGenTblBase>(page)); }
  static TColumns Sub(TDataPageBase* page, int index) {
    return TColumns(page ? ObjectAs<TGenTblBase>(page->GetSubTable(index)) : nullptr);
  }

private:
  TDoc& FDoc;
};

// The bill-of-quantities frames' item tables share their first steps.
TColumns ItemTable(TDataPageBase* frame, const char* totalCaption) {
  return TDocPages::Sub(frame, 0)
      .Caption("清单表")
      .NoTotalRow()
      .TotalCaption(totalCaption)
      .Width(14, 80)
      .Width(15, 100)
      .Centre(3);
}

// The columns an item list hides: of the divisions' and items' list and of the unit-price
// measures.
void HideItemListColumns(TColumns& t) {
  t.Hide({5, 6, 12, 13, {17, 23}, 26, 28, 31, 33, {49, 61}, {67, 72}, {74, 76}, {78, 83}, 85, 87, 89, {91, 94}});
}

// A claim or site-visa list.
void ClaimList(TDataPageBase* page, const char* totalCaption) {
  TDocPages::Table(page)
      .NoTotalRow()
      .TotalCaption(totalCaption)
      .Label(2, "编号")
      .Label(3, "项目名称")
      .Label(5, "单位")
      .Hide({4})
      .Label(7, "单价")
      .Label(8, "合价")
      .Hide({9, 2})
      .Label(10, "依据");
}

// A cost summary of the whole or of a single project.
void CostSummary(TDataPageBase* page, const char* totalCaption) {
  TDocPages::Table(page)
      .NoTotalRow()
      .TotalCaption(totalCaption)
      .Label(3, "费用名称")
      .Width(8, 100)
      .Hide({2, {4, 7}, {9, 30}});
}

// A new document of the set's class, added to the set with its name, kind and level.
TDoc* NewStandardDoc(TAllDoc& set, const char* name, const char* kind, TDoc* parent) {
  std::unique_ptr<TDoc> made(set.CreateNewDoc("", false));
  if (!made) return nullptr;
  TDoc* doc = set.AddDoc(std::move(made));
  doc->Head.Name = name;
  doc->SetAttrib("MBLB", kind);
  if (parent) doc->Level = parent->Level + 1;
  return doc;
}

}  // namespace

TDoc* CreateTotalProjectDoc(TAllDoc& SjDoc) {
  TDoc* doc = NewStandardDoc(SjDoc, kTotalProjectDocName, kTotalProjectKind, nullptr);
  if (!doc) return nullptr;
  TDocPages pages(*doc);

  TDataPageBase* info = pages.Add("Q_XMXX", kTblDeepGcxxFrame, "项目信息");
  TDocPages::Sub(info, 0).Caption("项目信息");
  if (auto* table = ObjectAs<TDeepGcxx>(info ? info->GetSubTable(0) : nullptr)) table->ShowXhCol = true;

  CostSummary(pages.Add("Q_GCHZB", kTblGenFyb, "工程造价汇总"), "工程造价汇总");

  TDocPages::Table(pages.Add("Q_PSCLHZB", kTblRcjhzb, "需评审的材料及设备汇总"))
      .Label(1, "关联材料代码")
      .Label(7, "材料单价")
      .Centre(4)
      .Hide({5, 6, {8, 24}, {31, 35}})
      .Move(30, 1);

  TDocPages::Sub(pages.Add("Q_ZHDJJSB", kTblZhdjjsbFrame, "定额综合单价计算程序"), 1)
      .Label(4, "计算公式\r\n（计算过程变量表达）")
      .Label(5, "计算公式说明\r\n（计算过程中文说明）");
  return doc;
}

TDoc* CreateSingleProjectDoc(TAllDoc& SjDoc, TDoc* Parent) {
  TDoc* doc = NewStandardDoc(SjDoc, kSingleProjectDocName, kSingleProjectKind, Parent);
  if (!doc) return nullptr;
  TDocPages pages(*doc);

  TDataPageBase* info = pages.Add("Q_XMXX", kTblDeepGcxxFrame, "单项工程信息");
  if (info) {
    TDocMessage hideNote;
    hideNote.msg = BTM_SHOWNOTES;
    hideNote.p1 = 0;
    info->DispatchMsg(nullptr, hideNote);
  }
  TDocPages::Sub(info, 0).Caption("单项工程信息").NoFirstColExpand();

  TDataPageBase* group = pages.Add("Q_XXGROUP", kTblZivGroup, "工程概况及特征");
  TDocPages::Table(pages.Add("Q_FXGCTZ", kTblGcTzb, "单位工程特征", group)).NoFirstColExpand();
  TDocPages::Table(pages.Add("Q_GCGK", kTblGcTzb, "工程概况", group)).NoFirstColExpand();

  CostSummary(pages.Add("Q_GCHZB", kTblGenFyb, "单项工程造价汇总"), "单项工程造价汇总");
  return doc;
}

TDoc* CreateUnitProjectDoc(TAllDoc& SjDoc, TDoc* Parent) {
  TDoc* doc = NewStandardDoc(SjDoc, kUnitProjectDocName, kUnitProjectKind, Parent);
  if (!doc) return nullptr;
  TDocPages pages(*doc);

  TDocPages::Table(pages.Add("Q_XMXX", kTblGcTzb, "工程信息")).NoFirstColExpand().Hide({1});

  TDocPages::Table(pages.Add("Q_FYB", kTblGenFyb, "单位工程造价汇总"))
      .Hide({6})
      .Label(3, "项目名称")
      .Label(4, "计算公式\r\n（计算过程变量表达）")
      .Label(5, "计算公式说明\r\n（计算过程中文说明）")
      .Label(7, "费率")
      .Width(8, 100);

  TColumns jjb = ItemTable(pages.Add("Q_JJB", kTblGcsjFrame, "分部分项清单"), "分部分项清单合计");
  HideItemListColumns(jjb);
  jjb.Show({97}).Move(97, 16);

  TDataPageBase* measures = pages.Add("Q_CSGROUP", kTblZivGroup, "措施项目清单");
  ItemTable(pages.Add("Q_CSB1", kTblGcsjFrame, "总价措施清单表", measures), "总价措施清单合计")
      .Label(67, "调整费率")
      .Label(69, "调整后金额")
      .Show({11})
      .Show({7})
      .Hide({8, 9, 12, 13, {17, 23}, 26, 28, 31, 33, {49, 61}, {70, 72}, {74, 76}, {78, 83}, 85, 87, 89, {91, 94}})
      .Show({96})
      .Move(97, 16);
  TColumns csb2 = ItemTable(pages.Add("Q_CSB2", kTblGcsjFrame, "单价措施清单表", measures), "单价措施清单合计");
  HideItemListColumns(csb2);
  csb2.Move(97, 16);

  TDataPageBase* reviewed = pages.Add("Q_PSQDZYCLHLB", kTblPsqdclFrame, "需评审材料及设备的清单消耗量");
  TColumns items = TDocPages::Sub(reviewed, 0).NoTotalRow();
  if (auto* table = ObjectAs<TQdXmmxb>(items.T)) table->ClFromClb = false, table->HideCldm = false;
  items.Label(14, "单价").Width(14, 80).Centre(3).Hide({{4, 6}, 8, 9, {12, 95}, 97});
  TDocPages::Sub(reviewed, 1)
      .Move(1, 30)
      .Move(30, 2)
      .Label(7, "单价")
      .Label(1, "关联材料代码")
      .Label(5, "耗量")
      .Hide({6, {8, 29}, {31, 35}});

  TDataPageBase* others = pages.Add("Q_QTXM", kTblZivGroup, "其他项目清单");
  TDocPages::Table(pages.Add("Q_ZLXM", kTblGenFyb, "暂列金额", others))
      .NoTotalRow()
      .TotalCaption("暂列金额合计")
      .Label(3, "项目名称")
      .Label(5, "计量单位")
      .Hide({2, 4, 6, 7, 9});
  TDocPages::Table(pages.Add("Q_ZGCLB", kTblRcjhzb, "材料及设备暂估价", others))
      .Label(1, "关联材料代码")
      .Label(5, "暂估数量")
      .Label(7, "暂估单价")
      .Label(10, "暂估合价")
      .Hide({6, 8, 9, {11, 24}})
      .Move(1, 30)
      .Move(30, 2);
  TDocPages::Table(pages.Add("Q_ZYZGB", kTblGenFyb, "专业工程暂估价", others))
      .NoTotalRow()
      .TotalCaption("专业工程暂估合计")
      .Label(2, "招标编码")
      .Label(3, "工程名称")
      .Label(4, "工程内容")
      .Label(7, "结算金额")
      .Label(8, "暂估金额")
      .Hide({5, 6, 9, 7});
  TDocPages::Table(pages.Add("Q_LXXM", kTblGenFyb, "计日工", others))
      .NoTotalRow()
      .TotalCaption("计日工合计")
      .Label(2, "招标编码")
      .Label(6, "暂定数量")
      .Label(3, "名称")
      .Label(5, "单位")
      .Label(7, "综合单价")
      .Label(23, "费率")
      .Move(23, 8)
      .Show({23})
      .Label(8, "综合合价")
      .Label(21, "实际数量")
      .Label(22, "实际合价")
      .Hide({9, 4});
  TDocPages::Table(pages.Add("Q_ZCBFWF", kTblGenFyb, "总承包服务费", others))
      .NoTotalRow()
      .TotalCaption("总承包服务费合计")
      .Label(2, "招标编码")
      .Label(3, "工程名称")
      .Label(4, "计算基础")
      .Label(5, "服务内容")
      .Label(7, "费率")
      .Label(8, "金额")
      .Label(6, "项目价值")
      .Hide({9});
  ClaimList(pages.Add("Q_SPB", kTblGenFyb, "索赔计价表", others), "索赔合计");
  ClaimList(pages.Add("Q_QZB", kTblGenFyb, "现场签证计价表", others), "现场签证合计");
  TDocPages::Table(pages.Add("Q_QTF", kTblGenFyb, "其他", others))
      .NoTotalRow()
      .TotalCaption("其他费用合计")
      .Label(2, "排序号")
      .Label(3, "项目名称")
      .Label(4, "计算公式")
      .Label(7, "费率")
      .Hide({6})
      .Show({9});

  TDocPages::Table(pages.Add("Q_GFB", kTblGenFyb, "规费和税金清单"))
      .NoTotalRow()
      .TotalCaption("规费税金合计")
      .Hide({6})
      .Label(3, "名称")
      .Label(4, "计算公式\r\n（计算过程变量表达）")
      .Label(5, "计算公式说明\r\n（计算过程中文说明）")
      .Label(7, "费率");

  TDocPages::Sub(pages.Add("Q_CLB", kTblClInfoFrame, "工料机汇总"), 0)
      .Caption("工料机汇总")
      .Hide({10})
      .Label(1, "代码")
      .Label(7, "材料单价")
      .Hide({8, 9, 11, 12, 14, 20, 21, {30, 35}});

  TDocPages::Table(pages.Add("Q_FBRZYCLSB", kTblRcjhzb, "发包人提供材料及设备"))
      .Label(1, "关联材料代码")
      .Label(7, "单价")
      .Label(25, "送达地点")
      .Label(17, "交货方式")
      .Hide({6, {8, 16}, {18, 24}, {26, 28}, {30, 35}});

  TDataPageBase* contractor = pages.Add("Q_CBRZYCLSB", kTblZivGroup, "承包人采购主要材料及设备");
  TDocPages::Table(pages.Add("Q_CBRZYCLSB_ZJXXCE", kTblRcjhzb, "造价信息差额调整表", contractor))
      .Label(1, "关联材料代码")
      .Label(9, "风险系数")
      .Label(6, "基准单价")
      .Label(7, "投标单价")
      .Label(10, "发承包人确认单价")
      .Hide({8, {11, 28}, {30, 35}});
  TDocPages::Table(pages.Add("Q_CBRZYCLSB_JGZSCE", kTblRcjhzb, "价格指数差额调整表", contractor))
      .Label(1, "关联材料代码")
      .Label(5, "变值权重")
      .Label(6, "基本价格指数")
      .Label(7, "现行价格指数")
      .Hide({1, {8, 35}});
  return doc;
}

bool CreateBlankProject(TAllDoc& SjDoc) {
  SjDoc.ClearAll();
  TDoc* total = CreateTotalProjectDoc(SjDoc);
  TDoc* single = total ? CreateSingleProjectDoc(SjDoc, total) : nullptr;
  TDoc* unit = single ? CreateUnitProjectDoc(SjDoc, single) : nullptr;
  if (unit) unit->Head.Name = kUnitProjectDocName;
  return true;
}

bool WriteBidDocTemplates(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  TSjDoc set;
  CreateBlankProject(set);
  for (int i = 0; i < set.Count(); ++i) {
    TDoc* doc = set.DocByIndex(i);
    doc->SetIncludeTables(true);
    // A document made from a template gets an identifier of its own; the template keeps a fixed
    // one, so writing it again gives the same bytes.
    doc->SetUniqIDStr("00000000-0000-0000-0000-00000000000" + std::to_string(i + 1));
    const std::string file = (std::filesystem::path(folder) / (doc->Head.Name + kBidDocTemplateExt)).string();
    if (!SaveTemplateFile(doc, file, doc->Head.Name)) {
      if (error) *error = "保存模板 " + file + " 失败";
      return false;
    }
  }
  return true;
}
