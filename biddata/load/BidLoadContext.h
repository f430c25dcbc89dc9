// What opening one bid file carries from the pre-check to the load: the archive, opened once;
// its "Project", inflated and parsed once; the header the pre-check read from it; the node
// dictionary and template folder to load with; the open mode. Whoever opens a file fills the
// first fields, the pre-check the rest, and the load thread takes it to the loader. The
// program's shared header (PrjInfoMgr) is no business of either: the open command copies the
// context's header there once the file passed. Neither the pre-check nor the load shows a
// message box: what they have to tell the user goes through the context's Ask, which the main
// window fills with its message box and the tools with their printing. Nor do they read a
// setting or slot of the process: what a load needs of it (the working-set probe and memory
// limit of the relief, the schema check, the active document, the busy form) comes in the
// context too, as its opener gives it (see TakeProcessLoadInputs in biddata/BidLoadInputs.h).
//
//   TBidLoadContext context(file, system + kBidDictionaryName, templates);   // open mode 0
//   if (CheckBidFile(context)) RunBidLoad(thread, context, set);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/core/services/UiServices.h"
#include "biddata/load/BidHeader.h"
#include "platform/files/ZipArchive.h"
#include "platform/xml/XmlDom.h"

// The node dictionary's file name in the system folder.
inline constexpr const char* kBidDictionaryName = "LoadXmlDictionarySet_QD.xml";

// What the pre-check or the load tells the user: the text, and the box it would be shown in.
struct TBidNotice {
  std::string Text;
  std::string Caption;
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  TMsgDlgButtons Buttons = TMsgDlgButtons::mbOK;
};
class IBidSchemaCheck;  // BidLoader.h
class TDoc;

// Tells the user a notice and gives the answer. Called on the thread that runs the pre-check or
// the load (the load thread's for a load run there), and the pre-check or load waits for it.
using TBidAsk = std::function<TModalResult(const TBidNotice&)>;
// Shows the busy form with its number label at `number`, or hides it.
using TBidProgress = std::function<void(bool show, int32_t number)>;

// The memory relief's limit in MB when the opener gives none: the setting's own default.
inline constexpr int32_t kBidReliefLimitMB = 1000;
// About how many bytes of a large document file's text a load parses at a time, so that the
// nodes of the whole file are never held beside its rows (see platform::XmlDocument::InParts).
inline constexpr size_t kBidXmlPartBytes = size_t{256} << 10;

enum class TBidReadAhead : uint8_t { Auto, On, Off };

struct TBidLoadContext {
  // The file to load with the dictionary and template folder to load it with (a separator is
  // added to the folder when it has none), and who tells the user (Ask).
  TBidLoadContext(std::string fileName, std::string dictionaryFile, std::string templateFolder, TBidAsk ask = {});

  std::string FileName;        // the ZWQ file (for a ZWQX, its bid file copied out)
  std::string DictionaryFile;  // the node dictionary; the captions file lies beside it
  std::string TemplateFolder;  // the ".MBDX" templates; ends with "/"
  // The open mode: 1 bill of quantities, 2 tender control price, 3 bid price, 4 other data (any
  // other value accepts every type); 0 derives it from the file's data type (see
  // BidOpenModeOfDataType), which the pre-check then stores here.
  int32_t OpenMode = 0;
  // Who tells the user; without one notices go unseen and get DefaultMessageBoxAnswer.
  TBidAsk Ask;

  // Hands a notice to Ask and gives its answer.
  TModalResult Tell(std::string text, std::string caption, TMsgDlgType type,
                    TMsgDlgButtons buttons = TMsgDlgButtons::mbOK) const;

  // What the load takes of its opener's process; each default is what a process that bound
  // and set nothing has.
  // The working set in KB the memory relief compares with its limit; none measures the
  // process's resident size.
  std::function<int64_t()> WorkingSetProbe;
  // The memory relief's limit in MB, as MemoryLimitMB gives the setting ("MaxMrySize" of
  // "SYSTEM\MemoryMgr"); 0 switches the relief off.
  int32_t MemoryLimitMB = kBidReliefLimitMB;
  // The schema check a load with NeedCheck runs on every XML file; none: not available.
  std::shared_ptr<IBidSchemaCheck> SchemaCheck;
  // The document of the main window's active document window, which the relief keeps; none
  // keeps none.
  std::function<TDoc*()> ActiveChildDoc;
  // The busy form RunBidLoad shows while the load runs (on the main thread); none shows nothing.
  TBidProgress Progress;
  // About how many bytes of a document file's text are parsed at a time; 0 parses every file
  // whole.
  size_t XmlPartBytes = kBidXmlPartBytes;
  // Whether the next document file is read on a thread of its own while the load walks the
  // current one (until the memory relief unloads documents): Auto where that shortens the load
  // (where the process may run on two processors or more), On and Off always and never.
  TBidReadAhead ReadAhead = TBidReadAhead::Auto;

  // Filled by the pre-check: the open archive, "Project" parsed (empty when it could not be),
  // and the project header read from it (as far as it could be read).
  std::unique_ptr<platform::ZipArchive> Archive;
  platform::XmlDocument Project;
  TPrjInfoMgr Header;
};

// How many times this process inflated and parsed a bid file's "Project" (pre-check and load
// together): once per open.
uint64_t ProjectXmlParses();
void CountProjectXmlParse();
