// What the tables of a document set read of the program's settings: the settings file (the
// row-colour lists of the tables, the supplementary material codes), the user's settings (the
// table hint style, whether supplementary materials show) and the two "System" switches the
// grid tables take when they are made. Whoever makes a document set (the main window, the
// tools) hands it the settings (TAllDoc::SetTableSettings); a set without them, and a table
// outside every set, reads the process's (ProcessTableSettings).
//
//   set.SetTableSettings(ProcessTableSettings());
//   const TTableSettings settings = TableSettingsOf(doc);   // in a table: its document's
#pragma once

class TDoc;
class TRegSysIni;
class TSysIni;

struct TTableSettings {
  // The settings file: section "ColorDef" + a table's name, section "BCCLDM".
  TSysIni* Ini = nullptr;
  // The user's settings: "System" value "TableHint", "system" value "ShowBccl".
  TRegSysIni* Reg = nullptr;
  // The "System" values "AutoSplitCell" and "AutoRowHeight" as the program started.
  bool AutoSplitCell = false;
  bool AutoRowHeight = false;
};

// The process's stores, and the two switches as the process first read them.
TTableSettings ProcessTableSettings();

// The settings of the document's set (or of the set the document is made for), else the
// process's.
TTableSettings TableSettingsOf(const TDoc* doc);
