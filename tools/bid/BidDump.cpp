// A check tool: pre-checks and loads a bid file headless into the program's own documents and
// tables (made from the ".MBDX" templates) and prints the header, the project tree and the
// document tree with row counts and totals.
//
//   bid_dump [--sys FOLDER | --program-dir FOLDER | --test-dictionary] [--rows] [--quiet] [--peak]
//            [--read-ahead on|off] FILE.ZWQ|FILE.ZWQX
//   bid_dump --make-fixture OUT.ZWQ [--utf8-names] [--utf8-project] [--stored] [--sys FOLDER]
//   bid_dump --make-large OUT.ZWQ MEGABYTES UNITS|many [--varied]
//   bid_dump --make-broken FOLDER
//   bid_dump --floor [--peak] FILE.ZWQ
//
// A file loads with the node dictionary, captions and templates the program reads: its system
// folder, found as the program finds it (the sources' share/ for a tool of the build tree).
// --sys names another folder of them; --program-dir loads with the installation files that a
// LumtrexPrinter in that folder reads; --test-dictionary with the tests' dictionary and
// captions (the layout of --make-fixture files) and the installation's templates, written to a
// temporary folder. The run's settings and ZWQX copies live in a temporary folder too, which
// every run removes, also after a failure. With --peak the last
// line gives the run's peak resident memory ("peak memory: <n> kB", the process's VmHWM), and
// a line before it what the load's memory relief read ("memory relief: <n> checks, highest
// working set read <n> kB, limit <n> MB"). The relief's limit is the program's: the setting
// "MaxMrySize" of "SYSTEM\MemoryMgr" in the user's settings of LumtrexPrinter (1000 MB when
// there is none; 0, the relief switched off, below 501).
// --read-ahead on or off reads the next document file ahead of the walk always or never, in
// place of the program's rule (where the process may run on two processors or more), to
// measure either.
// --make-large writes MEGABYTES MiB of unit-project XML (as the archive holds it, in GB2312) in
// the layout the shipped dictionary reads, rows that repeat one set of values, spread over UNITS
// unit projects, or with "many" over unit projects of the size a real project's have (about
// 2.3 MiB each: 11 at 25 MiB, 223 at 512 MiB); with --varied names, codes, texts and numbers
// differ from row to row, as in a real bid file.
// --floor does only what no load can do without: inflates every entry, converts it to UTF-8,
// parses it and touches every attribute (what a load is measured against).
// --make-broken writes the bid files the program must refuse into FOLDER and prints one line
// per file: its name, a tab, and a piece of the first message its refusal shows.
//
// Exit codes: 0 the file passed the pre-check and loaded; 1 it was refused, did not load, or an
// error stopped the run; 2 the command line was wrong.
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "biddata/tests/BidFixture.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysDir.h"
#include "biddata/BidLoadInputs.h"
#include "biddata/load/BidArchive.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidHeader.h"
#include "biddata/load/BidLoader.h"
#include "biddata/load/LoadThread.h"
#include "biddata/model/BidRecords.h"
#include "biddata/model/GenTblBase.h"
#include "doc/model/Doc.h"
#include "doc/model/SjDoc.h"
#include "doc/model/TableSettings.h"
#include "platform/process/MemoryPolicy.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/xml/XmlDom.h"
#include "startup/HeadlessStartup.h"
#include "tables/grid/TableField.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

constexpr const char* kUsage =
    "usage: bid_dump [--sys FOLDER | --program-dir FOLDER | --test-dictionary] [--rows] [--quiet] [--peak] "
    "[--read-ahead on|off] FILE.ZWQ|FILE.ZWQX\n"
    "       bid_dump --make-fixture OUT.ZWQ [--utf8-names] [--utf8-project] [--stored] [--sys FOLDER]\n"
    "       bid_dump --make-large OUT.ZWQ MEGABYTES UNITS|many [--varied]\n"
    "       bid_dump --make-broken FOLDER\n"
    "       bid_dump --floor [--peak] FILE.ZWQ\n"
    "exit codes: 0 passed and loaded, 1 refused or failed, 2 wrong command line\n";
// After a wrong word, where the whole usage would bury the error.
constexpr const char* kShortUsage = "usage: bid_dump --help lists the commands and options\n";

