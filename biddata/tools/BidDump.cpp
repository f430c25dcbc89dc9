// A test tool: pre-checks and loads a bid file headless into the program's own documents and
// tables (made from the ".MBDX" templates) and prints the header, the project tree and the
// document tree with row counts and totals.
//
//   bid_dump [--sys FOLDER] [--rows] FILE.ZWQ
//   bid_dump --make-fixture OUT.ZWQ [--utf8-names] [--utf8-project] [--stored] [--sys FOLDER]
//   bid_dump --make-large OUT.ZWQ MEGABYTES UNITS
//
// Without --sys a temporary folder gets the fixture's dictionary and captions and the
// installation's templates from share/. --rows prints every row's filled properties.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "BidFixture.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "doc/Doc.h"
#include "doc/SjDoc.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidHeader.h"
#include "biddata/load/BidLoader.h"
#include "biddata/model/BidRecords.h"
#include "biddata/model/GenTblBase.h"
#include "biddata/load/LoadThread.h"
#include "startup/HeadlessStartup.h"

namespace {

// Prints every box instead of showing it.
class TPrintingBox : public IMessageBoxService {
public:
  TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgButtons,
                          TMsgDlgType) override {
    std::cout << "[" << caption << "] " << text << "\n";
    return TModalResult::mrOk;
  }
};

// The tool's own services: boxes go to standard output, and the main thread runs a plain event
// loop for the load thread's calls.
void BindDumpServices(TBindings& bindings) {
  bindings.Bind<BMessageBox>(std::make_shared<TPrintingBox>());
  bindings.Bind<BMainThreadDispatcher>(std::make_shared<TEventLoopDispatcher>());
}

// The tool's start-up.
constexpr TStartupStep kBidDumpStartup[] = {
    {"bid_dump", BindDumpServices},
    {"headless", RunHeadlessStartup},
};

int Usage() {
  std::cerr << "usage: bid_dump [--sys FOLDER] [--rows] FILE.ZWQ\n"
               "       bid_dump --make-fixture OUT.ZWQ [--utf8-names] [--utf8-project] [--stored] [--sys FOLDER]\n"
               "       bid_dump --make-large OUT.ZWQ MEGABYTES UNITS\n";
  return 2;
}

// One row's filled properties.
void PrintRow(const TGenTblBaseRec& rec, int indent) {
  std::cout << std::string(indent, ' ') << "[" << rec.deep << "]";
  for (const TRecProp& p : rec.PropTable()) {
    std::string v = p.GetText(rec);
    if (!v.empty() && v != "0" && v != "FALSE") std::cout << " " << p.Name() << "=" << v;
  }
  std::cout << "\n";
}

// The summary of a page or sub-table: rows, child lines, the bill's total rows, the cost
// summary's grand total and the table's bid attributes; then its sub-tables.
void PrintTable(TDataPageBase& page, int indent, bool rows) {
  std::cout << std::string(indent, ' ') << page.TableName << " (" << page.TableType() << ")";
  if (auto* table = ObjectAs<TGenTblBase>(&page)) {
    size_t children = 0;
    for (int32_t i = 0; i < table->RecCount(); ++i) children += table->RecByIndex(i)->childs.size();
    std::cout << ": " << table->RecCount() << " rows";
    if (children) std::cout << ", " << children << " child lines";
    for (int32_t i = 0; i < table->RecCount(); ++i) {
      auto* rec = ObjectAs<TGenTblBaseRec>(table->RecByIndex(i));
      if (auto* qd = ObjectAs<TQdbRec>(rec); qd && qd->QdType == 0)
        std::cout << ", total " << qd->Xmmc << "=" << qd->Zhhj;
      if (rec && rec->GetValueByName("Mc1") == "工程费合计")
        std::cout << ", 工程费合计=" << rec->GetValueByName("Je");
    }
  }
  if (std::string data = page.GetAttrib("TABLESJDATA"); !data.empty()) std::cout << ", TABLESJDATA " << data;
  std::cout << "\n";
  if (rows)
    if (auto* table = ObjectAs<TGenTblBase>(&page))
      for (int32_t i = 0; i < table->RecCount(); ++i) {
        auto* rec = ObjectAs<TGenTblBaseRec>(table->RecByIndex(i));
        if (!rec) continue;
        PrintRow(*rec, indent + 2);
        for (const auto& child : rec->childs)
          if (auto* line = ObjectAs<TGenTblBaseRec>(child.get())) PrintRow(*line, indent + 4);
      }
  for (int i = 0; TDataPageBase* sub = page.GetSubTable(i); ++i) PrintTable(*sub, indent + 2, rows);
}

}  // namespace

