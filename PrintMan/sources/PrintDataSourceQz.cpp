#include "PrintMan/sources/PrintDataSourceQz.h"

#include <algorithm>
#include <array>
#include <utility>

#include "PrintMan/reports/LazyDataList.h"
#include "PrintMan/reports/UserDefReport.h"
#include "base/core/records/XmlValues.h"
#include "base/core/services/LogServer.h"
#include "base/core/text/TextHelpers.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/frames/ProvisionalShares.h"
#include "biddata/tables/QdXmmxb.h"
#include "doc/model/Doc.h"
#include "host/ObjDebugMacro.h"
#include "macro/lang/Macro.h"
#include "macro/lang/SharedEvaluator.h"
#include "platform/Exception.h"
#include "platform/xml/XmlDom.h"

namespace printman {

namespace {

constexpr std::string_view kSourceLogAction = "打印数据源";
constexpr std::string_view kModelAlias = "分部分项工程量清单";
constexpr std::string_view kJjbTable = "Q_JJB";
constexpr std::string_view kCsbTable = "Q_CSB2";
constexpr std::string_view kBothTables = "分部分项+措施清单";
constexpr std::string_view kCsbOnly = "措施清单";
constexpr std::string_view kByDivision = "按分部编排";
constexpr std::string_view kByProject = "按项目编排";

// The Boolean and text options, each with its name and the value it sets.
struct TBoolOption {
  std::string_view Name;
  bool TQdReportOptions::*Value;
};
struct TTextOption {
  std::string_view Name;
  std::string TQdReportOptions::*Value;
};
constexpr TBoolOption kBoolOptions[] = {
    {"P_OnlyZyqd", &TQdReportOptions::OnlyZyqd},         {"P_OnlyCheck", &TQdReportOptions::OnlyCheck},
    {"P_Zyqdbm", &TQdReportOptions::Zyqdbm},             {"P_IncFb", &TQdReportOptions::IncFb},
    {"P_IncFbxj", &TQdReportOptions::IncFbxj},           {"P_IncDezc", &TQdReportOptions::IncDezc},
    {"P_DehHs", &TQdReportOptions::DehHs},               {"P_DemcHs", &TQdReportOptions::DemcHs},
    {"P_DeClIncZc", &TQdReportOptions::DeClIncZc},       {"P_DeClIncSb", &TQdReportOptions::DeClIncSb},
    {"P_DeClIncFc", &TQdReportOptions::DeClIncFc},       {"P_DeClIncRg", &TQdReportOptions::DeClIncRg},
    {"P_DeClIncJx", &TQdReportOptions::DeClIncJx},       {"P_DeClIncQt", &TQdReportOptions::DeClIncQt},
    {"P_RecalcQdhj", &TQdReportOptions::RecalcQdhj},     {"P_OnlyNoZero", &TQdReportOptions::OnlyNoZero},
    {"P_OnlyNoZeroFjfy", &TQdReportOptions::OnlyNoZeroFjfy}, {"P_FilterEmptyDe", &TQdReportOptions::FilterEmptyDe},
};
constexpr TTextOption kTextOptions[] = {
    {"P_Qdnr", &TQdReportOptions::Qdnr},         {"P_GclXsfs", &TQdReportOptions::GclXsfs},
    {"P_Tzgs", &TQdReportOptions::Tzgs},         {"P_RgDj", &TQdReportOptions::RgDj},
    {"P_XmtzPre", &TQdReportOptions::XmtzPre},   {"P_GznrPre", &TQdReportOptions::GznrPre},
    {"P_QdxhRule", &TQdReportOptions::QdxhRule}, {"P_DexhRule", &TQdReportOptions::DexhRule},
};

// A value as text; the empty text for a value without one.
std::string AsText(const Variant& value) {
  try {
    return value.AsString();
  } catch (const std::exception&) {
    return {};
  }
}

// Calls the function of the engine with no parameters when it exists; `taken` tells whether it
// existed. The answer as text when the call succeeded.
std::string CallIfPresent(TObjDebugMacro& host, const std::string& name, bool& taken) {
  taken = host.Macro()->GetFuncEnter(name) > 0;
  Variant result;
  if (taken && host.CallFunc(name, {}, result)) return AsText(result);
  return {};
}

void RemoveZeroFees(TPntList<TPntFjfybItem>& list) {
  for (int32_t i = list.Count() - 1; i >= 0; --i)
    if (list.Item(i)->Dj == 0) list.Delete(i);
}

}  // namespace

// Where the walk over the item tables is.
struct TPrintDataSource_QZ::TQdWalk {
  std::vector<TGcsjFrame*> Frames;   // the item tables to walk, in order
  size_t Table = 0;                  // the one being walked
  int32_t Row = -1;                  // its next row; -1 before it is begun
  int32_t Count = 0;                 // its rows
  bool Subtotals = false;            // division subtotals are made
  int32_t QdCounter = 0, DeCounter = 0, DivisionQd = 0, DeNumber = 0;
  TPntQdItem* Current = nullptr;     // the BOQ item the quota rows after it join
  TPntXmItem* CurrentXm = nullptr;   // the data item that holds it
  bool Ended = false;                // the rows, the empty and the last items are made
  bool AnyItem = false;              // some data item was taken out of the model
  std::vector<double> LabourPrices;  // the unit's labour-day prices (the analysis)
};

const TPrintDataSourceClass TPrintDataSource_QZ::Class{"TPrintDataSource_QZ", &TPrintDataSource_QZ::CreatePrintData};

TPrintDataSource_QZ::TPrintDataSource_QZ(const TPrintEnv& env) : TPrintDataSourceBase(env) {}
// A walk left before its end (a layout that failed) lets the material lists go all the same.
TPrintDataSource_QZ::~TPrintDataSource_QZ() {
  if (FWalk && !FWalk->Ended)
    for (TGcsjFrame* frame : FWalk->Frames) frame->QdmxTable()->ReleaseClData();
}

// The first way (the report's own "GetPrintData") needs a table and at least two macro lines;
// once the function exists the way is taken, whether or not the call succeeds. The second way
// (SysSource) applies to project-data frames only and never falls through to the third.
TPrintData TPrintDataSource_QZ::CreatePrintData(TBaseTable* tbl, const TUserDefReportBase& report,
                                                const TPrintEnv& env) {
  // A lazy list takes the source over, its engine as the ways before left it.
  auto owned = std::make_unique<TPrintDataSource_QZ>(env);
  TPrintDataSource_QZ& source = *owned;
  TObjDebugMacro& host = source.PrintSourceMac();
  TPrintData data;
  if (tbl && report.MacroList().size() >= 2) {
    source.SetReportMacro(report);
    source.BindToDocumentOf(*tbl);
    source.SetMacroGlobals(report);
    bool taken = false;
    data.Text = CallIfPresent(host, "GetPrintData", taken);
    if (taken) return data;
  }
  if (report.SysSource) {
    source.IsFxb = report.IsFxb;
    auto* frame = ObjectAs<TGcsjFrame>(tbl);
    if (!frame) return data;
    source.ReadReportOptions(report);
    // Made item by item where the caller keeps no data after the layout; the developer dump
    // needs the whole model.
    if (TLazyDataScope* scope = TLazyDataScope::Current(); scope && !env.Settings.Develope) {
      data = LazyQdPrintData(std::move(owned), *frame);
      scope->Add(data.Lazy);
      return data;
    }
    data.Document = source.BuildQdPrintData(*frame);
    return data;
  }
  if (!tbl || report.FunName.empty()) return data;
  source.BindToDocumentOf(*tbl);
  source.SetMacroGlobals(report);
  bool taken = false;
  data.Text = CallIfPresent(host, report.FunName, taken);
  return data;
}

std::string TPrintDataSource_QZ::CreatePrintSource(TBaseTable* tbl, const TUserDefReportBase& report,
                                                   const TPrintEnv& env) {
  return CreatePrintData(tbl, report, env).XmlText();
}

// -- Options and caption lists --------------------------------------------------------------------

void TPrintDataSource_QZ::ReadReportOptions(const TUserDefReportBase& report) {
  FOptions = TQdReportOptions{};
  FOptions.XmtzPre = PrintEnv().Settings.XmtzPre;
  FOptions.GznrPre = PrintEnv().Settings.GznrPre;
  for (int32_t i = 0; i < report.AttribItems.Count(); ++i) {
    const TOptionTblRec* option = report.AttribItems.Option(i);
    if (!option) continue;
    if (option->AType == otBoolean) {
      for (const TBoolOption& o : kBoolOptions)
        if (platform::SameTextAscii(option->VarName, o.Name)) FOptions.*o.Value = StrToBoolEx(option->Values);
    } else if (option->AType == otString) {
      for (const TTextOption& o : kTextOptions)
        if (platform::SameTextAscii(option->VarName, o.Name)) FOptions.*o.Value = option->Values;
    }
  }
}

TPntAlias TPrintDataSource_QZ::LoadAliasLists(int32_t kind) {
  const std::string answer = CallHook("QdbAtrAlias", std::array{Variant(kind)});
  const std::string_view text = answer.empty() ? DefaultQdAliasList(kind) : std::string_view(answer);
  if (kind < akTable || kind > akLast) return TPntAlias(text);
  TPntAlias& last = FLastAlias[kind];
  if (last.empty() || !(last == text)) last = TPntAlias(text);
  return last;
}

void TPrintDataSource_QZ::ParseVarList(std::string_view text, TPntVarList& list) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    list.push_back({TrimStr(piece.substr(0, eq)), TrimStr(piece.substr(eq + 1))});
  }
}