// A text on one line: CR and LF written as \r and \n, a backslash doubled.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

const char* IconKind(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return "warning";
    case TMsgDlgType::mtError: return "error";
    case TMsgDlgType::mtConfirmation: return "question";
    case TMsgDlgType::mtInformation: return "information";
    case TMsgDlgType::mtCustom: break;
  }
  return "message";
}

// Prints every box on one line with its caption and icon kind (nothing in quiet mode), and
// keeps the first text for the summary.
class TPrintingBox : public IMessageBoxService {
public:
  explicit TPrintingBox(bool quiet) : FQuiet(quiet) {}
  TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgButtons,
                          TMsgDlgType type) override {
    if (FFirst.empty()) FFirst = OneLine(text);
    if (!FQuiet) std::cout << "[" << caption << "] (" << IconKind(type) << ") " << OneLine(text) << "\n";
    return TModalResult::mrOk;
  }
  const std::string& First() const noexcept { return FFirst; }

private:
  bool FQuiet;
  std::string FFirst;
};

// A whole number argument, or nothing.
std::optional<int64_t> WholeNumber(std::string_view text) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The table's columns by field name, for captions and decimals.
using TFieldIndex = std::unordered_map<std::string_view, const TTableField*>;

TFieldIndex FieldsOf(TGenTblBase& table) {
  TFieldIndex index;
  const TTableFieldList& fields = table.Fields();
  for (int i = 0; i < fields.Count(); ++i) index.emplace(fields.Items(i)->name, fields.Items(i));
  return index;
}

// An amount with the decimals of its column (2 when the table has no such column); a text
// that is no number prints as it stands.
std::string Amount(std::string_view text, const TFieldIndex& fields, std::string_view name) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return OneLine(text);
  auto it = fields.find(name);
  int decimals = it == fields.end() ? 2 : std::clamp<int>(it->second->DecNum, 0, 10);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// Property captions per table code, from the node dictionary's attribute maps (caption="Prop").
using TPropCaptions = std::unordered_map<std::string, std::string>;
using TCaptionIndex = std::unordered_map<std::string, TPropCaptions>;

void CollectCaptions(platform::XmlNode node, TPropCaptions* table, TCaptionIndex& index) {
  for (platform::XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    TPropCaptions* target = table;
    if (std::string_view code = child.AttributeValue("TABLENAME"); !code.empty()) target = &index[std::string(code)];
    if (target && child.Name() == "ATTRIBUTES")
      for (platform::XmlAttribute a = child.FirstAttribute(); a; a = a.Next())
        if (a.Value() != "-") {
          // A property several row kinds fill shows all their captions: 名称/项目名称/定额名称.
          std::string& caption = (*target)[std::string(a.Value())];
          const std::string name(a.Name());
          if (caption.empty()) caption = name;
          else if (("/" + caption + "/").find("/" + name + "/") == std::string::npos) caption += "/" + name;
        }
    CollectCaptions(child, target, index);
  }
}

