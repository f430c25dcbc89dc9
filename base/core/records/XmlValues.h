// The value writers and readers of the records' XML form. A writer appends one child element
// `name` holding the value's text; a reader finds the first child whose name equals `name`
// ignoring the case of ASCII letters, reads it and removes it, so a name that occurs several
// times is read in document order. Look-ups go through the element's name index
// (platform/xml/XmlDom.h), so reading N fields costs O(N).
//
// Default rule: writers leave out 0, the empty text and false, unless
// PacketSwitches.XmlNoDefault is on (PacketSwitches.h). Missing elements are no error: readers
// give 0, the empty text or false (dates keep their value).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/DateTime.h"
#include "base/core/streams/Streams.h"
#include "platform/xml/XmlDom.h"

class TMemoryStream;
class Variant;

using platform::XmlDocument;
using platform::XmlNode;

// -- Document helpers -----------------------------------------------------------------------
// An empty document.
XmlDocument NewXMLDocument();
// Appends a child element `name` to `node` and returns it.
XmlNode XmlAddChild(XmlNode node, std::string_view name);
// The first child element of `node` named `name` ignoring letter case; empty when none. The
// child stays in place.
XmlNode XmlFindChild(XmlNode node, std::string_view name);
// For "UTF-8" or "gb2312" (any case) puts `<?xml version="1.0" encoding="<name>"?>` first in
// the node's document, replacing a declaration; for any other name removes the declaration
// (platform::ReplaceXmlDeclaration declares any name).
void DeclareUtf8OrGb2312(XmlNode node, std::string_view encoding);
// Indents the tree under `element` for output: before every child element a text node of
// CR LF, the indent and a tab; after the last child element, CR LF and the indent.
void XmlFormat(XmlNode element, std::string_view indent = {});

// -- Child element values -------------------------------------------------------------------
// Text: characters below 32 other than tab, LF and CR are dropped on writing; reading turns
// every line break into CR LF.
void XmlWriteStr(XmlNode node, std::string_view name, std::string_view value);
void XmlReadStr(XmlNode node, std::string_view name, std::string& value);
// Integers: decimal. Readers give 0 for a text that is no number and keep the low bits of a
// 64-bit parse.
void XmlWriteInt(XmlNode node, std::string_view name, int32_t value);
void XmlReadInt(XmlNode node, std::string_view name, int32_t& value);
void XmlWriteByte(XmlNode node, std::string_view name, uint8_t value);
void XmlReadByte(XmlNode node, std::string_view name, uint8_t& value);
void XmlWriteWord(XmlNode node, std::string_view name, uint16_t value);
void XmlReadWord(XmlNode node, std::string_view name, uint16_t& value);
void XmlWriteCardinal(XmlNode node, std::string_view name, uint32_t value);
void XmlReadCardinal(XmlNode node, std::string_view name, uint32_t& value);
void XmlWriteInt64(XmlNode node, std::string_view name, int64_t value);
void XmlReadInt64(XmlNode node, std::string_view name, int64_t& value);
// Reals: general form, 15 significant digits, "." as separator; 0 when not a number.
void XmlWriteFloat(XmlNode node, std::string_view name, double value);
void XmlReadFloat(XmlNode node, std::string_view name, double& value);
// Date-times: "yyyy-M-d hh:mm:ss" (the date alone at midnight). The reader keeps the value
// when the element is absent or empty and raises EConvertError for a malformed text.
void XmlWriteDateTime(XmlNode node, std::string_view name, TDateTime value);
void XmlReadDateTime(XmlNode node, std::string_view name, TDateTime& value);
// Booleans: "TRUE" / "FALSE"; read true for "TRUE", "T" or "是" in any letter case.
void XmlWriteBool(XmlNode node, std::string_view name, bool value);
void XmlReadBool(XmlNode node, std::string_view name, bool& value);
// String lists: base64 (MIME lines) of the lines, each ended by CR LF, in code page 936.
void XmlWriteStrings(XmlNode node, std::string_view name, const std::vector<std::string>& value);
void XmlReadStrings(XmlNode node, std::string_view name, std::vector<std::string>& value);
// Bytes: base64 in MIME lines.
void XmlWriteBytes(XmlNode node, std::string_view name, const TBytes& value);
void XmlReadBytes(XmlNode node, std::string_view name, TBytes& value);
// int32 arrays: "count,item,item..." (an empty array is "0"; always written). The reader
// sizes the array to the count (missing items 0) and raises Exception "数据格式错误" with a
// line break and the text for a negative count, or one far beyond what the text holds.
void XmlWriteIntArray(XmlNode node, std::string_view name, const std::vector<int32_t>& value);
void XmlReadIntArray(XmlNode node, std::string_view name, std::vector<int32_t>& value);
// Text arrays: base64 (MIME lines) of the count and each item after a line feed, in code page
// 936 (always written). Reading follows the int32 array rules, missing items empty.
void XmlWriteStrArray(XmlNode node, std::string_view name, const std::vector<std::string>& value);
void XmlReadStrArray(XmlNode node, std::string_view name, std::vector<std::string>& value);
// Variants: the value's text with an attribute "type" ("int", "word", "int64", "double",
// "date", "string", "boolean", "unknow"); the empty variant is not written (XmlNoDefault does
// not apply). The reader empties the target first; "double" and "date" texts that do not
// convert raise EConvertError, other bad numbers read 0, an unknown or missing type a string.
void XmlWriteVariant(XmlNode node, std::string_view name, const Variant& value);
void XmlReadVariant(XmlNode node, std::string_view name, Variant& value);
// Variant arrays: a container element with "V0", "V1", ... per item (empty items are left
// out; always written). The reader makes one item per child node of any kind, in order
// (indentation text nodes count), and leaves the container in place; a missing container
// gives an empty array.
void XmlWriteVariantArray(XmlNode node, std::string_view name, const Variant& value);
void XmlReadVariantArray(XmlNode node, std::string_view name, Variant& value);