TPntXmItem* TPrintDataSource_QZ::AddXmItem(TPntQdTable& model) {
  return model.XmList.Add(std::make_unique<TPntXmItem>());
}

// -- Hooks ----------------------------------------------------------------------------------------

std::string TPrintDataSource_QZ::CallHook(std::string_view name, std::span<const Variant> args) {
  if (!HasFunc(name)) return {};
  Variant result;
  if (!PrintSourceMac().CallFunc(std::string(name), args, result)) return {};
  return AsText(result);
}

void TPrintDataSource_QZ::HookVars(std::string_view name, std::span<const Variant> args, TPntVarList& list) {
  const std::string text = CallHook(name, args);
  if (!text.empty()) ParseVarList(text, list);
}

// -- Building -------------------------------------------------------------------------------------

std::shared_ptr<platform::XmlDocument> TPrintDataSource_QZ::BuildQdPrintData(TGcsjFrame& frame) {
  TPntQdTable model;
  BeginQdWalk(frame, model);
  TPntList<TPntXmItem> items;
  while (std::unique_ptr<TPntXmItem> item = NextQdItem(model)) items.Add(std::move(item));
  model.XmList.Swap(items);
  if (PrintEnv().Settings.Develope) DumpModel(model);
  return std::make_shared<platform::XmlDocument>(model.GetXMLDocument());
}