TCaptionIndex ReadCaptions(const std::string& dictionaryFile) {
  TCaptionIndex index;
  std::ifstream in(dictionaryFile, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::XmlDocument doc;
  try {
    doc.LoadBytes(bytes);
  } catch (const std::exception&) {
    return index;  // the loader reports a bad dictionary itself
  }
  CollectCaptions(doc.Node(), nullptr, index);
  return index;
}

// One row's filled properties, each with its caption from the node dictionary, or else its
// column caption when the table shows it.
void PrintRow(const TGenTblBaseRec& rec, const TFieldIndex& fields, const TPropCaptions* captions, int indent) {
  std::cout << std::string(indent, ' ') << "[" << rec.deep << "]";
  for (const TRecProp& p : rec.PropTable()) {
    std::string v = p.GetText(rec);
    if (v.empty() || v == "0" || v == "FALSE") continue;
    std::cout << " " << p.Name();
    std::string caption;
    if (captions)
      if (auto c = captions->find(std::string(p.Name())); c != captions->end()) caption = c->second;
    if (auto it = fields.find(p.Name()); caption.empty() && it != fields.end()) caption = it->second->Displaylabel;
    if (!caption.empty() && caption != p.Name()) std::cout << "(" << OneLine(caption) << ")";
    std::cout << "=" << OneLine(v);
  }
  std::cout << "\n";
}

// The summary of a page or sub-table: caption and code, rows, child lines, the bill's total
// rows, the cost summary's grand total and the table's bid attributes; then its sub-tables.
void PrintTable(TDataPageBase& page, int indent, bool rows, const TCaptionIndex& index,
                const TPropCaptions* captions) {
  if (auto it = index.find(page.TableName); it != index.end()) captions = &it->second;
  std::cout << std::string(indent, ' ');
  if (!page.Head.Name.empty() && page.Head.Name != page.TableName) std::cout << page.Head.Name << " ";
  std::cout << page.TableName << " (" << page.TableType() << ")";
  auto* table = ObjectAs<TGenTblBase>(&page);
  TFieldIndex fields;
  if (table) {
    fields = FieldsOf(*table);
    size_t children = 0;
    for (int32_t i = 0; i < table->RecCount(); ++i) children += table->RecByIndex(i)->childs.size();
    std::cout << ": " << table->RecCount() << " rows";
    if (children) std::cout << ", " << children << " child lines";
    for (int32_t i = 0; i < table->RecCount(); ++i) {
      auto* rec = ObjectAs<TGenTblBaseRec>(table->RecByIndex(i));
      if (auto* qd = ObjectAs<TQdbRec>(rec); qd && qd->QdType == 0)
        std::cout << ", total " << qd->Xmmc << "=" << Amount(qd->Zhhj.view(), fields, "Zhhj");
      if (rec && rec->GetValueByName("Mc1") == "工程费合计")
        std::cout << ", 工程费合计=" << rec->GetValueByName("Je");
    }
  }
  if (std::string data = page.GetAttrib("TABLESJDATA"); !data.empty()) std::cout << ", TABLESJDATA " << OneLine(data);
  std::cout << "\n";
  if (rows && table)
    for (int32_t i = 0; i < table->RecCount(); ++i) {
      auto* rec = ObjectAs<TGenTblBaseRec>(table->RecByIndex(i));
      if (!rec) continue;
      PrintRow(*rec, fields, captions, indent + 2);
      for (const auto& child : rec->childs)
        if (auto* line = ObjectAs<TGenTblBaseRec>(child.get())) PrintRow(*line, fields, captions, indent + 4);
    }
  for (int i = 0; TDataPageBase* sub = page.GetSubTable(i); ++i) PrintTable(*sub, indent + 2, rows, index, captions);
}

// Elapsed seconds on standard error while a long load runs, when that is a terminal.
class TLoadTicker {
public:
  explicit TLoadTicker(const std::string& file) {
    if (!::isatty(STDERR_FILENO)) return;
    FThread = std::thread([this, file] {
      const auto start = std::chrono::steady_clock::now();
      while (!FDone.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        if (s.count() >= 1 && !FDone.load()) {
          std::fprintf(stderr, "\r正在调入 %s … %lld s", file.c_str(), static_cast<long long>(s.count()));
          FShown = true;
        }
      }
    });
  }
  ~TLoadTicker() {
    FDone = true;
    if (FThread.joinable()) FThread.join();
    if (FShown) std::fputs("\n", stderr);
  }

private:
  std::atomic<bool> FDone{false};
  bool FShown = false;
  std::thread FThread;
};

// The tool's box service, made before the start-up binds it.
std::shared_ptr<TPrintingBox>& DumpBox() {
  static std::shared_ptr<TPrintingBox> box;
  return box;
}

// The tool's own services: boxes go to standard output, and the main thread runs a plain event
// loop for the load thread's calls.
void BindDumpServices(TBindings& bindings) {
  bindings.Bind<BMessageBox>(DumpBox());
  bindings.Bind<BMainThreadDispatcher>(std::make_shared<TEventLoopDispatcher>());
}

// The tool's start-up.
constexpr TStartupStep kBidDumpStartup[] = {
    {"bid_dump", BindDumpServices},
    {"headless", RunHeadlessStartup},
};

struct TOptions {
  std::string Sys, ProgramDir, File, Make, Large, Broken;
  std::string LargeMegabytes, LargeUnits, ReadAhead;
  bool Rows = false, Quiet = false, Peak = false, Utf8Names = false, Utf8Project = false, Stored = false;
  bool Varied = false, Floor = false, TestDictionary = false;
};

// Reads the command line; nullopt after a usage message.
std::optional<TOptions> ParseArgs(int argc, char** argv, int& rc) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      rc = kExitOk;
      return std::nullopt;
    } else if (a == "--sys") ok = value(o.Sys);
    else if (a == "--program-dir") ok = value(o.ProgramDir);
    else if (a == "--rows") o.Rows = true;
    else if (a == "--quiet") o.Quiet = true;
    else if (a == "--peak") o.Peak = true;
    else if (a == "--utf8-names") o.Utf8Names = true;
    else if (a == "--utf8-project") o.Utf8Project = true;
    else if (a == "--stored") o.Stored = true;
    else if (a == "--varied") o.Varied = true;
    else if (a == "--floor") o.Floor = true;
    else if (a == "--test-dictionary") o.TestDictionary = true;
    else if (a == "--read-ahead") ok = value(o.ReadAhead) && (o.ReadAhead == "on" || o.ReadAhead == "off");
    else if (a == "--make-fixture") ok = value(o.Make);
    else if (a == "--make-broken") ok = value(o.Broken);
    else if (a == "--make-large") ok = value(o.Large) && value(o.LargeMegabytes) && value(o.LargeUnits);
    else if (!a.empty() && a[0] == '-') {
      std::cerr << "bid_dump: unknown option '" << a << "'\n" << kShortUsage;
      rc = kExitUsage;
      return std::nullopt;
    } else if (o.File.empty()) o.File = a;
    else ok = false;
    if (!ok) {
      std::cerr << "bid_dump: wrong arguments near '" << a << "'\n" << kShortUsage;
      rc = kExitUsage;
      return std::nullopt;
    }
  }
  if (o.File.empty() && o.Make.empty() && o.Large.empty() && o.Broken.empty()) {
    std::cerr << kUsage;
    rc = kExitUsage;
    return std::nullopt;
  }
  if (!o.File.empty() && int(!o.Sys.empty()) + int(!o.ProgramDir.empty()) + int(o.TestDictionary) > 1) {
    std::cerr << "bid_dump: --sys, --program-dir and --test-dictionary each name the installation: give one\n"
              << kShortUsage;
    rc = kExitUsage;
    return std::nullopt;
  }
  return o;
}

