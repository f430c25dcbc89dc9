#include "print/devices/LineType.h"

#include <algorithm>
#include <optional>

#include "base/core/services/LogServer.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"

namespace {

// Reads the text line by line; a line ends at LF, a CR before it is dropped.
class TLineReader {
public:
  explicit TLineReader(std::string_view text) : FText(text) {}
  // The next line, or none at the end of the text.
  std::optional<std::string_view> Next() {
    if (FPos >= FText.size()) return std::nullopt;
    size_t end = FText.find('\n', FPos);
    if (end == std::string_view::npos) end = FText.size();
    std::string_view line = FText.substr(FPos, end - FPos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FPos = end + 1;
    ++FLineNo;
    return line;
  }
  int LineNo() const noexcept { return FLineNo; }

private:
  std::string_view FText;
  size_t FPos = 0;
  int FLineNo = 0;
};

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

TLineType::TLineType(std::string name, std::string kind, const std::vector<double>& lengths)
    : m_strName(std::move(name)), m_cType(std::move(kind)) {
  m_nDotCount = static_cast<int32_t>(std::min<size_t>(lengths.size(), kMaxLineData));
  std::copy_n(lengths.begin(), m_nDotCount, m_lstLineData.begin());
}

double TLineType::LineData(int index) const noexcept {
  if (index < 0 || index >= kMaxLineData) return -1;
  return m_lstLineData[static_cast<size_t>(index)];
}

TLineTypeManager::~TLineTypeManager() {
  while (!m_lstLine.empty()) m_lstLine.pop_back();
}

const TLineType* TLineTypeManager::Items(int32_t index) const noexcept {
  if (index < 0 || index >= Count()) return nullptr;
  return m_lstLine[static_cast<size_t>(index)].get();
}

void TLineTypeManager::LoadFromFile(const std::string& fileName) {
  std::optional<std::string> bytes = platform::ReadWholeFile(fileName);
  if (!bytes) return;
  LoadFromText(*bytes, fileName);
}

// Each definition is a name line ("*" first) and the next non-blank line as its pattern. The
// lengths are the comma-separated pieces after the pattern line's first ","; the first piece
// that is no number (also an empty one, as a trailing comma leaves) ends the whole reading.
void TLineTypeManager::LoadFromText(std::string_view text, std::string_view source) {
  const std::string utf8 = platform::Cp936ToUtf8(text);
  TLineReader reader(utf8);
  for (;;) {
    std::optional<std::string_view> line;
    while ((line = reader.Next()) && (line->empty() || line->front() != '*')) {
    }
    if (!line) return;
    std::string_view nameText = line->substr(1);
    const size_t nameComma = nameText.find(',');
    std::string name = nameComma == std::string_view::npos ? std::string() : std::string(nameText.substr(0, nameComma));

    std::optional<std::string_view> pattern;
    while ((pattern = reader.Next()) && IsBlank(*pattern)) {
    }
    if (!pattern) return;

    auto style = std::make_unique<TLineType>();
    style->m_strName = std::move(name);
    std::string_view rest = *pattern;
    const size_t kindComma = rest.find(',');
    if (kindComma != std::string_view::npos) {
      style->m_cType = std::string(TrimLeft(rest.substr(0, kindComma)));
      rest.remove_prefix(kindComma + 1);
    }
    bool stopped = false;
    for (;;) {
      const size_t comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      std::optional<double> value = platform::TryStrToFloat(piece);
      if (!value) {
        TLogUtils::Warn("", "LineType",
                        std::string(source) + ": line " + std::to_string(reader.LineNo()) +
                            (piece.empty() ? ": empty length (a trailing comma?)" : ": length \"" + std::string(piece) + "\" is no number") +
                            "; reading stops");
        stopped = true;
        break;
      }
      if (style->m_nDotCount < kMaxLineData) style->m_lstLineData[static_cast<size_t>(style->m_nDotCount++)] = *value;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    m_lstLine.push_back(std::move(style));
    if (stopped) return;
  }
}
