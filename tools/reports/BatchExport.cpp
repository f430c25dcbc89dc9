// batch_export: a test tool that loads a bid file as the program does and exports the reports
// of a template folder, ticked for every project with a bill, through the batch run: one PDF
// with an outline, one .xls and one .xlsx workbook with a contents sheet. It reads the bid file
// with the installation the program reads (the sources' share/ for a tool of the build tree);
// with --program-dir the installation of the program in that folder, registering the
// spreadsheet server that ships there as the program does; with --test-dictionary the tests'
// node dictionary and captions (the layout of the --make-fixture file). See README.md.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "PrintMan/batch/BatchRunner.h"
#include "PrintMan/tests/BatchFixture.h"
#include "biddata/tests/BidFixture.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/tree/PrintSelectModel.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "biddata/BidLoadInputs.h"
#include "biddata/load/BidArchive.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidLoader.h"
#include "base/core/settings/InstallPaths.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/model/TableSettings.h"
#include "platform/objects/ClassInfo.h"
#include "platform/objects/Guid.h"
#include "platform/process/ProcessRelease.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/ExcelServer.h"
#include "print/devices/PdfDevice.h"
#include "sheetserver/ExcelFileIntf.h"
#include "startup/HeadlessStartup.h"
#include "startup/Startup.h"

#include <QGuiApplication>

namespace fs = std::filesystem;

namespace {

class TPrintingBox : public IMessageBoxService {
public:
  TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgButtons,
                          TMsgDlgType) override {
    std::cout << "[" << caption << "] " << text << "\n";
    return TModalResult::mrOk;
  }
};

void BindToolServices(TBindings& bindings) {
  bindings.Bind<BMessageBox>(std::make_shared<TPrintingBox>());
  bindings.Bind<BMainThreadDispatcher>(std::make_shared<TEventLoopDispatcher>());
}

constexpr TStartupStep kBatchExportStartup[] = {
    {"batch_export", BindToolServices},
    {"headless", RunHeadlessStartup},
    {"printman", InitPrintManModule},
};

// A spreadsheet server registered for the run only, its registration file not written: said
// once on standard error, as the program tells a settings store it cannot write.
void TellRegisteredForRun(const std::string& file, const std::string& reason) { ReportUnwritableStore(file, reason); }

// The exit status of an export that wrote its files but is not whole: reports whose templates
// cannot be read are left out, or parts of the bid file or of the installation could not be read.
constexpr int kSomeLeftOut = 3;

int Usage() {
  std::cerr << "usage: batch_export FILE.ZWQ TEMPLATE_FOLDER OUT_FOLDER [--name NAME] [--tabulex LIBRARY]\n"
               "                    [--program-dir FOLDER | --test-dictionary] [--outputs pdf,xls,xlsx] [--peak]\n"
               "       batch_export FILE.ZWQ --set OUT_FOLDER [--name NAME] [--tabulex LIBRARY] [--program-dir FOLDER]\n"
               "                    [--outputs pdf,xls,xlsx] [--peak]\n"
               "                    (the report set of the installation, every report of every document)\n"
               "       batch_export --make-fixture FOLDER   (writes FOLDER/fixture.ZWQ and FOLDER/templates/;\n"
               "                    the file is of the tests' layout: export it with --test-dictionary)\n"
               "       batch_export --make-templates FILE.ZWQ FOLDER [--program-dir FOLDER]\n"
               "                    (writes report templates of FILE's bill into FOLDER)\n";
  return 2;
}

// Writes the report templates of the first bill of `set` into `folder`.
bool WriteBillTemplates(TSjDoc& set, const std::string& folder) {
  for (int32_t i = 0; i < set.Count(); ++i)
    if (auto* bill = ObjectAs<TBaseTable>(set.DocByIndex(i)->TableByName(batch_fixture::kBillTable))) {
      batch_fixture::WriteTemplates(folder, bill);
      return true;
    }
  std::cerr << "error: no bill of quantities\n";
  return false;
}

// The bid file loaded into `set` as the program loads it: a ZWQX's bid file copied out into the
// run's folder, pre-checked (a refusal prints its message box) and loaded; a load that fails
// prints the loader's notes as its reason. The node dictionary and templates are the
// installation's (`installation`: the dictionary file and the template folder). `whole`, when
// given, is cleared when parts of the file or of the installation could not be loaded (their
// message boxes say which).
bool Load(const std::string& file, const std::string& runFolder, const std::pair<std::string, std::string>& installation,
          TSjDoc& set, bool* whole = nullptr) {
  TBidLoadContext context(UnpackBidArchive(file, runFolder), installation.first, installation.second);
  TakeProcessLoadInputs(context);
  context.Ask = [](const TBidNotice& n) { return TPrintingBox().MessageBox(n.Text, n.Caption, n.Buttons, n.Type); };
  if (!CheckBidFile(context)) {
    std::cout << "load: refused by the pre-check, 0 documents\n";
    return false;
  }
  PrjInfoMgr().AssignFrom(&context.Header);  // as the open command does: reports go by its data type
  TBidLoader loader;
  const bool loaded = loader.Load(context, set, false);
  std::cout << "load: " << (loaded ? "ok" : "failed") << ", " << set.Count() << " documents\n";
  for (const std::string& note : loader.Notes()) std::cout << "  note: " << note << "\n";
  if (whole && !loader.NotLoaded().empty()) *whole = false;
  return loaded;
}