void TPrintDataSource_QZ::BeginQdWalk(TGcsjFrame& frame, TPntQdTable& model) {
  FFrame = &frame;
  FTableName = frame.TableName;
  FOpenSubtotals.clear();
  FWalk = std::make_unique<TQdWalk>();
  TQdWalk& w = *FWalk;
  TDoc* doc = frame.ParentDoc();
  PrintSourceMac().SetObject(doc);
  FProvisionalShares = doc ? bid_provisional::ProvisionalShares(*doc) : std::map<const TQdbRec*, int64_t>{};

  model.Alias = kModelAlias;
  model.AtrAlias = LoadAliasLists(akTable);
  model.IsFxTab = IsFxb;
  HookVars("SetTitleSource", {}, model.VarList);
  const std::string first = CallHook(
      "SetFirstXmSource", std::array{Variant("FirstXmList"), Variant("TPntFirstXmItem"), Variant("首项")});
  if (!first.empty()) LoadFirstItems(first, model);

  std::vector<std::string_view> tables;
  if (FOptions.Qdnr == kBothTables) tables = {kJjbTable, kCsbTable};
  else if (FOptions.Qdnr == kCsbOnly) tables = {kCsbTable};
  else tables = {kJjbTable};
  for (std::string_view name : tables) {
    auto* itemFrame = ObjectAs<TGcsjFrame>(doc ? doc->TableByNameEx(name) : nullptr);
    if (!itemFrame) {
      TLogUtils::Warn("", kSourceLogAction, "文档没有清单项目表 " + std::string(name) + "，跳过");
      continue;
    }
    w.Frames.push_back(itemFrame);
  }
  w.Subtotals = !IsFxb && FOptions.IncFb && FOptions.IncFbxj && !FOptions.OnlyZyqd;
  // The labour-day prices are read through the last item table's calculator, the frame the
  // walk ends on.
  if (IsFxb) {
    TGcsjFrame* walking = std::exchange(FFrame, w.Frames.empty() ? &frame : w.Frames.back());
    w.LabourPrices = UnitLabourPrices();
    FFrame = walking;
  }
}

