// What the tables of a document set read of the program: the settings file (the row-colour lists
// of the tables, the supplementary material codes), the user's settings (the table hint style,
// whether supplementary materials show), the two "System" switches the grid tables take when
// they are made, the box the set's documents tell a failure in (a page that does not initialise,
// a document read only partly) and the XML cache of the pages' scripts. Whoever makes a document
// set (the main window, the tools) hands it the settings (TAllDoc::SetTableSettings); a set
// without them, and a table outside every set, reads the process's (ProcessTableSettings).
//
//   set.SetTableSettings(ProcessTableSettings());
//   const TTableSettings settings = TableSettingsOf(doc);   // in a table: its document's
#pragma once

#include <memory>

#include "macro/funcs/XmlManager.h"

class IMessageBoxService;
class TDoc;
class TRegSysIni;
class TSysIni;

// The "System" values "AutoSplitCell" and "AutoRowHeight" of the user's settings as the program
// started.
struct TTableSwitches {
  bool AutoSplitCell = false;
  bool AutoRowHeight = false;
};

struct TTableSettings {
  // The settings file: section "ColorDef" + a table's name, section "BCCLDM".
  TSysIni* Ini = nullptr;
  // The user's settings: "System" value "TableHint", "system" value "ShowBccl".
  TRegSysIni* Reg = nullptr;
  TTableSwitches Switches;
  // The box the set's documents and pages tell a failure in; none: the process's.
  std::shared_ptr<IMessageBoxService> Box;
  // The XML documents the scripts of the set's pages open (their XML functions); none: the
  // process's, when a script first needs it.
  ComPtr<IXmlManager> Xml;
};

// The switches as the process read them the first time they were asked for: once per process.
// Each call counts as a read of the process (platform::NoteProcessRead).
TTableSwitches ProcessTableSwitches();
// The process's stores and switches.
TTableSettings ProcessTableSettings();

// The settings of the document's set (or of the set the document is made for), else the
// process's.
TTableSettings TableSettingsOf(const TDoc* doc);
// The switches of the document's set, else the process's.
TTableSwitches TableSwitchesOf(const TDoc* doc);
// The box of the settings (of the document's set), else the process's (MessageBoxService).
std::shared_ptr<IMessageBoxService> BoxIn(const TTableSettings* settings);
std::shared_ptr<IMessageBoxService> BoxOf(const TDoc* doc);
// The XML cache of the document's set; none outside every set.
ComPtr<IXmlManager> XmlCacheOf(const TDoc* doc);
