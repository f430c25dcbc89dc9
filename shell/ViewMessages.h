// The window messages the application macro functions send to the views of a document or a
// project (the document window and the bid document window receive them through IDocView).
// Objects travel as numbers, never as pointers, so a view cannot be handed an object that is
// gone: a document as its ID in its project (TDoc::ID, 0 for none), a table as its live ID (the
// number bid tables and frames carry, see RegisterBidPage; 0 for none or a table without one).
//
//   3127 WM_TABLEDELETED   LParam the removed table's ID (taken before it was freed)
//   3128 WM_DOCDELETED     LParam the removed document's ID
//   3130 WM_SHOWTABLE      LParam the table's ID: bring it to the front
//   3131 WM_SHOWDOC        LParam the document's ID: make it current
//   3132 WM_TABLEUNDO, 3133 WM_TABLEREDO: one undo or redo step
//   3134 WM_GCAPPENDED     documents were appended to the project
//   3135 WM_MWINVISIBLE    WParam -1 hide, 0 show the main window's parts the document window
//                          manages
//   3139 WM_SAVEFILE       LParam the file name as a const char* (valid during the send only)
//   3140 WM_CLOSEFILE      WParam -1: make the project read only first; then close
//   3143 WM_DOCDELETING    LParam the ID of the document about to be deleted
#pragma once

#include <cstdint>

#include "biddata/model/GenTblBase.h"
#include "doc/app/BaseTable.h"
#include "tables/groups/GroupBase.h"

class TDoc;
class TDataPageBase;

enum TAppViewMessage : int32_t {
  WM_DOCDELETED = 3128,
  WM_SHOWDOC = 3131,
  WM_GCAPPENDED = 3134,
  WM_MWINVISIBLE = 3135,
  WM_SAVEFILE = 3139,
  WM_CLOSEFILE = 3140,
  WM_DOCDELETING = 3143,
};

// The number a view message carries for a table (its live ID; 0 for none).
intptr_t TableViewID(TDataPageBase* page);
// The number a view message carries for a document (its ID in its project; 0 for none).
intptr_t DocViewID(TDoc* doc);
