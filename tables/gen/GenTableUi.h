// What the general row table asks of the user interface: the scheme editor and the filter
// pop-ups. The widget library binds its implementation to the slot BGenTableUi; without one no
// window opens (the scheme stays, no pop-up shows). GenTableUi() is the one place the table
// looks it up.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gfx/GdiTypes.h"

class TAutoxhEdit;
class TFilterColData;
class TGenStrtbl;

class IGenTableUi {
public:
  virtual ~IGenTableUi() = default;
  // The scheme editor on the table's scheme; true on OK (the scheme then holds the result).
  virtual bool EditScheme(TGenStrtbl& table, TAutoxhEdit& scheme) = 0;
  // Shows the filter pop-up for the filter copy at the screen rectangle of a grid cell: the
  // value list for ValType 1, the condition for ValType 2. The pop-up sends message 2100 with
  // the copy to the table when confirmed.
  virtual void ShowFilterPopup(TGenStrtbl& table, TFilterColData& filter, const TRect& rect) = 0;
  // Closes the table's open filter pop-up, if any.
  virtual void CloseFilterPopup(TGenStrtbl& table) = 0;
};

// The user-interface slot of the general row table (none: no windows).
struct BGenTableUi {
  using Type = std::shared_ptr<IGenTableUi>;
  static constexpr std::string_view Name = "GenTableUi";
  static Type Default() { return {}; }
};

// The bound implementation; none.
std::shared_ptr<IGenTableUi> GenTableUi();
