// Colour schemes of drawing views: TColorDefs holds the colours one view draws with (ground,
// grid, selection, cursors ...) and extra named colours by index; TColorManager is the list
// kept in the file "DefaultColor.def" of the system folder. One shared manager is loaded when
// the print module starts (LoadDrawingStyles, PrintModule.h) and read through BColorManager.
//
// Colours are 0x00BBGGRR. Stream form of a scheme: the packet header, the ten colours as int32
// in the order of the fields below, the extra colours (int32 count, items) and their names
// (int32 count, counted strings). XML form: one element per colour (0 is not written),
// "Colors" and "Names". The file is the list's stream form (header, MaxID, count, schemes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "platform/gfx/GdiTypes.h"
#include "platform/process/Bindings.h"

// The name of the colour-scheme file in the system folder.
inline constexpr std::string_view kDefaultColorFile = "DefaultColor.def";
// The highest index AddColorDef accepts.
inline constexpr int32_t kMaxColorIndex = 99;

class TColorDefs : public TFieldRecord<TColorDefs> {
  LUMTREX_CLASS(TColorDefs, TDataPacket)
public:
  // The defaults of Clear.
  TColorDefs();

  template <class V>
  static void Fields(V& v) {
    v.Elem("BackGround", &Self::FBackGround);
    v.Elem("BackGrid", &Self::FBackGrid);
    v.Elem("Selected", &Self::FSelected);
    v.Elem("SelectBox", &Self::FSelectBox);
    v.Elem("Track", &Self::FTrack);
    v.Elem("Drag", &Self::FDrag);
    v.Elem("Cursor", &Self::FCursor);
    v.Elem("AixeCur", &Self::FAixeCur);
    v.Elem("GrpPara", &Self::FGrpPara);
    v.Elem("PosCursor", &Self::FPosCursor);
    v.Elem("Colors", &Self::FColors);
    v.Elem("Names", &Self::FNames);
  }

  // ID 0, no GUID, the default colours and no extra colours or names.
  void Clear() override;

  // Names the extra colour `index` (0..99): an array shorter than index + 1 grows to it (new
  // slots 0, names padded with empty ones) and takes `color` at `index`; an existing slot
  // keeps its colour and only takes the name. Nothing for an empty name or another index.
  void AddColorDef(std::string_view name, int32_t index, TColor color);
  // Removes the extra colour named `name`: the last name is deleted and the colour array
  // shrinks by one; any other is left as a blank name with colour 0. Nothing for an unknown
  // name.
  void DelColorDef(std::string_view name);
  // Sets the extra colour of that name; nothing for an unknown name.
  void SetColorByName(std::string_view name, TColor color);
  // Sets extra colour `index` when 0 <= index < the array's length.
  void SetColor(int32_t index, TColor color);
  // Extra colour `index`; 0 outside the array.
  TColor Color(int32_t index) const noexcept;
  // The index of the name (letter case significant); -1 when absent.
  int32_t IndexOfName(std::string_view name) const noexcept;

  const std::vector<int32_t>& Colors() const noexcept { return FColors; }
  const std::vector<std::string>& Names() const noexcept { return FNames; }

  TColor FBackGround = 0;
  TColor FBackGrid = 0;
  TColor FSelected = 0;
  TColor FSelectBox = 0;
  TColor FTrack = 0;
  TColor FDrag = 0;
  TColor FCursor = 0;
  TColor FAixeCur = 0;
  TColor FGrpPara = 0;
  TColor FPosCursor = 0;

private:
  void SetDefaults() noexcept;

  std::vector<int32_t> FColors;    // extra colours by index
  std::vector<std::string> FNames;  // their names, same index
};

class TColorManager : public TNorDataList {
  LUMTREX_CLASS(TColorManager, TNorDataList)
public:
  // An empty list whose read items are TColorDefs.
  TColorManager();

  // The first scheme; one with the defaults is created and appended when the list is empty.
  TColorDefs* DefaultDef();
  // Scheme `index` (owned by the list); none for an item of another class. Raises EListError
  // for a bad index.
  TColorDefs* Scheme(int32_t index) const { return ItemAs<TColorDefs>(index); }

  // Reads "DefaultColor.def" at `fileName` when it exists. A file that cannot be read whole
  // (short, wrong counts) empties the list and is logged as a warning; false then.
  bool LoadColorFile(const std::string& fileName);
};

// The shared colour-scheme list of the print module: an empty one until the module's
// start-up binds the loaded one.
struct BColorManager {
  using Type = std::shared_ptr<TColorManager>;
  static constexpr std::string_view Name = "ColorManager";
  static Type Default() { return std::make_shared<TColorManager>(); }
};