int main(int argc, char** argv) {
  std::string sys, file, make;
  bool rows = false, utf8Names = false, utf8Project = false, stored = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--sys" && i + 1 < argc) sys = argv[++i];
    else if (a == "--rows") rows = true;
    else if (a == "--utf8-names") utf8Names = true;
    else if (a == "--utf8-project") utf8Project = true;
    else if (a == "--stored") stored = true;
    else if (a == "--make-fixture" && i + 1 < argc) make = argv[++i];
    else if (a == "--make-large" && i + 3 < argc) {
      int64_t n = bid_fixture::BuildLargeBidFile(argv[i + 1], std::stoll(argv[i + 2]) << 20, std::stoi(argv[i + 3]));
      std::cout << "wrote " << argv[i + 1] << " with " << n << " rows\n";
      return 0;
    } else if (!a.empty() && a[0] != '-') file = a;
    else return Usage();
  }
  try {
    if (!make.empty()) {
      bid_fixture::TBidOptions o;
      o.Utf8Names = utf8Names;
      o.ProjectUtf8 = utf8Project;
      o.Stored = stored;
      bid_fixture::WriteFile(make, bid_fixture::BuildBidFile(o));
      if (!sys.empty()) bid_fixture::WriteSystemFolder(sys);
      std::cout << "wrote " << make << "\n";
      return 0;
    }
    if (file.empty()) return Usage();
    std::string tempFolder;
    std::unique_ptr<bid_fixture::TInstalledSystem> installed;
    if (sys.empty()) {
      tempFolder = std::filesystem::temp_directory_path() / ("bid-dump-" + std::to_string(::getpid()));
      installed = std::make_unique<bid_fixture::TInstalledSystem>(tempFolder, LUMTREX_SHARE_DIR);
    } else {
      SetDictionarySetFile(sys + "/LoadXmlDictionarySet_QD.xml");
      SetMbDirPath(sys + "/");
    }
    RunStartup(kBidDumpStartup);

    SetBidOpenMode(0);
    bool passed = CheckBidFile(file);
    const TPrjInfoMgr& h = PrjInfoMgr();
    std::cout << "pre-check: " << (passed ? "passed" : "refused") << ", open mode " << BidOpenMode() << "\n"
              << "project " << h.Xmbh << " " << h.Xmmc << ", data type " << h.Jjlx << " "
              << DataTypeName(h.Jjlx) << ", standard " << h.Bzmc << " " << h.Bbh << "\n";
    for (int32_t i = 0; i < h.GcTree.Count(); ++i) {
      const TZivGcTreeRec* r = h.GcTree.Item(i);
      std::cout << std::string(2 * r->deep, ' ') << r->GcName << " [" << r->FileName << "] "
                << (r->FileExists ? "present" : "MISSING") << "\n";
    }
    TSjDoc set;
    int rc = 0;
    {
      TZivLoadSjdataThread thread;
      bool loaded = RunBidLoad(thread, file, set, nullptr, std::chrono::milliseconds(10));
      std::cout << "load: " << (loaded ? "ok" : "failed") << ", " << set.Count() << " documents\n";
      for (const std::string& n : thread.LoadNotes()) std::cout << "  note: " << n << "\n";
      rc = loaded ? 0 : 1;
    }
    for (int32_t i = 0; i < set.Count(); ++i) {
      TDoc* d = set.DocByIndex(i);
      std::cout << std::string(2 * d->Level, ' ') << d->Head.Name << " (level " << d->Level << ")\n";
      for (int32_t p = 0; p < d->TableCount(); ++p) PrintTable(*d->GetTable(p), 2 * d->Level + 2, rows);
    }
    Bindings().Unbind<BMainThreadDispatcher>();
    installed.reset();
    if (!tempFolder.empty()) std::filesystem::remove_all(tempFolder);
    return rc;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
