// make_report_set: writes the report set of share/报表/ from its readable source.
//
//   make_report_set OUT_FOLDER [--source FOLDER]
//       compiles the source (tools/reports/reportset/ unless named) into OUT_FOLDER; the
//       committed set is written with `make_report_set share/报表`, and a test checks that the
//       committed files are what this program writes.
//   make_report_set --data FILE.ZWQ TEMPLATE.pRpt
//       loads the bid file with the installation files of share/ and prints the print data of
//       the template for every document that has its table (for report authors).
#include <stdlib.h>
#include <unistd.h>

#include <QGuiApplication>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "PrintMan/sources/PrintDataSource.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/sources/PrintDataSourceModule.h"
#include "tools/reports/ReportSetSource.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "biddata/BidLoadInputs.h"
#include "biddata/load/BidArchive.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidLoader.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/model/TableSettings.h"
#include "platform/process/ProcessRelease.h"
#include "platform/ScopeExit.h"
#include "startup/HeadlessStartup.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::cerr << "usage: make_report_set OUT_FOLDER [--source FOLDER]\n"
               "       make_report_set --data FILE.ZWQ TEMPLATE.pRpt\n";
  return 2;
}

// Message boxes (a macro's error among them) print one line each.
class TPrintingBox : public IMessageBoxService {
public:
  TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgButtons,
                          TMsgDlgType) override {
    std::cerr << "[" << caption << "] " << text << "\n";
    return TModalResult::mrOk;
  }
};

constexpr TStartupStep kMakeReportSetStartup[] = {
    {"boxes", [](TBindings& b) { b.Bind<BMessageBox>(std::make_shared<TPrintingBox>()); }},
    {"headless", RunHeadlessStartup},
    {"printman", [](TBindings& b) { InitPrintManModule(b); }},
};

int PrintData(const std::string& bidFile, const std::string& templateFile) {
  const std::string share = LUMTREX_SHARE_DIR "/";
  SysDir().SetSystem(share);
  RunStartup(kMakeReportSetStartup);
  std::string temp = (fs::temp_directory_path() / "make-report-set-XXXXXX").string();
  if (!::mkdtemp(temp.data())) return 1;
  auto removeTemp = platform::ScopeExit([&] {
    std::error_code ec;
    fs::remove_all(temp, ec);
  });
  TBidLoadContext context(UnpackBidArchive(bidFile, temp + "/"), share + kBidDictionaryName, share);
  TakeProcessLoadInputs(context);
  context.Ask = [](const TBidNotice& n) { return TPrintingBox().MessageBox(n.Text, n.Caption, n.Buttons, n.Type); };
  if (!CheckBidFile(context)) {
    std::cerr << "error: the pre-check refuses " << bidFile << "\n";
    return 1;
  }
  PrjInfoMgr().AssignFrom(&context.Header);  // as the open command does: reports go by its data type
  TSjDoc set;
  set.SetTableSettings(ProcessTableSettings());  // as the program's window hands them
  TBidLoader loader;
  if (!loader.Load(context, set, false)) {
    std::cerr << "error: " << bidFile << " does not load\n";
    return 1;
  }
  printman::TUserDefReportBase report(nullptr);
  if (!report.LoadFromAloneFile(templateFile)) {
    std::cerr << "error: cannot read " << templateFile << "\n";
    return 1;
  }
  const auto env = PrintEnvWithDataSourceFromStores();
  for (int32_t i = 0; i < set.Count(); ++i) {
    TDoc* doc = set.DocByIndex(i);
    auto* table = ObjectAs<TBaseTable>(doc->TableByNameEx(report.XgTable));
    if (!table) continue;
    std::cout << "== " << doc->Head.Name << "\n" << printman::CreatePrintSource(table, report, *env) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  // What writes when it is let go (the report catalogue's cache) goes before static teardown.
  auto release = platform::ScopeExit([] { platform::ReleaseProcessObjects(); });
  std::vector<std::string> args;
  std::string source = LUMTREX_REPORT_SET_SOURCE;
  bool data = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--source" && i + 1 < argc) source = argv[++i];
    else if (a == "--data") data = true;
    else if (!a.empty() && a[0] != '-') args.push_back(a);
    else return Usage();
  }
  try {
    if (data) return args.size() == 2 ? PrintData(args[0], args[1]) : Usage();
    if (args.size() != 1) return Usage();
    RunStartup(kMakeReportSetStartup);
    for (const std::string& file : report_set::BuildReportSet(source, args[0])) std::cout << file << "\n";
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
