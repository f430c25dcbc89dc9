#include "print/devices/ColorDefs.h"

#include <algorithm>
#include <filesystem>

#include "base/core/services/LogServer.h"

TColorDefs::TColorDefs() { SetDefaults(); }

void TColorDefs::SetDefaults() noexcept {
  FBackGround = clBlack;
  FBackGrid = clRed;
  FSelected = RGB(128, 128, 128);
  FSelectBox = clWhite;
  FTrack = clWhite;
  FDrag = clBlue;
  FCursor = clWhite;
  FAixeCur = 0;
  FGrpPara = RGB(249, 96, 222);
  FPosCursor = clWhite;
}

void TColorDefs::Clear() {
  TFieldRecord::Clear();
  SetDefaults();
}

int32_t TColorDefs::IndexOfName(std::string_view name) const noexcept {
  auto it = std::find(FNames.begin(), FNames.end(), name);
  return it == FNames.end() ? -1 : static_cast<int32_t>(it - FNames.begin());
}

void TColorDefs::AddColorDef(std::string_view name, int32_t index, TColor color) {
  if (name.empty() || index < 0 || index > kMaxColorIndex) return;
  const size_t size = static_cast<size_t>(index) + 1;
  if (FColors.size() < size) {
    FColors.resize(size, 0);
    FColors[static_cast<size_t>(index)] = static_cast<int32_t>(color);
  }
  // A loaded scheme may hold fewer names than colours: the names always reach the index.
  if (FNames.size() < size) FNames.resize(size);
  FNames[static_cast<size_t>(index)] = std::string(name);
}

void TColorDefs::DelColorDef(std::string_view name) {
  const int32_t index = IndexOfName(name);
  if (index < 0) return;
  if (static_cast<size_t>(index) + 1 == FNames.size()) {
    FNames.pop_back();
    if (!FColors.empty()) FColors.pop_back();
    return;
  }
  FNames[static_cast<size_t>(index)].clear();
  SetColor(index, 0);
}

void TColorDefs::SetColorByName(std::string_view name, TColor color) { SetColor(IndexOfName(name), color); }

void TColorDefs::SetColor(int32_t index, TColor color) {
  if (index >= 0 && static_cast<size_t>(index) < FColors.size())
    FColors[static_cast<size_t>(index)] = static_cast<int32_t>(color);
}

TColor TColorDefs::Color(int32_t index) const noexcept {
  if (index < 0 || static_cast<size_t>(index) >= FColors.size()) return 0;
  return static_cast<TColor>(FColors[static_cast<size_t>(index)]);
}

TColorManager::TColorManager() { SetNewRecordClass<TColorDefs>(); }

TColorDefs* TColorManager::DefaultDef() {
  if (Count() == 0) AddNew();
  return Scheme(0);
}

bool TColorManager::LoadColorFile(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return true;
  try {
    LoadFromFile(fileName);
    return true;
  } catch (const std::exception& e) {
    Clear();
    TLogUtils::Warn("", "ColorManager", fileName + ": " + e.what() + "; no colour schemes loaded");
    return false;
  }
}
