// Named line styles (dash patterns) for the drawing kit's dashed lines, read from the text file
// "LineType.txt" of the system folder. One shared manager is loaded when the print module
// starts (LoadDrawingStyles, PrintModule.h) and read through the slot BLineTypeManager.
//
// "LineType.txt" (code page 936) is a sequence of definitions:
//   *DASH,description           a name line: "*", the name up to the first ","
//                               (blank lines may follow)
//   A,0.5,-0.25                 the pattern line: the kind before the first ",", then the
//                               lengths in user units (> 0 a dash, < 0 a gap, 0 a dot)
// Lines that are no name line are skipped while looking for the next one. Numbers are written
// with "." whatever the locale.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/Bindings.h"

// The most lengths one style stores; further ones are ignored.
inline constexpr int kMaxLineData = 100;

class TLineType {
public:
  // Style name (the text of the name line between "*" and the first ",").
  const std::string& Name() const noexcept { return m_strName; }
  // Pattern kind (the text of the pattern line before its first ",").
  const std::string& LineType() const noexcept { return m_cType; }
  // How many lengths were read (at most kMaxLineData).
  int32_t Count() const noexcept { return m_nDotCount; }
  // The length at `index`: the stored value for 0 <= index < 100 (0 past Count), else -1.
  double LineData(int index) const noexcept;

  // A style of its own (tests, views that make patterns in code): at most kMaxLineData
  // lengths are kept.
  TLineType(std::string name, std::string kind, const std::vector<double>& lengths);
  TLineType() = default;

private:
  friend class TLineTypeManager;
  std::string m_strName;
  std::string m_cType;
  std::array<double, kMaxLineData> m_lstLineData{};
  int32_t m_nDotCount = 0;
};

class TLineTypeManager {
public:
  TLineTypeManager() = default;
  // Frees the styles last to first.
  ~TLineTypeManager();
  TLineTypeManager(const TLineTypeManager&) = delete;
  TLineTypeManager& operator=(const TLineTypeManager&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(m_lstLine.size()); }
  // The style at `index` (owned by the manager); none outside 0 .. Count - 1.
  const TLineType* Items(int32_t index) const noexcept;

  // Appends the styles of "LineType.txt" at `fileName`; nothing happens when the file does not
  // exist. A length that is not a number (an empty piece, a trailing comma) ends the reading:
  // the styles read so far stay, the style being read keeps the lengths before that piece,
  // and the stop is logged as a warning.
  void LoadFromFile(const std::string& fileName);
  // The same over the file's text (code page 936); `source` names it in the log.
  void LoadFromText(std::string_view text, std::string_view source = "LineType.txt");

private:
  std::vector<std::unique_ptr<TLineType>> m_lstLine;
};

// The shared line-style manager of the print module: an empty one until the module's start-up
// binds the loaded one.
struct BLineTypeManager {
  using Type = std::shared_ptr<const TLineTypeManager>;
  static constexpr std::string_view Name = "LineTypeManager";
  static Type Default() { return std::make_shared<const TLineTypeManager>(); }
};
