#include "PrintMan/reports/PageExpress.h"

#include <algorithm>
#include <charconv>

#include "platform/Exception.h"
#include "platform/text/AsciiCase.h"

namespace printman {

std::string DottedToXPath(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '.') c = '/';
  return out;
}

platform::XmlXPathItem SelectFirst(platform::XmlNode node, std::string_view xpath) {
  if (!node || xpath.empty()) return {};
  try {
    return node.SelectSingleNode(xpath);
  } catch (const std::exception&) {
    return {};
  }
}

platform::XmlXPathItem TXPathCache::SelectFirst(platform::XmlNode node, std::string_view dottedName) {
  if (!node || dottedName.empty()) return {};
  const platform::XmlXPath* query = Query(dottedName);
  return query ? query->SelectFirst(node) : platform::XmlXPathItem{};
}

const platform::XmlXPath* TXPathCache::Query(std::string_view dottedName) {
  if (dottedName.empty()) return nullptr;
  auto it = FQueries.find(dottedName);
  if (it == FQueries.end()) {
    std::unique_ptr<platform::XmlXPath> query;
    try {
      query = std::make_unique<platform::XmlXPath>(DottedToXPath(dottedName));
    } catch (const std::exception&) {
      // An invalid path finds no node; it is not compiled again.
    }
    it = FQueries.emplace(std::string(dottedName), std::move(query)).first;
  }
  return it->second.get();
}

void TNodeStack::Pop() {
  if (FArray.empty()) throw Exception(std::string(kEmptyStack));
  FArray.pop_back();
  ++FGeneration;
}

TNodeStack::TFieldOf TNodeStack::FieldOf(const TFieldName& name, const TNodeValueItem& def) const {
  for (const TFieldOf& k : name.Known)
    if (k.Def == &def) return k;
  const TNodeValueItem* field = def.FindAttrib(name.Text);
  const TFieldOf k{&def, field, field ? FQueries.Query(field->Name) : nullptr,
                   field ? TInternedText(DottedToXPath(field->Name)) : TInternedText()};
  name.Known.push_back(k);
  return k;
}

const TNodeStack::TFieldName& TNodeStack::FieldName(std::string_view name) const {
  auto named = FFields.find(name);
  if (named == FFields.end()) {
    named = FFields.try_emplace(std::string(name)).first;
    named->second.Text = name;
  }
  return named->second;
}

bool TNodeStack::FindField(const TFieldName& name, const TOutSourceItem*& item, const TNodeValueItem*& field,
                           platform::XmlXPathItem& found) const {
  if (name.Generation == FGeneration) {
    if (!name.Field) return false;
    item = &FArray[name.Item];
    field = name.Field;
    found = name.Found;
    return true;
  }
  name.Generation = FGeneration;
  name.Field = nullptr;
  for (size_t i = FArray.size(); i-- > 0;) {
    const TOutSourceItem& it = FArray[i];
    if (!it.DefNode) continue;
    const TFieldOf known = FieldOf(name, *it.DefNode);
    const TNodeValueItem* attr = known.Field;
    if (!attr || !known.Query || !it.XmlNode) continue;
    found = known.Query->SelectFirst(it.XmlNode);
    if (!found) continue;
    item = &it;
    field = attr;
    name.Item = i;
    name.Field = attr;
    name.Path = known.Path;
    name.Found = found;
    return true;
  }
  return false;
}

bool TNodeStack::GetVarValue(std::string_view name, std::string& value) const {
  return GetVarValue(FieldName(name), value);
}

bool TNodeStack::GetVarPath(std::string_view name, std::string& path) const {
  return GetVarPath(FieldName(name), path);
}

bool TNodeStack::GetVarValue(const TFieldName& name, std::string& value) const {
  const TOutSourceItem* item = nullptr;
  const TNodeValueItem* field = nullptr;
  platform::XmlXPathItem found;
  if (!FindField(name, item, field, found)) return false;
  if (found.Attribute) {
    value = found.Attribute.Value();
  } else if (!found.Node.ReadSingleText(value)) {
    // Most fields are one text; the others are read whole.
    const platform::XmlNode first = found.Node.FirstChild();
    value = first && first.IsElement() ? found.Node.Xml() : found.Node.Text();
  }
  return true;
}

bool TNodeStack::GetVarPath(const TFieldName& name, std::string& path) const {
  const TOutSourceItem* item = nullptr;
  const TNodeValueItem* field = nullptr;
  platform::XmlXPathItem found;
  if (!FindField(name, item, field, found)) return false;
  // Built in place: one allocation for the path of every bound cell.
  path.reserve(item->XPath.size() + field->Name.size());
  path.assign(item->XPath.str());
  for (char c : field->Name) path += c == '.' ? '/' : c;
  return true;
}

bool TNodeStack::GetVarPath(const TFieldName& name, TCellPath& path) const {
  const TOutSourceItem* item = nullptr;
  const TNodeValueItem* field = nullptr;
  platform::XmlXPathItem found;
  if (!FindField(name, item, field, found)) return false;
  path.Assign(item->XPath, name.Path);
  return true;
}

const TNodeStack::TFieldName& TPageExpress::FieldName(const std::string& name) {
  for (const auto& [text, field] : FNames)
    if (text == name) return *field;
  const TNodeStack::TFieldName& field = FValueStack.FieldName(name);
  if (FNames.size() < kNamesKept) FNames.emplace_back(name, &field);
  return field;
}

bool TPageExpress::GetVarValue(const std::string& name, Variant& value) {
  std::string text;
  if (FValueStack.GetVarValue(FieldName(name), text)) {
    value = Variant(std::move(text));
    return true;
  }
  return TExpress::GetVarValue(name, value);
}

void TPageExpress::GetFuncValue(const std::string& name, TVarList& para, Variant& value) {
  if (platform::SameTextAscii(name, "GENXH") && para.size() <= 3) {
    const std::string id = para.size() > 0 ? para[0].AsString() : std::string();
    const std::string prefix = para.size() > 1 ? para[1].AsString() : std::string();
    const int32_t width = para.size() > 2 ? para[2].AsInteger() : 0;
    value = Variant(GenXh(id, prefix, width));
    return;
  }
  TExpress::GetFuncValue(name, para, value);
}

std::string TPageExpress::GenXh(std::string_view id, std::string_view prefix, int32_t width) {
  const int32_t n = ++FXhs[platform::UpperCaseAscii(id)];
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  const auto length = static_cast<size_t>(end - digits);
  constexpr size_t kZeros = 12;
  // The number, or the last `width` characters of twelve zeros and the number.
  std::string out;
  out.reserve(prefix.size() + kZeros + length);
  out.append(prefix);
  const auto w = static_cast<size_t>(std::max(width, 0));
  if (width <= 0) out.append(digits, length);
  else if (w >= kZeros + length) out.append(kZeros, '0').append(digits, length);
  else if (w <= length) out.append(end - w, w);
  else out.append(w - length, '0').append(digits, length);
  return out;
}

}  // namespace printman