int MakeLarge(const TOptions& o) {
  std::optional<int64_t> mb = WholeNumber(o.LargeMegabytes), units = WholeNumber(o.LargeUnits);
  if (o.LargeUnits == "many" && mb && *mb > 0 && *mb <= (int64_t{1} << 20)) units = bid_fixture::ManyUnitsOf(*mb << 20);
  if (!mb || *mb <= 0 || *mb > (int64_t{1} << 20)) {
    std::cerr << "bid_dump: MEGABYTES '" << o.LargeMegabytes << "' is not a whole number from 1\n";
    return kExitFailed;
  }
  if (!units || *units <= 0 || *units > 100000) {
    std::cerr << "bid_dump: UNITS '" << o.LargeUnits << "' is neither a whole number from 1 to 100000 nor \"many\"\n";
    return kExitFailed;
  }
  const std::string aside = o.Large + ".part";
  auto removeAside = platform::ScopeFail([&] {
    std::error_code ec;
    fs::remove(aside, ec);
  });
  int64_t n = bid_fixture::BuildLargeBidFile(aside, *mb << 20, static_cast<int>(*units), o.Varied,
                                             bid_fixture::TLargeLayout::Shipped);
  fs::rename(aside, o.Large);
  std::cout << "wrote " << o.Large << " with " << n << " rows\n";
  return kExitOk;
}

int MakeFixture(const TOptions& o) {
  bid_fixture::TBidOptions b;
  b.Utf8Names = o.Utf8Names;
  b.ProjectUtf8 = o.Utf8Project;
  b.Stored = o.Stored;
  bid_fixture::WriteFile(o.Make, bid_fixture::BuildBidFile(b));
  if (!o.Sys.empty()) bid_fixture::WriteSystemFolder(o.Sys);
  std::cout << "wrote " << o.Make << "\n";
  return kExitOk;
}

