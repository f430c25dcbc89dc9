// Feeds arbitrary bytes to the readers of a report folder's list file "PrintReportsDef.xml", as
// the program meets the file: the whole input is the file.
//   1. Read strictly, as the report catalogue reads it: a list, or an exception with a reason.
//   2. The catalogue lists a report folder holding the file, two templates and a sub-folder with
//      a third: every template and folder is listed once whatever the file says, each function
//      report and separator the list names is added, an unreadable list is told once with its
//      reason, and each folder's entries are in order. A second catalogue over the cache the
//      first one wrote lists the same entries in the same order.
//   3. The file as the old file of a folder whose order the user changed (the list read, in
//      reverse order; a fixed list when it cannot be read): the file written then reads back
//      strictly with the new items in their order and with their values (as far as the file
//      can hold them: no control characters, code page 936).
// A broken promise aborts (a finding), as does any outcome but a clean result or an exception.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (lists made by the program's own writers) into that folder and ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefReport.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/ObjManager.h"
#include "platform/text/CodePage.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/FuzzSeeds.h"

namespace {

void Require(bool condition, const char* promise) {
  if (condition) return;
  std::fprintf(stderr, "report list fuzz: broken: %s\n", promise);
  std::abort();
}

// A text with its control and non-ASCII bytes as \xNN, for a finding's message.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// A text as the list's file can hold it: its XML writer leaves control characters out (XML
// cannot carry them), and the file is code page 936, which has no place for other characters
// (nor for bytes that are no UTF-8, which a file marked as UTF-8 may bring).
std::string Writable(std::string_view text) { return platform::Cp936ToUtf8(platform::Utf8ToCp936(RemoveCtrlChars(text))); }

TReportItem* AddItem(TReportItems& list, const char* caption) {
  auto* item = static_cast<TReportItem*>(list.AddNew());
  item->Caption = caption;
  return item;
}

// A folder list as the program writes it: the templates of the folder, a function report, a
// separator and an entry with the fields the program keeps without using.
void FillList(TReportItems& list) {
  AddItem(list, "表-08 分部分项工程和单价措施项目清单与计价表")->ReportFile = "表-08 分部分项工程和单价措施项目清单与计价表.pRpt";
  AddItem(list, kSplitCaption);
  TReportItem* function = AddItem(list, "工程量清单");
  function->PrintDef = "QdPrint";
  function->PrintDefEx = "QdPrintEx";
  function->XgTable = "Q_QDB";
  function->SubHzTable = true;
  function->Deep = 1;
  AddItem(list, "单位工程");
  TReportItem* cover = AddItem(list, "封面");
  cover->ReportFile = "封面.pRpt";
  cover->EnableFun = "IsZbkzj()";
  cover->Memo = "招标控制价封面（封-2）";
}

void WriteSeeds(const std::string& folder) {
  TReportItems list;
  FillList(list);
  list.SaveToXMLFile(folder + "/written.xml");
  TReportItems empty;
  empty.SaveToXMLFile(folder + "/empty.xml");
  // The user's report groups share the file name; a folder's catalogue takes them for no list.
  TPrintReportDef groups;
  auto* group = static_cast<TReportGroup*>(groups.AddNew());
  group->Caption = "我的报表";
  group->DocVer = "CSBX";
  AddItem(group->Items, "封面")->Deep = 1;
  groups.SaveToXMLFile(folder + "/user_groups.xml");
}

struct TSetup {
  testing_support::TFuzzScratchFolder Scratch{"report-list-fuzz"};
  std::string Root = Scratch.Path() + "/报表/";
  std::string ListFile = Root + kPrintReportsDefFile;
  std::string CacheFile = Scratch.Path() + "/" + kReportCacheFile;
  // The cache with the templates' entries, as a first listing leaves it: every run starts from
  // it, so that no run depends on the one before.
  std::string TemplatesCache;
  std::vector<std::string> Templates = {"封面", "表-08 分部分项工程和单价措施项目清单与计价表", "汇总表"};