// -- Attributes of the element itself (exact names; readers remove nothing) ----------------
void XmlWriteAttr(XmlNode node, std::string_view name, std::string_view value);
std::string XmlReadAttr(XmlNode node, std::string_view name);
void XmlReadAttr(XmlNode node, std::string_view name, std::string& value);
void XmlWriteAttrInt(XmlNode node, std::string_view name, int32_t value);
void XmlReadAttrInt(XmlNode node, std::string_view name, int32_t& value);
void XmlWriteAttrByte(XmlNode node, std::string_view name, uint8_t value);
void XmlReadAttrByte(XmlNode node, std::string_view name, uint8_t& value);
void XmlWriteAttrWord(XmlNode node, std::string_view name, uint16_t value);
void XmlReadAttrWord(XmlNode node, std::string_view name, uint16_t& value);
void XmlWriteAttrInt64(XmlNode node, std::string_view name, int64_t value);
void XmlReadAttrInt64(XmlNode node, std::string_view name, int64_t& value);
void XmlWriteAttrFloat(XmlNode node, std::string_view name, double value);
void XmlReadAttrFloat(XmlNode node, std::string_view name, double& value);
void XmlWriteAttrBool(XmlNode node, std::string_view name, bool value);
void XmlReadAttrBool(XmlNode node, std::string_view name, bool& value);
// Bytes as base64 on one line (an attribute holds no line breaks).
void XmlWriteAttrBytes(XmlNode node, std::string_view name, const TBytes& value);
void XmlReadAttrBytes(XmlNode node, std::string_view name, TBytes& value);
// Written only when not 0 (XmlNoDefault does not apply); read as XmlReadDateTime.
void XmlWriteAttrDateTime(XmlNode node, std::string_view name, TDateTime value);
void XmlReadAttrDateTime(XmlNode node, std::string_view name, TDateTime& value);

// -- The element's own text -----------------------------------------------------------------
void XmlSetNodeStr(XmlNode node, std::string_view value);
std::string XmlGetNodeStr(XmlNode node);
void XmlSetNodeInt(XmlNode node, int32_t value);
int32_t XmlGetNodeInt(XmlNode node);
int64_t XmlGetNodeInt64(XmlNode node);
void XmlSetNodeFloat(XmlNode node, double value);
double XmlGetNodeFloat(XmlNode node);
void XmlSetNodeBool(XmlNode node, bool value);
bool XmlGetNodeBool(XmlNode node);

// -- Base64 (standard alphabet, "=" padding, MIME lines of 76; decoders skip whitespace) ----
std::string BytesToBase64(const TBytes& bytes);
TBytes Base64ToBytes(std::string_view text);
std::string AnsiToBase64(std::string_view bytes);
std::string Base64ToAnsi(std::string_view text);
// The whole stream's bytes; the empty stream gives the empty text.
std::string StreamToBase64(TMemoryStream& stream);
// Replaces the stream's bytes by the decoded text (position 0); the empty text empties it.
void Base64ToStream(std::string_view text, TMemoryStream& stream);
// A text through its UTF-8 bytes, and back.
std::string StrToBase64Utf8(std::string_view text);
std::string Base64Utf8ToStr(std::string_view text);
