// The XML form of packets and lists in one place: TDataPacket's and TDataList's XML
// operations (defined in PacketXml.cpp) and the writers and readers of nested packets and
// packet lists. The value writers and readers they build on are in XmlValues.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/core/records/DataList.h"
#include "base/core/records/XmlValues.h"

class TObjList;

// -- Nested packets and packet lists --------------------------------------------------------
// An element `name` holding the packet's XMLEnCode (always written).
void XmlWritePacket(XmlNode node, std::string_view name, const TDataPacket& packet);
// As XmlWritePacket for a nested list, but left out when the list holds nothing but its empty
// item container (no items, every other value at its default), like every empty value.
// XmlReadPacket reads both alike: a missing element clears the list.
void XmlWriteNestedList(XmlNode node, std::string_view name, const TDataList& list);
// XMLDecode of the element `name` (left in place); the packet is cleared when it is absent.
void XmlReadPacket(XmlNode node, std::string_view name, TDataPacket& packet);
// A container element `name` with one child per item, named by the item's class name and
// holding its XMLEnCode; nothing for an empty list. Items must be packets.
void XmlWriteObjList(XmlNode node, std::string_view name, const TObjList& list);
void XmlWriteObjList(XmlNode node, std::string_view name, const TDataList& list);
// Replaces the items by one new packet of `packetClass` per element child of the container
// (names not checked), each read by XMLDecode; the list is emptied when the container is
// absent. The new items are handed over only when all were read: a failure leaves the list
// as it was. The container stays in place.
void XmlReadObjList(XmlNode node, std::string_view name, TObjList& list, const TClassInfo& packetClass);
void XmlReadObjList(XmlNode node, std::string_view name, TDataList& list, const TClassInfo& packetClass);

// -- XML files ----------------------------------------------------------------------------------
// Saves an XML file: the declaration of `encoding` (then CR LF when `indent`) and the text that
// `body` gives, in UTF-8 with a byte-order mark for "utf-8" (any case), in code page 936 for
// "gbk", "gb2312" or "" (declared "gb2312"). Raises Exception "不支持的格式: <name>" for any
// other encoding before `body` is asked (no file is written), EFOpenError / EWriteError when
// the file cannot be written; an existing file is replaced only by a complete one.
void SaveXmlFileEx(const std::string& fileName, bool indent, std::string_view encoding,
                   const std::function<std::string()>& body);
