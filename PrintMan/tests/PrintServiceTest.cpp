// The print service wrappers reach the registered IPrint with their arguments in its order.
#include "PrintMan/service/PrintService.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "PrintMan/reports/ReportItems.h"
#include "base/core/services/WindsorContainer.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/ScopedComponent.h"

namespace {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Writes one call as "Name(arg, arg, ...)"; pointers as their addresses.
template <class... A>
void Record(const char* name, const A&... args) {
  std::ostringstream out;
  out << name << "(";
  [[maybe_unused]] const char* sep = "";
  ((out << sep << args, sep = ", "), ...);
  out << ")";
  Calls().push_back(out.str());
}

const void* P(const void* p) { return p; }

class TFakePrint : public TInterfacedObject, public IPrint {
  LUMTREX_CLASS(TFakePrint, TInterfacedObject, IPrint)
public:
  void PrintDataPage(TDataPageBase* page, bool range, int32_t from, int32_t to, const std::string& def) override {
    Record("PrintDataPage", P(page), range, from, to, def);
  }
  void PreviewDataPage(TDataPageBase* page, const std::string& def) override { Record("PreviewDataPage", P(page), def); }
  void PrintPageByDef(const std::string& def, TDataPageBase* page, bool range, int32_t from, int32_t to) override {
    Record("PrintPageByDef", def, P(page), range, from, to);
  }
  void PreviewPageByDef(const std::string& def, TDataPageBase* page, const std::string& title) override {
    Record("PreviewPageByDef", def, P(page), title);
  }
  TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string& def, TDataPageBase* page,
                                              TPrnPageAllRec* all) override {
    Record("CreatePrintTable", def, P(page), P(all));
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TPrintTableBase> CreatePrintTableByNum(int32_t, TDoc*, TDataPageBase*, TPrnPageAllRec*) override {
    Record("CreatePrintTableByNum");
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TPrintTableBase> CreatePrintTableByFile(const std::string& file, TDoc* doc, TDataPageBase* page,
                                                    TPrnPageAllRec* all) override {
    Record("CreatePrintTableByFile", file, P(doc), P(page), P(all));
    return NoOwned<TPrintTableBase>();
  }
  void ApplyPrintDef(TPrintTableBase*, const std::string&, const std::string&, TPrnPageAllRec*) override {
    Record("ApplyPrintDef");
  }
  void PreviewDsgReport(const std::string& file, TDoc* doc) override { Record("PreviewDsgReport", file, P(doc)); }
  void PreviewReportFile(const std::string&, TDataPageBase*) override { Record("PreviewReportFile"); }
  TOwnedPtr<TPrintTableBase> CreateReportFileTable(const std::string&, TDataPageBase*) override {
    Record("CreateReportFileTable");
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string& file, TPrintDataNode& node, TDoc* doc,
                                                     TPrnPageAllRec* all) override {
    Record("CreateDsgReportTable", file, P(&node), P(doc), P(all));
    return NoOwned<TUserDefPrintTable>();
  }
  TOwnedPtr<TUserDefPrintTable> CreateUserDefPrintTable(const std::string&, const TPrintDataNode&, TDoc*) override {
    Record("CreateUserDefPrintTable");
    return NoOwned<TUserDefPrintTable>();
  }
  void GetDsgReportData(const std::string& file, TDoc* doc, TPrintDataNode& node) override {
    Record("GetDsgReportData", file, P(doc), P(&node));
  }
  void ShowPreview(TPrintTableBase*, bool) override { Record("ShowPreview"); }
  void ShowDsgPreview(TPrintTableBase*, const TPrintDataNode&, const std::string&) override { Record("ShowDsgPreview"); }
  void ShowPrintSelect(TDoc*, std::vector<std::string>&, std::vector<std::string>&) override {
    Record("ShowPrintSelect");
  }
};

}  // namespace

// Each test starts without a print service; what the program registered comes back after it.
class PrintService : public ::testing::Test {
protected:
  TScopedComponent FNoPrintService{IPrint::StaticInterface()};
};

TEST_F(PrintService, WithoutAServiceEveryWrapperRaises) {
  EXPECT_EQ(MessageOf([] { GetPrintService(); }), "打印服务未注册");
  EXPECT_EQ(MessageOf([] { PreviewDataPage(nullptr, "x"); }), "打印服务未注册");
  TPrintDataNode node;
  EXPECT_EQ(MessageOf([&] { GetDsgReportData("a", nullptr, node); }), "打印服务未注册");
}

TEST_F(PrintService, WrappersForwardInTheServicesArgumentOrder) {
  TScopedComponent fake(kUserPrintServiceKey, IPrint::StaticInterface(), TFakePrint::StaticClass(), lsTransient);
  Calls().clear();
  auto* page = reinterpret_cast<TDataPageBase*>(0x100);
  auto* doc = reinterpret_cast<TDoc*>(0x200);
  TPrnPageAllRec all;
  TPrintDataNode node;
  auto addr = [](const void* p) {
    std::ostringstream out;
    out << p;
    return out.str();
  };
  const std::string pg = addr(page), dc = addr(doc), al = addr(&all), nd = addr(&node);

  PrintDataPage(page, true, 2, 5, "定义");
  PreviewDataPage(page, "定义");
  PrintPageByDef("定义", page, false, 1, 3);
  PreviewPageByDef("定义", page, "标题");
  EXPECT_FALSE(CreatePrintTable("part;def", page, &all));
  EXPECT_FALSE(CreatePrintTableByFile("a.ptb", doc, page, &all));
  PreviewDsgReport("a.pRpt", doc);
  EXPECT_FALSE(CreateDsgReportTable("a.pRpt", node, doc, &all));
  GetDsgReportData("a.pRpt", doc, node);

  const std::vector<std::string> want = {
      "PrintDataPage(" + pg + ", 1, 2, 5, 定义)",
      "PreviewDataPage(" + pg + ", 定义)",
      "PrintPageByDef(定义, " + pg + ", 0, 1, 3)",
      "PreviewPageByDef(定义, " + pg + ", 标题)",
      "CreatePrintTable(part;def, " + pg + ", " + al + ")",
      "CreatePrintTableByFile(a.ptb, " + dc + ", " + pg + ", " + al + ")",
      "PreviewDsgReport(a.pRpt, " + dc + ")",
      "CreateDsgReportTable(a.pRpt, " + nd + ", " + dc + ", " + al + ")",
      "GetDsgReportData(a.pRpt, " + dc + ", " + nd + ")",
  };
  EXPECT_EQ(Calls(), want);
  EXPECT_TRUE(GetPrintService());
}
