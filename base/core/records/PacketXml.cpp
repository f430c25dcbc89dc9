#include "base/core/records/PacketXml.h"

#include <algorithm>

#include "platform/text/CodePage.h"
#include "base/core/streams/FileStream.h"
#include "platform/files/FileLookup.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/ObjList.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "base/core/records/PacketItems_p.h"
#include "platform/ScopeExit.h"

namespace {

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";

constexpr const char* kDataListElement = "FDataList";
constexpr const char* kMaxIDElement = "MaxID";


// -- Packet lists -----------------------------------------------------------------------------

TDataPacket& PacketOf(TObject* item) {
  auto* packet = ObjectAs<TDataPacket>(item);
  if (!packet) throw Exception("Invalid class typecast: " + item->ClassName() + " is no TDataPacket");
  return *packet;
}

template <class ForEach>
void WriteList(XmlNode node, std::string_view name, size_t count, ForEach forEach) {
  if (count == 0) return;
  XmlNode container = node.AppendElement(name);
  forEach([&](const TDataPacket& item) { item.XMLEnCode(container.AppendElement(item.ClassName())); });
}

}  // namespace

// -- TDataPacket ---------------------------------------------------------------------------------

void TDataPacket::XMLDecode(platform::XmlNode element) {
  XmlReadInt(element, "ID", FID);
  XmlReadInt(element, "DataStatus", FStatus);
  std::string guid;
  XmlReadStr(element, "UniqueID", guid);
  SetUniqIDStr(guid);
}

void TDataPacket::XMLEnCode(platform::XmlNode element) const {
  XmlWriteInt(element, "ID", FID);
  XmlWriteInt(element, "DataStatus", FStatus);
  if (FPUniqID) XmlWriteStr(element, "UniqueID", platform::GuidToString(*FPUniqID));
}

std::string TDataPacket::GetXMLRootName() const { return std::string(kPacketXmlRoot); }

namespace {

XmlNode EncodePacketUnder(const TDataPacket& packet, XmlDocument& doc, std::string_view rootName) {
  XmlNode root = doc.Node().AppendElement(rootName);
  root.AppendChild(platform::XmlNodeType::Comment, kPacketXmlComment);
  packet.XMLEnCode(root);
  return root;
}

}  // namespace

std::string TDataPacket::BuildXmlBody(std::string_view rootName, bool indent) const {
  XmlDocument doc;
  XmlNode root = EncodePacketUnder(*this, doc, rootName);
  if (indent) XmlFormat(root);
  return doc.Text();
}

std::string TDataPacket::GetXMLText() const { return kXmlDeclaration + BuildXmlBody(GetXMLRootName(), false); }

XmlDocument TDataPacket::GetXMLDocument() const {
  XmlDocument doc;
  EncodePacketUnder(*this, doc, GetXMLRootName());
  return doc;
}

std::string TDataPacket::XmlTextOf(const XmlDocument& document) { return kXmlDeclaration + document.Text(); }

void TDataPacket::SetXMLText(std::string_view text) {
  TPacketSwitchGuard switches;
  XmlDocument doc;
  bool parsed = doc.TryLoadText(text);
  Clear();
  if (!parsed) return;
  std::string rootName = GetXMLRootName();
  for (XmlNode top = doc.Node().FirstChild(); top; top = top.NextSibling()) {
    if (!top.IsElement() || top.Name() != rootName) continue;
    auto rollback = platform::ScopeFail([this] { Clear(); });
    XMLDecode(top);
    return;
  }
}

void TDataPacket::SaveToStreamXML(TStream& stream) const {
  std::string bytes = platform::Utf8ToCp936(GetXMLText());
  StreamWriteInt(stream, static_cast<int32_t>(bytes.size()));
  stream.WriteBuffer(bytes.data(), bytes.size());
}

// The bytes are taken as they arrive (a forward-only stream cannot tell how many remain), so
// a bogus length ends in a read error without being allocated.
void TDataPacket::LoadFromStreamXML(TStream& stream) {
  int32_t length = 0;
  StreamReadInt(stream, length);
  TMemoryStream bytes;
  ReadStreamBytes(stream, bytes, length);
  SetXMLText(platform::Cp936ToUtf8(bytes.View()));
}

// Read until the stream gives no more: a forward-only stream knows its size only up to what it
// has buffered.
void TDataPacket::LoadFromXMLFile(TStream& stream) {
  stream.SetPosition(0);
  TMemoryStream memory;
  char buffer[16384];
  while (size_t n = stream.Read(buffer, sizeof buffer)) memory.WriteBuffer(buffer, n);
  SetXMLText(platform::Cp936ToUtf8(memory.View()));
}

void TDataPacket::LoadFromXMLFile(const std::string& fileName) {
  TMemoryStream memory;
  memory.LoadFromFile(fileName);
  SetXMLText(DecodeTextFile(memory.View()));
}

void TDataPacket::SaveToXMLFile(const std::string& fileName) const {
  std::string text = value_text::JoinLines(SplitLines(GetXMLText()));
  SaveFileAside(fileName, platform::Utf8ToCp936(text));
}

