// Writes bid archives and the installation files the loader reads, for tests, the fuzz target
// and the command-line tool: the bid file of the fixture set (total project, one single and
// one unit project), its node dictionary and captions file, and archives with chosen entry
// names, flags and kinds (links, escaping names) that no well-behaved zipper writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "biddata/load/BidLoadContext.h"

namespace bid_fixture {

// One entry of a raw archive. `Name` is the exact byte sequence stored.
struct TRawEntry {
  std::string Name;
  std::string Data;
  bool Utf8Flag = false;   // general purpose bit 11
  bool Symlink = false;    // a Unix symbolic link whose target is Data
  bool Deflate = true;     // deflated, else stored
  // Data is a raw deflate stream already, written as it stands, which inflates to
  // `InflatedSize` bytes with the CRC `InflatedCrc`.
  bool PreDeflated = false;
  uint32_t InflatedSize = 0;
  uint32_t InflatedCrc = 0;
};

// The bytes of a zip archive holding the entries in order.
std::string BuildZip(const std::vector<TRawEntry>& entries);
void WriteFile(const std::string& path, const std::string& bytes);

// How the fixture bid file is written.
struct TBidOptions {
  bool Utf8Names = false;        // entry names in UTF-8 with the flag, else code page 936
  bool ProjectUtf8 = false;      // "Project" declared and encoded UTF-8, else GB2312
  bool ProjectMislabelled = false;  // "Project" declared UTF-8 but written in GB2312
  std::string ProjectXml;        // replaces the standard "Project" text when not empty (UTF-8)
  bool WithProject = true;       // write the "Project" entry
  bool Stored = false;           // store the entries instead of deflating them
  std::string UnitEntryName = "@_DW1.xml";  // the name the unit file is stored under
  std::vector<TRawEntry> Extra;  // appended as given
};

// The "Project" text of the fixture set (UTF-8, declared GB2312).
std::string ProjectXmlText();
// The fixture set with two more unit projects in its single project after the first, 1号楼安装
// and 1号楼给排水, in files "@_DW2.xml" and "@_DW3.xml" with the first one's text.
TBidOptions ThreeUnitProjects();
// "@_DX1.xml" and "@_DW1.xml" (UTF-8 text, declared GB2312).
std::string SingleXmlText();
std::string UnitXmlText();
// The node dictionary "LoadXmlDictionarySet_QD.xml" (UTF-8).
std::string DictionaryText();
// The captions file "XMLFileInfor.ini" (code page 936 bytes).
std::string CaptionsIniBytes();

// The fixture bid archive's bytes.
std::string BuildBidFile(const TBidOptions& options = {});

// Writes the dictionary, the captions file and the templates "工程总项目", "单项工程" and
// "单位工程" (".MBDX": one line per table, "NAME=TYPE"; the unit document has the project
// feature table "Q_XMXX" of type 25011) into `sysFolder` (made when missing).
void WriteSystemFolder(const std::string& sysFolder);

// The tests' Ask of a load context: hands every notice to the bound message box (a recording
// one in the tests that look at them) on the main thread, as the program's open command does.
TBidAsk AskTheBoundBox();

// Writes the system folder into `folder` + "/sys/", whose dictionary and templates the contexts
// it makes load with. With `templateFolder` the
// three ".MBDX" templates are copied from there (the installation's share/ folder) in place of
// the simple ones.
class TInstalledSystem {
public:
  explicit TInstalledSystem(const std::string& folder, const std::string& templateFolder = {});
  TInstalledSystem(const TInstalledSystem&) = delete;
  TInstalledSystem& operator=(const TInstalledSystem&) = delete;
  // The system folder, ending with "/".
  const std::string& Sys() const noexcept { return FSys; }
  // A load context of `file` with this system folder's dictionary and templates that tells
  // through AskTheBoundBox.
  TBidLoadContext Context(std::string file) const;

private:
  std::string FSys;
};

// The element and attribute names of a large bid file: the tests' node dictionary's
// (DictionaryText), or the layout the dictionary the installation ships reads
// (share/LoadXmlDictionarySet_QD.xml: "分部分项工程量清单", "项目特征", "人材机汇总" …).
enum class TLargeLayout { Fixture, Shipped };

// A synthetic bid file spread over `unitCount` unit projects; returns the number of table rows
// written (divisions, bill items, quota items, materials and resources). In the fixture's layout
// `targetBytes` is the unit projects' XML as UTF-8 (about 0.7 of it as the archive holds it, in
// GB2312); in the shipped layout it is their XML as the archive holds it. The rows repeat the
// same values (the entries deflate over 100:1); with `varied` names, codes, texts, quantities and
// prices vary from row to row as in a real bid file, the same for every run.
int64_t BuildLargeBidFile(const std::string& path, int64_t targetBytes, int unitCount, bool varied = false,
                          TLargeLayout layout = TLargeLayout::Fixture);
// The unit projects a large file of `targetBytes` has when they are of the size a real project's
// are, about 2.3 MiB of XML each (11 at 25 MiB, 223 at 512 MiB): a large real project is many
// of them, not a few very large ones.
int ManyUnitsOf(int64_t targetBytes);

// A bid file the program must refuse, as a user may pick one: not an archive, cut short, a
// ZWQX whose bid file is none, a "Project" the pre-check turns down, an archive whose entries
// would land outside the load's folder. The table serves the check tool's test, the main
// window's test and the program's run under a virtual X server alike.
struct TBrokenBidFile {
  std::string Name;       // the file's name; its extension says ZWQ or ZWQX
  std::string Bytes;      // what it holds
  std::string Refusal;    // a piece of the first message the user gets
};
std::vector<TBrokenBidFile> BrokenBidFiles();
// The archive with one byte in the middle of the stored data of the entry named `entryName`
// (its first local header) changed, so the entry no longer unpacks or fails its checksum.
std::string FlipByteInEntry(std::string zip, const std::string& entryName);

// The names in the program's temporary folder, sorted: a load leaves nothing new there.
std::vector<std::string> TmpNames();

// A number of this process's /proc/self/status in KiB ("VmHWM:", "VmRSS:"); -1 when absent.
int64_t SelfStatusKb(std::string_view key);

// Counts the memory relief's checks of the loads whose context has its Probe, and keeps the
// highest working set they read: the figure the relief compares with its limit, measured as
// the program measures it.
class TReliefWatch {
public:
  TReliefWatch() = default;
  TReliefWatch(const TReliefWatch&) = delete;
  TReliefWatch& operator=(const TReliefWatch&) = delete;
  // The working-set probe for a load context (it may outlive the watch).
  std::function<int64_t()> Probe() const;
  int64_t Checks() const noexcept { return FSeen->Checks.load(); }
  int64_t HighestKb() const noexcept { return FSeen->HighestKb.load(); }

private:
  struct TSeen {
    std::atomic<int64_t> Checks{0};
    std::atomic<int64_t> HighestKb{0};
  };
  std::shared_ptr<TSeen> FSeen = std::make_shared<TSeen>();
};

// The floor a load of `path` cannot beat: every entry inflated, converted from code page 936
// to UTF-8 (piece by piece, as the loader does), parsed in place with the XML layer and every
// attribute touched; returns the bytes of the names and values touched. Callers keep working
// sets as the program does (platform::KeepWorkingSets).
size_t ReadBidFileFloor(const std::string& path);

}  // namespace bid_fixture
