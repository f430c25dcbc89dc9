#include "doc/model/Data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/core/records/DataPacket.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/records/PacketXml.h"
#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/FileStream.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "platform/text/CodePage.h"
#include "platform/files/FileLookup.h"
#include "platform/objects/Guid.h"
#include "platform/objects/HandleTable.h"
#include "platform/text/NumberText.h"

// -- Views ------------------------------------------------------------------------------------

namespace {

platform::THandleTable<IDocView, TViewHandle>& Views() {
  static platform::THandleTable<IDocView, TViewHandle> table;
  return table;
}

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";

}  // namespace

TViewHandle RegisterView(IDocView* view) { return Views().Add(view); }

void UnregisterView(TViewHandle handle) { Views().Remove(handle); }

bool DeliverToView(TViewHandle handle, int32_t msg, intptr_t wParam, intptr_t lParam) {
  IDocView* view = Views().Find(handle);
  if (!view) return false;
  view->OnDocMessage(msg, wParam, lParam);
  return true;
}

// -- TData ------------------------------------------------------------------------------------

TData::~TData() = default;

void TData::AddFormView(TViewHandle handle) {
  if (std::find(FFormViews.begin(), FFormViews.end(), handle) == FFormViews.end())
    FFormViews.push_back(handle);
}

void TData::RemoveFormView(TViewHandle handle) {
  auto it = std::find(FFormViews.begin(), FFormViews.end(), handle);
  if (it != FFormViews.end()) FFormViews.erase(it);
}

void TData::ClearFormView() { FFormViews.clear(); }

void TData::AppendFormView(const TData& source) {
  for (TViewHandle h : source.FFormViews) AddFormView(h);
}

void TData::XMLDecode(platform::XmlNode) {}
void TData::XMLEnCode(platform::XmlNode) const {}

bool TData::PostMessageToForm(int32_t msg, intptr_t wParam, intptr_t lParam) const {
  // Only handles and numbers travel: a view destroyed meanwhile simply gets nothing.
  for (TViewHandle h : FFormViews)
    PostToMainThread([h, msg, wParam, lParam] { DeliverToView(h, msg, wParam, lParam); });
  return true;
}

bool TData::SendMessageToForm(int32_t msg, intptr_t wParam, intptr_t lParam) const {
  for (TViewHandle h : FFormViews)
    SendToMainThread([h, msg, wParam, lParam] { DeliverToView(h, msg, wParam, lParam); });
  return true;
}

const std::string& TData::UniqIDStr() {
  if (FUniqID.empty()) FUniqID = platform::GuidToString(platform::NewGuid(), false);
  return FUniqID;
}

namespace {

// The document of `data` under "VqData" with the comment, indented when `indent`.
std::string XmlBody(const TData& data, bool indent) {
  XmlDocument doc;
  XmlNode root = doc.Node().AppendElement(kDataXmlRoot);
  root.AppendChild(platform::XmlNodeType::Comment, kPacketXmlComment);
  data.XMLEnCode(root);
  if (indent) XmlFormat(root);
  return doc.Text();
}

}  // namespace

std::string TData::XMLText() const { return std::string(kXmlDeclaration) + XmlBody(*this, false); }

void TData::SetXMLText(std::string_view text) {
  TPacketSwitchGuard switches;
  XmlDocument doc;
  if (!doc.TryLoadText(text)) return;
  for (XmlNode top = doc.Node().FirstChild(); top; top = top.NextSibling())
    if (top.IsElement() && top.Name() == kDataXmlRoot) {
      XMLDecode(top);
      return;
    }
}

void TData::SaveToXMLFile(const std::string& fileName) const {
  std::string text = value_text::JoinLines(SplitLines(XMLText()));
  SaveFileAside(fileName, platform::Utf8ToCp936(text));
}

void TData::LoadFromXMLFile(const std::string& fileName) {
  TMemoryStream memory;
  memory.LoadFromFile(fileName);
  SetXMLText(DecodeTextFile(memory.View()));
}

void TData::SaveToXmlFileEx(const std::string& fileName, bool format,
                            std::string_view encoding) const {
  ::SaveXmlFileEx(fileName, format, encoding, [&] { return XmlBody(*this, format); });
}

Variant TData::SaveToSafeArray() const {
  TMemoryStream memory;
  SaveToStream(memory);
  TBytes bytes(memory.Memory(), memory.Memory() + memory.Size());
  return Variant::FromBytes(bytes);
}

void TData::LoadFromSafeArray(const Variant& array) {
  const TBytes& bytes = array.ArrayBytes();
  TReadOnlyMemoryStream memory(bytes.data(), bytes.size());
  TPacketSwitchGuard switches;
  LoadFromStream(memory);
}

// -- Files of their own -------------------------------------------------------------------------

bool TData::WriteAloneFile(const std::string& fileName, const std::string& failMessage, const char* refusal,
                           std::string* why) const {
  try {
    if (refusal) throw Exception(refusal);
    TMemoryStream memory;
    SaveToStream(memory);
    SaveFileAside(fileName, memory.View());
    return true;
  } catch (const std::exception& e) {
    const std::string reason = FailureReason(e);
    if (why) *why = reason;
    else
      MessageBoxService()->MessageBox(failMessage + ": " + fileName + "（" + reason + "）", kCaptionError,
                                      TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
    return false;
  }
}

bool TData::ReadAloneFile(const std::string& fileName, const std::function<void()>& after, std::string* why) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) {
    if (why) *why = SystemReason(ec ? ec.value() : ENOENT);
    return false;
  }
  try {
    TPacketSwitchGuard switches;
    TMemoryStream memory;
    memory.LoadFromFile(fileName);
    LoadFromStream(memory);
    if (after) after();
    return true;
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return false;
  }
}

// -- Typed lists in XML -------------------------------------------------------------------------

XmlNode AddTypedElement(XmlNode list, std::string_view typeTag, int32_t type, std::string_view name) {
  XmlAddChild(list, typeTag).SetText(std::to_string(type));
  return XmlAddChild(list, name);
}

void ForEachTypedElement(XmlNode list, std::string_view typeTag,
                         const std::function<void(int32_t, XmlNode)>& body) {
  for (XmlNode n = list.FirstChild(); n; n = n.NextSibling()) {
    if (!n.IsElement() || n.Name() != typeTag) continue;
    XmlNode element = n.NextSibling();
    while (element && !element.IsElement()) element = element.NextSibling();
    if (!element) return;
    body(platform::TryStrToInt(n.Text()).value_or(0), element);
    n = element;
  }
}
