// What opening one bid file carries from the pre-check to the load: the archive, opened once;
// its "Project", inflated and parsed once; the header the pre-check read from it; the node
// dictionary and template folder to load with; the open mode. Whoever opens a file fills the
// first fields, the pre-check the rest, and the load thread takes it to the loader. The
// program's shared header (PrjInfoMgr) is no business of either: the open command copies the
// context's header there once the file passed.
//
//   TBidLoadContext context(file, system + kBidDictionaryName, templates);   // open mode 0
//   if (CheckBidFile(context)) RunBidLoad(thread, context, set);
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "biddata/load/BidHeader.h"
#include "platform/XmlDom.h"
#include "platform/ZipArchive.h"

// The node dictionary's file name in the system folder.
inline constexpr const char* kBidDictionaryName = "LoadXmlDictionarySet_QD.xml";

struct TBidLoadContext {
  // The file to load with the dictionary and template folder to load it with (a separator is
  // added to the folder when it has none).
  TBidLoadContext(std::string fileName, std::string dictionaryFile, std::string templateFolder);

  std::string FileName;        // the ZWQ file (for a ZWQX, its bid file copied out)
  std::string DictionaryFile;  // the node dictionary; the captions file lies beside it
  std::string TemplateFolder;  // the ".MBDX" templates; ends with "/"
  // The open mode: 1 bill of quantities, 2 tender control price, 3 bid price, 4 other data (any
  // other value accepts every type); 0 derives it from the file's data type (see
  // BidOpenModeOfDataType), which the pre-check then stores here.
  int32_t OpenMode = 0;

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