// With --peak: the peak resident memory of the stage that ends now (the load, each output, and
// apart its count passes and the PDF's drawing and finishing) and its wall time since `start`; the peak is reset for
// the next stage, which starts from what the process holds then. Returns the peak in kB, at
// least `atLeastKb` (a stage made of two gives the higher of their peaks).
int64_t PrintPeak(const std::string& stage, std::chrono::steady_clock::time_point start, int64_t atLeastKb = 0) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t kb = std::max(atLeastKb, bid_fixture::SelfStatusKb("VmHWM:"));
  std::cout << stage << ": peak memory: " << kb << " kB, " << seconds << " s\n" << std::flush;
  std::ofstream("/proc/self/clear_refs") << "5";
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  // What writes when it is let go (the report catalogue's cache) goes before static teardown.
  auto release = platform::ScopeExit([] { platform::ReleaseProcessObjects(); });
  std::string make, name = "报表", tabulex, programDir, outputs = "pdf,xls,xlsx";
  bool makeTemplates = false, reportSet = false, testDictionary = false, peak = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--make-fixture" && i + 1 < argc) make = argv[++i];
    else if (a == "--make-templates") makeTemplates = true;
    else if (a == "--set") reportSet = true;
    else if (a == "--name" && i + 1 < argc) name = argv[++i];
    else if (a == "--tabulex" && i + 1 < argc) tabulex = fs::absolute(argv[++i]).string();  // registered as a whole path
    else if (a == "--program-dir" && i + 1 < argc) programDir = argv[++i];
    else if (a == "--test-dictionary") testDictionary = true;
    else if (a == "--outputs" && i + 1 < argc) outputs = argv[++i];
    else if (a == "--peak") peak = true;
    else if (!a.empty() && a[0] != '-') args.push_back(a);
    else return Usage();
  }
  if (make.empty() && args.size() != (makeTemplates || reportSet ? 2u : 3u)) return Usage();
  if (testDictionary && !programDir.empty()) return Usage();
  std::vector<std::pair<int32_t, std::string>> targets;  // the outputs asked for, in that order
  for (size_t at = 0, next; at <= outputs.size(); at = next + 1) {
    next = std::min(outputs.find(',', at), outputs.size());
    const std::string word = outputs.substr(at, next - at);
    if (word != "pdf" && word != "xls" && word != "xlsx") return Usage();
    targets.emplace_back(word == "pdf" ? btPdf : btExcel, "." + word);
  }
  // The run's own folder (installation files, ZWQX copies), private and removed at the end
  // whatever happens; what runs killed half-way left there goes before it is made.
  const std::string tmp = platform::TemporaryFolder();
  std::string temp;
  if (const int error = platform::CreateMarkedFolder(tmp, "batch-export", temp)) {
    std::cerr << "error: " << WithSystemReason("无法创建目录 " + tmp, error) << "\n";
    return 1;
  }
  auto removeTemp = platform::ScopeExit([&] {
    std::error_code ec;
    fs::remove_all(temp, ec);
  });
  int rc = 0;
  try {
    std::unique_ptr<bid_fixture::TInstalledSystem> installed;
    std::pair<std::string, std::string> installation;  // the dictionary file and template folder
    if (programDir.empty()) {
      // The installation of the source tree, as the program run from the build tree reads it;
      // the fixture's file (--make-fixture) and --test-dictionary read with the tests' node
      // dictionary and captions beside its templates.
      const std::string share = LUMTREX_SHARE_DIR "/";
      SysDir().SetSystem(share);
      installation = {share + kBidDictionaryName, share};
      if (testDictionary || !make.empty()) {
        installed = std::make_unique<bid_fixture::TInstalledSystem>(temp, LUMTREX_SHARE_DIR);
        installation = {installed->Sys() + kBidDictionaryName, installed->Sys()};
      }
    } else {
      // The installation a program in that folder reads (its system folder holds the report
      // set and its data sources), and the spreadsheet server it ships.
      TSysDir program(programDir + "/LumtrexPrinter");
      SysDir().SetSystem(program.System());
      // That program's work folder too: its user's copies of shipped reports (what «适应宽度»,
      // «页面» and «保存选项» saved) are read as that program reads them.
      SysDir().SetWork(program.Work());
      installation = {program.System() + kBidDictionaryName, program.MbDef()};
      const std::string library = install_paths::TabulexLibrary(programDir);
      Bindings().Bind<excel_server::BExcelServerSetup>(
          [library] { excel_server::RegisterShippedServer(library, TellRegisteredForRun); });
    }
    RunStartup(kBatchExportStartup);
    auto unbind = platform::ScopeExit([] { Bindings().Unbind<BMainThreadDispatcher>(); });
    if (!tabulex.empty()) {
      // Registers the spreadsheet server library for the user, as its installation does; for
      // this run only, and said once, when the user's registration file cannot be written.
      platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID, tabulex};
      if (!platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry))
        excel_server::RegisterServerForRun(tabulex, errno, TellRegisteredForRun);
    }
    TSjDoc set;
    set.SetTableSettings(ProcessTableSettings());  // as the program's window hands them
    if (!make.empty()) {
      if (const int made = platform::MakeFolder(make)) throw Exception(WithSystemReason("无法创建目录 " + make, made));
      const std::string bid = make + "/fixture.ZWQ";
      bid_fixture::WriteFile(bid, bid_fixture::BuildBidFile());
      if (!Load(bid, temp, installation, set) || !WriteBillTemplates(set, make + "/templates")) return 1;
      std::cout << "wrote " << bid << " and " << make << "/templates\n";
    } else if (makeTemplates) {
      if (!Load(args[0], temp, installation, set) || !WriteBillTemplates(set, args[1])) return 1;
      std::cout << "wrote " << args[1] << "\n";
    } else {
      bool whole = true;
      const auto loadStart = std::chrono::steady_clock::now();
      if (!Load(args[0], temp, installation, set, &whole)) return 1;
      if (peak) PrintPeak("load", loadStart);
      if (!whole) rc = kSomeLeftOut;
      // The request of each output, as the batch dialog builds it from its selection.
      std::function<TBatchRequest(const std::string&, int32_t, int32_t)> request;
      if (reportSet) {
        auto catalogue = std::make_shared<batch_fixture::TCatalogueSelection>(set);
        for (const std::string& report : catalogue->Listed()) std::cout << "report: " << report << "\n";
        request = [catalogue](const std::string& path, int32_t target, int32_t mode) {
          return catalogue->Request(path, target, mode);
        };
      } else {
        auto folder = std::make_shared<batch_fixture::TFolderSelection>(set, args[1]);
        request = [folder](const std::string& path, int32_t target, int32_t mode) {
          return folder->Request(path, target, mode);
        };
      }
      TBatchRunner runner;
      const std::string outFolder = args[reportSet ? 1 : 2];
      if (const int made = platform::MakeFolder(outFolder)) throw Exception(WithSystemReason("无法创建目录 " + outFolder, made));
      for (const auto& [target, ext] : targets) {
        const std::string out = outFolder + "/" + name + ext;
        const auto start = std::chrono::steady_clock::now();
        // The tables counted and kept, the output starts: the count passes apart; the PDF's
        // pages drawn, its finishing starts: its two stages apart; then the whole.
        int64_t countedKb = 0, drawnKb = 0;
        auto drawn = start;
        if (peak) TBatchRunner::SetCountedHook([&] { countedKb = PrintPeak("count pass", start); });
        if (peak && target == btPdf)
          TPdfEmfDevice::SetDrawnHook([&] {
            drawnKb = PrintPeak("pdf drawing", start);
            drawn = std::chrono::steady_clock::now();
          });
        auto unhook = platform::ScopeExit([] {
          TPdfEmfDevice::SetDrawnHook(nullptr);
          TBatchRunner::SetCountedHook(nullptr);
        });
        runner.RunBatch(request(out, target, bmMerged));
        if (peak && drawnKb > 0) drawnKb = std::max(drawnKb, PrintPeak("pdf finishing", drawn));
        if (peak) PrintPeak(ext.substr(1), start, std::max(countedKb, drawnKb));
        std::error_code ec;
        if (const auto size = fs::file_size(out, ec); !ec) std::cout << "wrote " << out << " (" << size << " bytes)\n";
        else std::cout << "nothing written to " << out << "\n";
        // Each template file once, with the projects that needed it as the outline names them.
        for (const TLeftOutFile& f : LeftOutFiles(runner.LeftOut())) {
          std::cout << "  left out: " << f.Report << ": " << f.File << ": " << f.Reason;
          if (!f.Projects.empty()) std::cout << " (for: " << JoinProjects(f.Projects) << ")";
          std::cout << "\n";
          rc = kSomeLeftOut;
        }
        for (const TInstallationFault& f : runner.InstallationFaults()) {
          std::cout << "  damaged installation file: " << f.File << ": " << f.Reason << "\n";
          rc = kSomeLeftOut;
        }
        // A damaged user's copy of a shipped report: how the shipped report comes back.
        if (!DamagedUserCopies(runner.LeftOut()).empty()) {
          const std::string_view wayBack = kUserCopyWayBack;
          std::cout << "  " << wayBack.substr(wayBack.find_first_not_of('\n')) << "\n";
        }
      }
    }
  } catch (const fs::filesystem_error& e) {
    // The library's own text is English: the file or folder and the reason in the program's words.
    std::cerr << "error: " << e.path1().string() << "（" << FailureReason(e) << "）\n";
    rc = 1;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    rc = 1;
  }
  return rc;
}