std::unique_ptr<TPntXmItem> TPrintDataSource_QZ::NextQdItem(TPntQdTable& model, bool walk) {
  if (!FWalk) return nullptr;
  TQdWalk& w = *FWalk;
  for (;;) {
    if (!model.XmList.Empty() && model.XmList.Item(0) != w.CurrentXm) {
      std::unique_ptr<TPntXmItem> item = model.XmList.TakeFirst();
      w.AnyItem = true;
      FinishItem(*item);
      return item;
    }
    if (w.Ended || !walk) return nullptr;
    if (!WalkRow(model)) EndQdWalk(model);
  }
}

void TPrintDataSource_QZ::FinishItem(TPntXmItem& xm) {
  if (IsFxb) AddAnalysisFigures(xm, FWalk->LabourPrices);
  if (FOptions.OnlyNoZeroFjfy) RemoveZeroFeeRows(xm);
}

void TPrintDataSource_QZ::EndQdWalk(TPntQdTable& model) {
  TQdWalk& w = *FWalk;
  w.Current = nullptr, w.CurrentXm = nullptr;
  if (!w.AnyItem && model.XmList.Empty()) AddQdItem(-1, nullptr, *AddXmItem(model));
  const std::string last = CallHook(
      "SetLastXmSource", std::array{Variant("LastXmList"), Variant("TPntLastXmItem"), Variant("尾项")});
  if (!last.empty()) LoadLastItems(last, model);
  w.Ended = true;
  // The material lists were built for this data alone: a batch of many projects keeps none of
  // them past the project it is printing.
  for (TGcsjFrame* frame : w.Frames) frame->QdmxTable()->ReleaseClData();
  PrintSourceMac().Macro()->ClearLib();
}

namespace {

// The items of the built-in source's data made one at a time.
class TQdLazyItems final : public TLazyDataList {
public:
  TQdLazyItems(std::unique_ptr<TPrintDataSource_QZ> source, std::shared_ptr<platform::XmlDocument> document,
               std::unique_ptr<TPntQdTable> model, platform::XmlNode list)
      : FSource(std::move(source)), FDocument(std::move(document)), FModel(std::move(model)) {
    SetList(list);
  }

protected:
  bool AppendNext() override {
    std::unique_ptr<TPntXmItem> item = FSource->NextQdItem(*FModel);
    if (!item) return false;
    item->XMLEnCode(List().AppendElement(item->ClassName()));
    return true;
  }

private:
  std::unique_ptr<TPrintDataSource_QZ> FSource;
  std::shared_ptr<platform::XmlDocument> FDocument;
  std::unique_ptr<TPntQdTable> FModel;  // the table's fields and the items made but not yet finished
};

}  // namespace

TPrintData TPrintDataSource_QZ::LazyQdPrintData(std::unique_ptr<TPrintDataSource_QZ> source, TGcsjFrame& frame) {
  auto owned = std::make_unique<TPntQdTable>();
  TPntQdTable& model = *owned;
  source->BeginQdWalk(frame, model);
  TPntList<TPntXmItem> firsts;
  while (std::unique_ptr<TPntXmItem> item = source->NextQdItem(model, false)) firsts.Add(std::move(item));
  // The document of the model with the first items and one more, whose element then goes: the
  // list element stays as the whole model writes it.
  model.XmList.Swap(firsts);
  model.XmList.Add(std::make_unique<TPntXmItem>());
  auto document = std::make_shared<platform::XmlDocument>(model.GetXMLDocument());
  model.XmList.Clear();
  const platform::XmlNode root = TUserDefReportBase::GetRootNode(*document);
  platform::XmlNode list = root ? root.LastChild() : platform::XmlNode();
  if (!list || !list.LastChild()) throw Exception("清单打印数据没有数据项目列表");
  list.RemoveChild(list.LastChild());
  TPrintData data;
  data.Document = document;
  data.Lazy = std::make_shared<TQdLazyItems>(std::move(source), document, std::move(owned), list);
  return data;
}