void SaveXmlFileEx(const std::string& fileName, bool indent, std::string_view encoding,
                   const std::function<std::string()>& body) {
  bool utf8 = platform::SameTextAscii(encoding, "utf-8");
  if (!utf8 && !encoding.empty() && !platform::SameTextAscii(encoding, "gbk") &&
      !platform::SameTextAscii(encoding, "gb2312"))
    throw Exception("不支持的格式: " + std::string(encoding));
  std::string text = "<?xml version=\"1.0\" encoding=\"" +
                     std::string(encoding.empty() ? std::string_view("gb2312") : encoding) + "\"?>";
  if (indent) text += "\r\n";
  text += body();
  SaveFileAside(fileName, utf8 ? "\xEF\xBB\xBF" + text : platform::Utf8ToCp936(text));
}

void TDataPacket::SaveToXmlFileEx(const std::string& fileName, bool indent, std::string_view encoding) const {
  ::SaveXmlFileEx(fileName, indent, encoding, [&] { return BuildXmlBody(kPacketXmlRoot, indent); });
}

// -- TDataList ----------------------------------------------------------------------------------

void TDataList::XMLEnCode(platform::XmlNode element) const {
  TDataPacket::XMLEnCode(element);
  XMLEnCodeEx(element, 0, -1);
}

void TDataList::XMLEnCodeEx(platform::XmlNode element, int32_t start, int32_t count) const {
  XmlWriteInt(element, kMaxIDElement, FMaxID);
  XmlNode container = element.AppendElement(kDataListElement);
  int32_t first = std::max(start, 0);
  int32_t last = count < 0 ? Count() - 1 : static_cast<int32_t>(std::min<int64_t>(int64_t(first) + count, Count()) - 1);
  for (int32_t i = first; i <= last; ++i) {
    const TDataPacket* item = GetItem(i);
    item->XMLEnCode(container.AppendElement(item->ClassName()));
  }
}

void TDataList::XMLDecode(platform::XmlNode element) {
  THeaderSnapshot saved = SaveHeader();
  auto rollback = platform::ScopeFail([&] { RestoreHeader(std::move(saved)); });
  TDataPacket::XMLDecode(element);
  XmlReadInt(element, kMaxIDElement, FMaxID);
  auto items = DecodePacketItems(XmlFindChild(element, kDataListElement), FNewRecordClass);
  ReplaceItems(items);
}

// -- Nested packets and packet lists --------------------------------------------------------

std::vector<std::unique_ptr<TDataPacket>> DecodePacketItems(XmlNode container,
                                                            const TClassInfo* packetClass) {
  std::vector<std::unique_ptr<TDataPacket>> items;
  for (XmlNode c = container.FirstChild(); c; c = c.NextSibling()) {
    if (!c.IsElement()) continue;
    if (!packetClass) throw Exception("No record class set for reading list items");
    items.push_back(CreatePacket(packetClass));
    items.back()->XMLDecode(c);
  }
  return items;
}


void XmlWritePacket(XmlNode node, std::string_view name, const TDataPacket& packet) {
  packet.XMLEnCode(node.AppendElement(name));
}

// Written whole and taken back out when it holds no more than the empty item container, so
// the rule follows whatever the list's own XMLEnCode writes.
void XmlWriteNestedList(XmlNode node, std::string_view name, const TDataList& list) {
  XmlWritePacket(node, name, list);
  if (list.Count() != 0) return;
  XmlNode written = node.LastChild();
  XmlNode only = written.FirstChild();
  if (!written.FirstAttribute() && only && !only.NextSibling() && !only.FirstChild() &&
      !only.FirstAttribute())
    node.RemoveChild(written);
}

void XmlReadPacket(XmlNode node, std::string_view name, TDataPacket& packet) {
  if (XmlNode child = node.FindChildNoCase(name))
    packet.XMLDecode(child);
  else
    packet.Clear();
}

void XmlWriteObjList(XmlNode node, std::string_view name, const TObjList& list) {
  WriteList(node, name, list.Count(), [&](auto&& encode) {
    for (TObject* item : list) encode(PacketOf(item));
  });
}

void XmlWriteObjList(XmlNode node, std::string_view name, const TDataList& list) {
  WriteList(node, name, static_cast<size_t>(list.Count()), [&](auto&& encode) {
    for (int32_t i = 0; i < list.Count(); ++i) encode(*list.GetItem(i));
  });
}

void XmlReadObjList(XmlNode node, std::string_view name, TObjList& list, const TClassInfo& packetClass) {
  auto items = DecodePacketItems(node.FindChildNoCase(name), &packetClass);
  list.Clear();
  for (auto& item : items) list.Add(std::move(item));
}

void XmlReadObjList(XmlNode node, std::string_view name, TDataList& list, const TClassInfo& packetClass) {
  auto items = DecodePacketItems(node.FindChildNoCase(name), &packetClass);
  list.ClearItems();
  for (auto& item : items) list.AddItem(std::move(item));
}

