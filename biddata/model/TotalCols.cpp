#include "biddata/model/TotalCols.h"

#include <algorithm>

#include "platform/Exception.h"
#include "platform/text/AsciiCase.h"

namespace {

bool LessNoCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(platform::LowerAscii(x)) <
           static_cast<unsigned char>(platform::LowerAscii(y));
  });
}

// The shortest a counted text takes in a stream (its u16 length).
constexpr int64_t kMinTextBytes = 2;

}  // namespace

void TTotalCols::Add(std::string_view text) {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), text, LessNoCase);
  if (it != FItems.end() && platform::SameTextAscii(*it, text)) return;
  FItems.insert(it, std::string(text));
}

void TTotalCols::Remove(std::string_view text) {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), text, LessNoCase);
  if (it != FItems.end() && platform::SameTextAscii(*it, text)) FItems.erase(it);
}

bool TTotalCols::Contains(std::string_view text) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), text, LessNoCase);
  return it != FItems.end() && platform::SameTextAscii(*it, text);
}

bool TTotalCols::HasCol(int32_t col) const { return Contains(std::to_string(col)); }

std::string TTotalCols::Text() const {
  std::string out;
  for (const std::string& item : FItems) {
    out += item;
    out += "\r\n";
  }
  return out;
}

void TTotalCols::SetText(std::string_view text) {
  FItems.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    Add(text.substr(start, end - start));
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
}

void TTotalCols::SaveToStream(TStream& stream) const {
  StreamWriteInt(stream, Count());
  for (const std::string& item : FItems) StreamWriteStr(stream, item);
}

void TTotalCols::LoadFromStream(TStream& stream) {
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0 || count > stream.Remaining() / kMinTextBytes)
    throw EReadError("合计列数错误: " + std::to_string(count));
  TTotalCols fresh;
  for (int32_t i = 0; i < count; ++i) {
    std::string item;
    StreamReadStr(stream, item);
    fresh.Add(item);
  }
  FItems.swap(fresh.FItems);
}