  TSetup() {
    RegisterPrintManPages(GlobalObjManager());
    std::filesystem::create_directories(Root + "单位工程");
    const char* files[] = {"封面.pRpt", "表-08 分部分项工程和单价措施项目清单与计价表.pRpt", "单位工程/汇总表.uRpt"};
    for (const char* name : files) {
      printman::TUserDefReportBase report(nullptr);
      report.XgTable = "Q_QDB";
      Require(report.SaveReportToFile(Root + name), "the templates are written");
    }
    { TDesignReport(CacheFile).GetDsgReports(Root, kOwnerSystem); }
    TemplatesCache = testing_support::ReadFuzzFile(CacheFile);
    Require(!TemplatesCache.empty(), "the first listing writes the cache");
  }
};

// What a listing shows of its entries, in order: name, level, file.
std::vector<std::string> Shown(const std::vector<TPrintTreeTblRec*>& list) {
  std::vector<std::string> shown;
  for (const TPrintTreeTblRec* rec : list)
    shown.push_back(rec->ReportName + '\x01' + std::to_string(rec->deep) + '\x01' + rec->FileName + '\x01' +
                    rec->PrintDef + '\x01' + rec->RefTable + '\x01' + std::to_string(rec->PrintTblType));
  return shown;
}

void CheckListing(TSetup& setup, const TDesignReport& catalogue, const std::vector<TPrintTreeTblRec*>& list,
                  bool readable, int32_t listed) {
  Require(catalogue.UnreadableReportLists().size() == (readable ? 0u : 1u), "an unreadable list is told once");
  if (!readable) Require(!catalogue.UnreadableReportLists()[0].Reason.empty(), "with its reason");
  Require(list.size() == setup.Templates.size() + 1 + static_cast<size_t>(listed),
          "templates, the folder, and the function reports and separators the list names");
  for (const std::string& name : setup.Templates) {
    int found = 0;
    for (const TPrintTreeTblRec* rec : list)
      if (rec->ReportName == name && !rec->FileName.empty()) ++found;
    Require(found == 1, "every template is listed once");
  }
  size_t folder = list.size(), inside = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    const TPrintTreeTblRec& rec = *list[i];
    if (rec.ReportName == "单位工程" && rec.FileName.empty() && rec.PrintDef.empty()) folder = i;
    if (rec.ReportName == "汇总表" && !rec.FileName.empty()) inside = i;
  }
  Require(folder < list.size() && list[folder]->deep == 0 && inside == folder + 1 && list[inside]->deep == 1,
          "the folder is listed once, with its template behind it");
  // The entries of the root's level in the order of their keys.
  const TPrintTreeTblRec* before = nullptr;
  for (const TPrintTreeTblRec* rec : list) {
    if (rec->deep != 0) continue;
    if (before) Require(TTableRecCompare::KeyOf(*before) <= TTableRecCompare::KeyOf(*rec), "sorted by key");
    before = rec;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // 1. Read strictly.
  TReportItems items;
  bool readable = true;
  try {
    ReadReportList(items, bytes);
  } catch (const std::exception& e) {
    readable = false;
    Require(*e.what() != '\0', "a refused list says why");
    items.ClearItems();
  }
  int32_t listed = 0;
  for (int32_t i = 0; i < items.Count(); ++i)
    if (!items.Item(i)->PrintDef.empty() || items.Item(i)->Caption == kSplitCaption) ++listed;

  // 2. The catalogue over a folder holding the list, then over the cache it wrote.
  testing_support::WriteFuzzFile(setup.ListFile, data, size);
  testing_support::WriteFuzzFile(setup.CacheFile, reinterpret_cast<const uint8_t*>(setup.TemplatesCache.data()),
                                 setup.TemplatesCache.size());
  std::vector<std::string> first;
  {
    TDesignReport catalogue(setup.CacheFile);
    const std::vector<TPrintTreeTblRec*>& list = catalogue.GetDsgReports(setup.Root, kOwnerSystem);
    CheckListing(setup, catalogue, list, readable, listed);
    first = Shown(list);
  }
  {
    TDesignReport again(setup.CacheFile);
    const std::vector<std::string> second = Shown(again.GetDsgReports(setup.Root, kOwnerSystem));
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i)
      if (i >= first.size() || i >= second.size() || first[i] != second[i]) {
        std::fprintf(stderr, "report list fuzz: entry %zu: \"%s\" listed from the cache as \"%s\"\n", i,
                     i < first.size() ? Escaped(first[i]).c_str() : "", i < second.size() ? Escaped(second[i]).c_str() : "");
        break;
      }
    Require(second == first, "the cache lists the same entries");
  }

  // 3. The file as the old one of a folder whose order changed.
  TReportItems fresh;
  if (readable) {
    for (int32_t i = items.Count() - 1; i >= 0; --i) {
      auto item = std::make_unique<TReportItem>();
      item->AssignFrom(items.Item(i));
      fresh.AddItem(std::move(item));
    }
  } else {
    FillList(fresh);
  }
  const std::string merged = MergedReportListFile(fresh, bytes);
  TReportItems back;
  try {
    ReadReportList(back, merged);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "report list fuzz: %s\n", e.what());
    Require(false, "the list written reads back");
  }
  Require(back.Count() == fresh.Count(), "the list written holds every item");
  for (int32_t i = 0; i < fresh.Count(); ++i) {
    const TReportItem& want = *fresh.Item(i);
    const TReportItem& got = *back.Item(i);
    if (got.Caption != Writable(want.Caption))
      std::fprintf(stderr, "report list fuzz: item %d: \"%s\" read back as \"%s\"\n", i, Escaped(want.Caption).c_str(),
                   Escaped(got.Caption).c_str());
    Require(got.Caption == Writable(want.Caption), "each item keeps its caption and place");
    // What the new item sets holds; what it leaves empty the old file may fill.
    for (auto [a, b] : {std::pair{&want.PrintDef, &got.PrintDef}, std::pair{&want.PrintDefEx, &got.PrintDefEx},
                        std::pair{&want.XgTable, &got.XgTable}, std::pair{&want.EnableFun, &got.EnableFun},
                        std::pair{&want.Memo, &got.Memo}, std::pair{&want.FileName, &got.FileName},
                        std::pair{&want.ReportFile, &got.ReportFile}})
      Require(a->empty() || Writable(*a) == *b, "each item keeps the texts it sets");
    Require(want.Deep == 0 || got.Deep == want.Deep, "each item keeps its level");
    Require(!want.HzTable || got.HzTable, "each item keeps its summary mark");
    Require(!want.SubHzTable || got.SubHzTable, "each item keeps its sub-summary mark");
  }
  return 0;
}
