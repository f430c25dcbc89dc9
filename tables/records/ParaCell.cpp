#include "tables/records/ParaCell.h"

#include <array>

#include "base/core/text/NumberHelpers.h"

namespace {

// Check-cell words: a true word and its false partner share a position.
constexpr std::array<std::string_view, 9> kTrueWords = {"TRUE",  "T", "Y",  "YES", "RIGHT",
                                                        "0",     "是", "对", "正确"};
constexpr std::array<std::string_view, 9> kFalseWords = {"FALSE", "F", "N",  "NO", "ERROR",
                                                         "-1",    "否", "错", "错误"};
static_assert(kTrueWords.size() == kFalseWords.size());

// ASCII letters upper-cased; the Chinese words have no case.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

void TParaCell::SaveToStream(TStream& stream) const {
  record_fields::TStreamWriter<TParaCell> v(*this, stream);
  Fields(v);
}

void TParaCell::LoadFromStream(TStream& stream) {
  TParaCell fresh;
  record_fields::TStreamReader<TParaCell> v(fresh, stream);
  Fields(v);
  Express.swap(fresh.Express);
  FValue = fresh.FValue;
  Type = fresh.Type;
}

void TParaCell::AssignFrom(const TDataPacket* source) {
  if (const auto* cell = ObjectAs<TParaCell>(source); cell && cell != this) {
    Express = cell->Express;
    FValue = cell->FValue;
    Type = cell->Type;
  }
  TDataPacket::AssignFrom(source);
}

void TParaCell::Clear() {
  TDataPacket::Clear();
  Empty();
}

void TParaCell::XMLEnCode(platform::XmlNode element) const {
  record_fields::TXmlWriter<TParaCell> v(*this, element);
  Fields(v);
}

void TParaCell::XMLDecode(platform::XmlNode element) {
  record_fields::TXmlReader<TParaCell> v(*this, element);
  Fields(v);
}

void TParaCell::SwapContent(TDataPacket& fresh) noexcept {
  TDataPacket::SwapContent(fresh);
  auto& other = static_cast<TParaCell&>(fresh);
  Express.swap(other.Express);
  std::swap(FValue, other.FValue);
  std::swap(Type, other.Type);
}

void TParaCell::Empty() noexcept {
  Express.clear();
  FValue = 0;
  Type = 0;
}

void TParaCell::SetValue(double value) {
  FValue = value;
  Express = FloatToStrTrim(value);
}

void TParaCell::SetTypeFlag(int n, bool on) noexcept {
  auto mask = static_cast<uint16_t>(1u << (8 + (n & 7)));
  Type = static_cast<uint16_t>(on ? Type | mask : Type & ~mask);
}

bool IsTrueWord(std::string_view text) {
  std::string upper = Upper(text);
  for (auto word : kTrueWords)
    if (upper == word) return true;
  return false;
}

std::string ToggleBoolWord(std::string_view text) {
  std::string upper = Upper(text);
  for (size_t i = 0; i < kTrueWords.size(); ++i) {
    if (upper == kTrueWords[i]) return std::string(kFalseWords[i]);
    if (upper == kFalseWords[i]) return std::string(kTrueWords[i]);
  }
  return "False";
}