// Written to the work folder (the program's folder is not writable once installed); a failed
// write costs only the dump.
void TPrintDataSource_QZ::DumpModel(const TPntQdTable& model) const {
  const std::string file = PrintEnv().WorkDir + (IsFxb ? "QdFxbTable.xml" : "QdTable.xml");
  try {
    model.SaveToXMLFile(file);
  } catch (const std::exception& e) {
    TLogUtils::Warn("", kSourceLogAction, "写入 " + file + " 失败: " + e.what());
  }
}

bool TPrintDataSource_QZ::WalkRow(TPntQdTable& model) {
  TQdWalk& w = *FWalk;
  while (w.Row < 0 || w.Row >= w.Count) {
    if (w.Row >= 0) ++w.Table;
    if (w.Table >= w.Frames.size()) return false;
    FFrame = w.Frames[w.Table];
    FTableName = FFrame->TableName;
    TQdXmmxb& table = *FFrame->QdmxTable();
    table.ReFormClData();
    w.Count = table.RecCount();
    w.DivisionQd = 0, w.DeNumber = 0;
    w.Current = nullptr, w.CurrentXm = nullptr;
    // The first row is passed over when it is the table's total; a bill loaded without one (a
    // bill of quantities states no total) starts with its first division or item.
    const TQdbRec* head = w.Count > 0 ? table.QdRec(0) : nullptr;
    w.Row = head && head->QdType != 0 ? 0 : 1;
  }
  TQdXmmxb& table = *FFrame->QdmxTable();
  const int32_t i = w.Row++;
  const TQdbRec* row = table.QdRec(i);
  if (!row) return true;
  // A skipped BOQ row takes its quota rows with it, as with "P_OnlyZyqd".
  const bool skipped = FOptions.OnlyNoZero && CalFormulaOrZero(row->Zhhj.view()) == 0;
  if (skipped && row->QdType == 2) w.Current = nullptr, w.CurrentXm = nullptr;
  if (!skipped && row->QdType == 1) {
    if (!IsFxb && FOptions.IncFb && !FOptions.OnlyZyqd) {
      AddFbItem(i, *row, *AddXmItem(model));
      if (FOptions.IncFbxj) {
        auto subtotal = NewFbXjItem(i, *row);
        const size_t at = static_cast<size_t>(std::max(row->deep - 2, 0));
        FOpenSubtotals.resize(at + 1);
        FOpenSubtotals[at] = std::move(subtotal);
      }
      w.DivisionQd = 0, w.DeNumber = 0;
    }
  } else if (!skipped && row->QdType == 2) {
    w.Current = nullptr, w.CurrentXm = nullptr;
    if (!FOptions.OnlyZyqd || row->IsZy) {
      TPntXmItem* xm = AddXmItem(model);
      TPntQdItem* current = AddQdItem(i, row, *xm);
      w.Current = current, w.CurrentXm = xm;
      AddQdMaterials(i, *row, *current);
      ++w.QdCounter, ++w.DivisionQd;
      if (FOptions.QdxhRule == kByDivision) current->Xh = std::to_string(w.DivisionQd);
      else if (FOptions.QdxhRule == kByProject) current->Xh = std::to_string(w.QdCounter);
      else current->Xh = row->Xh.str();
      current->Xh1 = std::to_string(w.DivisionQd);
      w.DeNumber = 0;
    }
  } else if (!skipped && row->QdType == 3 && w.Current) {
    if (TPntDeItem* de = AddDeItem(i, *row, *w.Current)) {
      if (!IsFxb) AddDeMaterials(i, *row, *de);
      ++w.DeCounter, ++w.DeNumber;
      if (FOptions.DexhRule == kByDivision) de->Xh = std::to_string(w.DeNumber);
      else if (FOptions.DexhRule == kByProject) de->Xh = std::to_string(w.DeCounter);
      de->Xh1 = std::to_string(w.DeNumber);
    }
  }
  if (!w.Subtotals) return true;
  if (i == w.Count - 1) {
    CloseSubtotals(model, 0);
  } else if (const TQdbRec* next = table.QdRec(i + 1); next && next->deep <= row->deep) {
    CloseSubtotals(model, static_cast<size_t>(std::max(next->deep - 2, 0)));
  }
  return true;
}