int MakeBroken(const TOptions& o) {
  fs::create_directories(o.Broken);
  for (const bid_fixture::TBrokenBidFile& f : bid_fixture::BrokenBidFiles()) {
    bid_fixture::WriteFile((fs::path(o.Broken) / f.Name).string(), f.Bytes);
    std::cout << f.Name << "\t" << f.Refusal << "\n";
  }
  return kExitOk;
}

int Dump(const TOptions& o, const std::string& workFolder) {
  // Read before the run's settings go to its own folder: the tool leaves no settings file behind.
  // The memory relief's limit is the one the program's load takes.
  const int32_t reliefLimitMB = ProgramMemoryLimitMB("LumtrexPrinter");
  ::setenv("XDG_CONFIG_HOME", (workFolder + "config").c_str(), 1);
  std::unique_ptr<bid_fixture::TInstalledSystem> installed;
  std::string dictionary, templates;  // the installation to load with
  if (!o.ProgramDir.empty()) {
    // The folders a program in that folder would use, with no settings naming others.
    TSysDir program(o.ProgramDir + "/LumtrexPrinter");
    dictionary = program.System() + "LoadXmlDictionarySet_QD.xml";
    templates = program.MbDef();
    if (!o.Quiet) std::cout << "system folder " << program.System() << "\n";
  } else if (o.TestDictionary) {
    installed = std::make_unique<bid_fixture::TInstalledSystem>(workFolder + "sys", LUMTREX_SHARE_DIR);
    dictionary = installed->Sys() + kBidDictionaryName;
    templates = installed->Sys();
  } else if (!o.Sys.empty()) {
    dictionary = o.Sys + "/" + kBidDictionaryName;
    templates = o.Sys + "/";
  } else {
    // The program's own system folder and templates, as its open command reads them.
    dictionary = SysDir().System() + kBidDictionaryName;
    templates = SysDir().MbDef();
  }
  DumpBox() = std::make_shared<TPrintingBox>(o.Quiet);
  const std::shared_ptr<TPrintingBox> box = DumpBox();
  RunStartup(kBidDumpStartup);
  auto unbind = platform::ScopeExit([] { Bindings().Unbind<BMainThreadDispatcher>(); });

  // A ZWQX is opened as the program opens it: its bid file is copied out and loaded.
  // What is told about the copy names it as the program does: "<the ZWQX> 中的 招标控制价.ZWQ".
  const std::string copy = UnpackBidArchive(o.File, workFolder);
  auto named = [&](std::string_view text) { return NamedAsOpened(std::string(text), copy, o.File); };
  TBidLoadContext context(copy, dictionary, templates);
  // The pre-check's and the load's notices print as the boxes do, on the main thread.
  context.Ask = [box, named](const TBidNotice& n) {
    TModalResult answer = TModalResult::mrOk;
    SendToMainThread([&] { answer = box->MessageBox(named(n.Text), n.Caption, n.Buttons, n.Type); });
    return answer;
  };
  TakeProcessLoadInputs(context);
  context.MemoryLimitMB = reliefLimitMB;
  if (!o.ReadAhead.empty()) context.ReadAhead = o.ReadAhead == "on" ? TBidReadAhead::On : TBidReadAhead::Off;
  bool passed = false;
  try {
    passed = CheckBidFile(context);
  } catch (const std::exception& e) {
    throw std::runtime_error(named(e.what()));
  }
  const TPrjInfoMgr& h = context.Header;
  if (!o.Quiet) {
    std::cout << "pre-check: " << (passed ? "passed" : "refused") << ", open mode " << context.OpenMode << "\n";
    if (passed)
      std::cout << "project " << h.Xmbh << " " << h.Xmmc << ", data type " << h.Jjlx << " "
                << DataTypeName(h.Jjlx) << ", standard " << h.Bzmc << " " << h.Bbh << "\n";
  }
  if (!passed) {
    std::cout << "summary: " << o.File << ": refused" << (box->First().empty() ? "" : ": " + box->First()) << "\n";
    return kExitFailed;
  }
  if (!o.Quiet)
    for (int32_t i = 0; i < h.GcTree.Count(); ++i) {
      const TZivGcTreeRec* r = h.GcTree.Item(i);
      std::cout << std::string(2 * r->deep, ' ') << r->GcName << " [" << named(r->FileName) << "] "
                << (r->FileExists ? "present" : "MISSING") << "\n";
    }
  // The loaded documents stay until the process ends, which gives their memory back at once,
  // as a compiler leaves its own to the system: freeing every row of a large project one by
  // one (closing it) would add a tenth to the run, and the tool's run is the opening of a file.
  // Held by a static pointer, they are not taken for a leak (volatile: a pointer only written
  // would be left out by the compiler, and the leak checker would find nothing holding them).
  static TSjDoc* volatile keptUntilExit = nullptr;
  keptUntilExit = new TSjDoc;
  TSjDoc& set = *keptUntilExit;
  set.SetTableSettings(ProcessTableSettings());  // as the program's window hands them
  bool loaded = false;
  std::optional<bid_fixture::TReliefWatch> relief;
  if (o.Peak) {
    relief.emplace();
    context.WorkingSetProbe = relief->Probe();
  }
  {
    TZivLoadSjdataThread thread(ProcessLoadMainThread());
    {
      TLoadTicker ticker(o.File);
      // Events handled as often as the program handles them: the load's notices and its end
      // wake the main thread at once in any case.
      loaded = RunBidLoad(thread, context, set);
    }
    if (!o.Quiet) {
      std::cout << "load: " << (loaded ? "ok" : "failed") << ", " << set.Count() << " documents\n";
      for (const std::string& n : thread.LoadNotes()) std::cout << "  note: " << OneLine(named(n)) << "\n";
    }
  }
  if (relief) {
    std::cout << "memory relief: " << relief->Checks() << " checks, highest working set read " << relief->HighestKb()
              << " kB, limit " << context.MemoryLimitMB << " MB\n";
    relief.reset();
  }
  const TCaptionIndex captions = o.Rows ? ReadCaptions(dictionary) : TCaptionIndex{};
  if (!o.Quiet)
    for (int32_t i = 0; i < set.Count(); ++i) {
      TDoc* d = set.DocByIndex(i);
      std::cout << std::string(2 * d->Level, ' ') << d->Head.Name << " (level " << d->Level << ")\n";
      for (int32_t p = 0; p < d->TableCount(); ++p) PrintTable(*d->GetTable(p), 2 * d->Level + 2, o.Rows, captions, nullptr);
    }
  std::cout << "summary: " << o.File << ": " << (loaded ? "passed, loaded " : "passed, load failed, ") << set.Count()
            << " documents\n";
  return loaded ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  int rc = kExitOk;
  std::optional<TOptions> options = ParseArgs(argc, argv, rc);
  if (!options) return rc;
  std::string workFolder;
  try {
    if (!options->Large.empty()) return MakeLarge(*options);
    if (!options->Make.empty()) return MakeFixture(*options);
    if (!options->Broken.empty()) return MakeBroken(*options);
    if (options->Floor) {
      platform::KeepWorkingSets();  // as the program's start-up does
      std::cout << "floor: " << bid_fixture::ReadBidFileFloor(options->File) << " bytes of names and values\n";
      if (options->Peak) std::cout << "peak memory: " << bid_fixture::SelfStatusKb("VmHWM:") << " kB\n";
      return kExitOk;
    }
    // What runs killed half-way left in the temporary folder goes before this run's is made.
    const std::string tmp = platform::TemporaryFolder();
    if (const int error = platform::CreateMarkedFolder(tmp, "bid-dump", workFolder))
      throw std::runtime_error(WithSystemReason("无法创建目录 " + tmp, error));
    rc = Dump(*options, workFolder);
  } catch (const std::exception& e) {
    std::cerr << "bid_dump: " << OneLine(e.what()) << "\n";
    rc = kExitFailed;
  }
  if (!workFolder.empty()) {
    std::error_code ec;
    fs::remove_all(workFolder, ec);  // never follows links
  }
  if (options->Peak) std::cout << "peak memory: " << bid_fixture::SelfStatusKb("VmHWM:") << " kB\n";
  return rc;
}
