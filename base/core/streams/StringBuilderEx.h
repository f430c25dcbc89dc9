// A text builder with a fast append: one growing buffer, each append one copy.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

class TStringBuilderEx {
public:
  // Appends a zero-terminated text (nullptr appends nothing).
  void AppendStr(const char* text) {
    if (text != nullptr) FText.append(text, std::strlen(text));
  }
  // Appends a text of known length.
  void AppendStr(std::string_view text) { FText.append(text); }
  // The length in bytes so far.
  size_t Length() const { return FText.size(); }
  // The text built so far.
  const std::string& Text() const { return FText; }
  // Empties the builder (keeps its memory).
  void Clear() { FText.clear(); }

private:
  std::string FText;
};