// Each open subtotal from the innermost down to `downTo` becomes a data item of its own.
void TPrintDataSource_QZ::CloseSubtotals(TPntQdTable& model, size_t downTo) {
  for (size_t at = FOpenSubtotals.size(); at-- > downTo;)
    if (FOpenSubtotals[at]) AddXmItem(model)->FbXjList.Add(std::move(FOpenSubtotals[at]));
  if (downTo < FOpenSubtotals.size()) FOpenSubtotals.resize(downTo);
}

// -- First and last items -------------------------------------------------------------------------

void TPrintDataSource_QZ::LoadFirstItems(std::string_view xml, TPntQdTable& model) { LoadEndItems(xml, model, true); }

void TPrintDataSource_QZ::LoadLastItems(std::string_view xml, TPntQdTable& model) { LoadEndItems(xml, model, false); }

void TPrintDataSource_QZ::LoadEndItems(std::string_view xml, TPntQdTable& model, bool first) {
  const std::string_view listName = first ? "FirstXmList" : "LastXmList";
  const std::string_view itemName = first ? "TPntFirstXmItem" : "TPntLastXmItem";
  platform::XmlDocument doc;
  if (!doc.TryLoadText(xml) || !doc.DocumentElement()) {
    TLogUtils::Warn("", kSourceLogAction, std::string(listName) + " 不是格式正确的XML，跳过");
    return;
  }
  const XmlNode list = doc.DocumentElement().FindChild(listName);
  for (XmlNode child = list.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement() || child.Name() != itemName) continue;
    std::unique_ptr<TPntEndItem> item;
    if (first) item = std::make_unique<TPntFirstXmItem>();
    else item = std::make_unique<TPntLastXmItem>();
    item->AtrAlias = child.AttributeValue("_AtrAlias");
    if (item->AtrAlias.empty()) item->AtrAlias = LoadAliasLists(first ? akFirst : akLast);
    XmlReadStr(child, "Xh", item->Xh);
    XmlReadStr(child, "Bm", item->Bm);
    XmlReadStr(child, "Mc", item->Mc);
    XmlReadStr(child, "Dw", item->Dw);
    XmlReadStr(child, "Bz", item->Bz);
    XmlReadStr(child, "Gcl", item->Gcl);
    XmlReadFloat(child, "Zhdj", item->Zhdj);
    XmlReadFloat(child, "Zhhj", item->Zhhj);
    for (XmlNode rest = child.FirstChild(); rest; rest = rest.NextSibling())
      if (rest.IsElement()) item->VarList.push_back({std::string(rest.Name()), rest.Text()});
    TPntXmItem* xm = AddXmItem(model);
    if (first) xm->FirstXmList.Add(std::unique_ptr<TPntFirstXmItem>(static_cast<TPntFirstXmItem*>(item.release())));
    else xm->LastXmList.Add(std::unique_ptr<TPntLastXmItem>(static_cast<TPntLastXmItem*>(item.release())));
  }
}

void TPrintDataSource_QZ::RemoveZeroFeeRows(TPntXmItem& xm) {
  for (const auto& qd : xm.QdList) {
    RemoveZeroFees(qd->FjfybList);
    for (const auto& de : qd->DeList) RemoveZeroFees(de->FjfybList);
  }
  for (const auto& de : xm.DeList) RemoveZeroFees(de->FjfybList);
}

}  // namespace printman
