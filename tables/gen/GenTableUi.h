// What the general row table asks of the user interface: the scheme editor and the filter
// pop-ups. The widget library registers its implementation in the service container under this
// interface; without one no window opens (the scheme stays, no pop-up shows). GenTableUi() is
// the one place the table looks it up.
#pragma once

#include "platform/Interface.h"
#include "platform/gfx/GdiTypes.h"

class TAutoxhEdit;
class TFilterColData;
class TGenStrtbl;

class IGenTableUi : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IGenTableUi, IInterface, "{0C7E59A4-2B6F-4D18-9E3A-71C4F2B8D5E6}")

  // The scheme editor on the table's scheme; true on OK (the scheme then holds the result).
  virtual bool EditScheme(TGenStrtbl& table, TAutoxhEdit& scheme) = 0;
  // Shows the filter pop-up for the filter copy at the screen rectangle of a grid cell: the
  // value list for ValType 1, the condition for ValType 2. The pop-up sends message 2100 with
  // the copy to the table when confirmed.
  virtual void ShowFilterPopup(TGenStrtbl& table, TFilterColData& filter, const TRect& rect) = 0;
  // Closes the table's open filter pop-up, if any.
  virtual void CloseFilterPopup(TGenStrtbl& table) = 0;
};

// The implementation registered in the service container; empty when none is.
ComPtr<IGenTableUi> GenTableUi();
