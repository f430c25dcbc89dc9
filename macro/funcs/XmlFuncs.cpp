// The XML functions: documents and nodes created, opened (also through the process-wide
// cache), walked by paths of XPath steps, read and written by type, indented and saved.
#include "base/core/records/XmlValues.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "macro/funcs/SupperFuncs_p.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/text/CodePage.h"

namespace {

using platform::XmlNode;
using platform::XmlXPathItem;
using xml_objects::ToVariant;

constexpr const char* kDataNodeName = "VqDataPacket";
constexpr const char* kDataNodeComment = "Define by Velmoran";

// Value types of the readers and writers.
constexpr int kTypeText = 0;
constexpr int kTypeReal = 1;
constexpr int kTypeInteger = 2;
constexpr int kTypeDateTime = 3;
constexpr int kTypeBoolean = 4;

TXmlNodeObject* NodeOrEmpty(const Variant& v) { return xml_objects::NodeOf(v); }

TXmlNodeObject& NeedNode(const Variant& v) {
  TXmlNodeObject* node = xml_objects::NodeOf(v);
  if (!node) throw Exception("XML节点为空");
  return *node;
}

int TypeArg(const TVarList& args, size_t index) {
  return args.size() > index ? args[index].AsInteger() : kTypeText;
}

// The type a writer uses for a value given without one.
int TypeOfKind(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: return kTypeInteger;
    case varSingle: case varDouble: case varCurrency: return kTypeReal;
    case varDate: return kTypeDateTime;
    case varBoolean: return kTypeBoolean;
    default: return kTypeText;
  }
}

Variant ReadTyped(std::string_view text, int type) {
  switch (type) {
    case kTypeReal: return Variant(value_text::TextToFloat(text));
    case kTypeInteger: return Variant(static_cast<int32_t>(value_text::TextToInt64(text)));
    case kTypeDateTime: return Variant::FromDate(value_text::TextToDateTime(text));
    case kTypeBoolean: return Variant(StrToBoolEx(text));
    default: return Variant(value_text::AdjustLineBreaks(text));
  }
}

Variant ZeroOf(int type) {
  switch (type) {
    case kTypeReal: return Variant(0.0);
    case kTypeInteger: return Variant(int32_t{0});
    case kTypeDateTime: return Variant::FromDate(0);
    case kTypeBoolean: return Variant(false);
    default: return Variant(std::string());
  }
}

// Calls the record writer of the type, which writes the child `name` of `node` or, for a
// zero value, nothing.
void WriteTyped(XmlNode node, std::string_view name, const Variant& value, int type) {
  switch (type) {
    case kTypeReal: XmlWriteFloat(node, name, value.AsDouble()); break;
    case kTypeInteger:
      if (value.VarType() == varInt64) XmlWriteInt64(node, name, value.AsInt64());
      else XmlWriteInt(node, name, value.AsInteger());
      break;
    case kTypeDateTime: XmlWriteDateTime(node, name, value.AsDateTime()); break;
    case kTypeBoolean: XmlWriteBool(node, name, value.AsBoolean()); break;
    default: XmlWriteStr(node, name, value.AsString());
  }
}

// The text the record writers would write for the value, or none when they would write
// nothing; worked out on a scratch element, so the checks of the real write can come first.
std::optional<std::string> WrittenText(const Variant& value, int type) {
  thread_local platform::XmlDocument scratch;
  XmlNode holder = scratch.DocumentElement();
  if (!holder) holder = scratch.Node().AppendElement("s");
  holder.RemoveChildren();
  WriteTyped(holder, "v", value, type);
  XmlNode written = holder.FirstChild();
  if (!written) return std::nullopt;
  return written.Text();
}

std::string ItemText(const XmlXPathItem& item) {
  if (item.Attribute) return std::string(item.Attribute.Value());
  if (item.Node.IsElement() || item.Node.Type() == platform::XmlNodeType::Document) return item.Node.Text();
  return std::string(item.Node.Value());
}

// The walk of a path of XPath steps separated by "\": each step but the last moves to the first
// node it selects; the last step takes the index-th match when index >= 1, else the first.
// `count`, when given, receives the number of matches of the last step instead.
XmlXPathItem WalkPath(const TXmlNodeObject& start, std::string path, int32_t index, int32_t* count) {
  XmlXPathItem current;
  if (start.IsAttribute()) {
    current.Parent = start.Node();
    current.Attribute = start.Node().FindAttribute(start.AttributeName());
  } else {
    current.Node = start.Node();
  }
  path = TrimStr(path);
  if (count) *count = 0;
  while (!path.empty()) {
    std::string step = TrimStr(FetchToken(path, '\\'));
    if (!current) return {};
    bool last = path.empty();
    // An attribute selects nothing; the step is still compiled, so a bad one raises.
    std::vector<XmlXPathItem> found = (current.Attribute ? XmlNode() : current.Node).SelectNodes(step);
    if (last && count) {
      *count = static_cast<int32_t>(found.size());
      return {};
    }
    if (!last || index <= 0) {
      current = found.empty() ? XmlXPathItem{} : found.front();
    } else {
      current = static_cast<size_t>(index) <= found.size() ? found[static_cast<size_t>(index) - 1] : XmlXPathItem{};
    }
  }
  return current;
}

// -- Documents --------------------------------------------------------------------------------

void XmlCreateDoc(TSupperMacro&, TVarList&, Variant& result) { result = ToVariant(xml_objects::NewDocument()); }

void XmlCreateDataNode(TSupperMacro&, TVarList&, Variant& result) {
  ComPtr<TXmlNodeObject> doc = xml_objects::NewDocument();
  XmlNode element = doc->Node().AppendElement(kDataNodeName);
  element.AppendChild(platform::XmlNodeType::Comment, kDataNodeComment);
  result = ToVariant(doc->Wrap(element));
}

void XmlOpenDoc(TSupperMacro&, TVarList& args, Variant& result) {
  std::string file = args[0].AsString();
  ComPtr<TXmlNodeObject> doc;
  try {
    doc = xml_objects::LoadDocument(file);
  } catch (const std::exception&) {
  }
  result = ToVariant(doc);
}

void XmlOpenDataNode(TSupperMacro&, TVarList& args, Variant& result) {
  std::string file = args[0].AsString();
  ComPtr<TXmlNodeObject> node;
  try {
    node = xml_objects::DataNodeOf(*xml_objects::LoadDocument(file));
  } catch (const std::exception&) {
  }
  result = ToVariant(node);
}

void XmlOpenDocEx(TSupperMacro& m, TVarList& args, Variant& result) {
  result = ToVariant(m.XmlMan().OpenDoc(args[0].AsString()));
}

void XmlOpenDataNodeEx(TSupperMacro& m, TVarList& args, Variant& result) {
  result = ToVariant(m.XmlMan().OpenDataNode(args[0].AsString()));
}

void XmlReleaseDoc(TSupperMacro& m, TVarList& args, Variant& result) {
  m.XmlMan().ReleaseDoc(NodeOrEmpty(args[0]));
  result = Variant(true);
}

void XmlReleaseDocAll(TSupperMacro& m, TVarList&, Variant& result) {
  m.XmlMan().ReleaseAll();
  result = Variant(true);
}

void XmlSetDataNode(TSupperMacro&, TVarList& args, Variant& result) {
  std::string text = args[0].AsString();
  ComPtr<TXmlNodeObject> node;
  try {
    node = xml_objects::DataNodeOf(*xml_objects::ParseDocument(text));
  } catch (const std::exception&) {
  }
  result = ToVariant(node);
}

void XmlGetText(TSupperMacro&, TVarList& args, Variant& result) { result = Variant(NeedNode(args[0]).Xml()); }

// Indents an element's subtree; a document's top-level elements are indented as its children.
void XmlFormatNode(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject& node = NeedNode(args[0]);
  if (node.IsElement()) {
    XmlFormat(node.Node());
  } else if (node.IsDocument()) {
    for (XmlNode c = node.Node().FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      node.Node().InsertChildBefore(platform::XmlNodeType::Text, "\r\n\t", c);
      XmlFormat(c, "\t");
    }
  }
  result = Variant(true);
}

// The whole document of the node with the declaration of the encoding, written aside and
// renamed over the file; false on any failure.
void XmlSaveToFile(TSupperMacro&, TVarList& args, Variant& result) {
  try {
    TXmlNodeObject& node = NeedNode(args[0]);
    std::string file = args[1].AsString();
    std::string encoding = args.size() > 2 ? args[2].AsString() : "gb2312";
    DeclareUtf8OrGb2312(node.DocumentNode(), encoding);
    std::string text = node.Wrap(node.DocumentNode())->Xml();
    if (platform::SameTextAscii(encoding, "gb2312")) text = platform::Utf8ToCp936(text);
    result = Variant(platform::WriteFileAtomic(file, text));
  } catch (const std::exception&) {
    result = Variant(false);
  }
}

// -- Nodes ------------------------------------------------------------------------------------

void XmlGetNode(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject& node = NeedNode(args[0]);
  if (node.IsDocument()) throw Exception("XMLGETNODE: 节点不能是文档");
  result = ToVariant(node.Wrap(xml_objects::NodeFromID(node.DocumentNode(), args[1].AsString())));
}

void XmlGetChildNode(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject* node = NodeOrEmpty(args[0]);
  std::string path = args[1].AsString();
  int32_t index = args.size() > 2 ? args[2].AsInteger() : 0;
  if (!node) {
    result = Variant::FromObject(nullptr);
  } else if (TrimStr(path).empty()) {
    result = args[0];
  } else {
    result = ToVariant(node->Wrap(WalkPath(*node, path, index, nullptr)));
  }
}

void XmlNewChildNode(TSupperMacro&, TVarList& args, Variant& result) {
  result = ToVariant(NeedNode(args[0]).NewChildElement(args[1].AsString()));
}

void XmlWrite(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject& node = NeedNode(args[0]);
  std::string name = args[1].AsString();
  int type = args.size() > 3 ? args[3].AsInteger() : TypeOfKind(args[2]);
  if (WrittenText(args[2], type)) {
    node.CheckCanAppendElement(name);
    WriteTyped(node.Node(), name, args[2], type);
  }
  XmlNode first = node.IsAttribute() ? XmlNode() : node.Node().FindChild(name);
  result = ToVariant(node.Wrap(first));
}

void XmlRead(TSupperMacro&, TVarList& args, Variant& result) {
  int type = TypeArg(args, 2);
  TXmlNodeObject* node = NodeOrEmpty(args[0]);
  XmlXPathItem item = node ? WalkPath(*node, args[1].AsString(), 0, nullptr) : XmlXPathItem{};
  result = item ? ReadTyped(ItemText(item), type) : ZeroOf(type);
}

TXmlNodeObject& NeedElement(const Variant& v) {
  TXmlNodeObject& node = NeedNode(v);
  if (!node.IsElement()) throw Exception("此节点没有属性");
  return node;
}

void XmlWriteAttrFunc(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject& node = NeedElement(args[0]);
  std::string name = args[1].AsString();
  if (!xml_objects::IsValidXmlName(name)) throw Exception("名称不能包含此字符: \"" + name + "\"");
  const Variant& value = args[2];
  switch (args.size() > 3 ? args[3].AsInteger() : TypeOfKind(value)) {
    case kTypeReal: XmlWriteAttrFloat(node.Node(), name, value.AsDouble()); break;
    case kTypeInteger: XmlWriteAttrInt64(node.Node(), name, value.AsInt64()); break;
    case kTypeDateTime: XmlWriteAttrDateTime(node.Node(), name, value.AsDateTime()); break;
    case kTypeBoolean: XmlWriteAttrBool(node.Node(), name, value.AsBoolean()); break;
    default: XmlWriteAttr(node.Node(), name, value.AsString());
  }
  result = Variant(true);
}

void XmlReadAttrFunc(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject& node = NeedElement(args[0]);
  result = ReadTyped(node.Node().AttributeValue(args[1].AsString()), TypeArg(args, 2));
}

void XmlWriteNode(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject& node = NeedNode(args[0]);
  int type = args.size() > 2 ? args[2].AsInteger() : TypeOfKind(args[1]);
  if (std::optional<std::string> text = WrittenText(args[1], type)) node.SetText(*text);
  result = Variant(true);
}

void XmlReadNode(TSupperMacro&, TVarList& args, Variant& result) {
  result = ReadTyped(NeedNode(args[0]).Text(), TypeArg(args, 1));
}

void XmlGetChildCount(TSupperMacro&, TVarList& args, Variant& result) {
  result = Variant(static_cast<int32_t>(NeedNode(args[0]).Children().size()));
}

void XmlGetChild(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject& node = NeedNode(args[0]);
  int32_t index = args[1].AsInteger();
  std::vector<XmlNode> children = node.Children();
  bool inside = index >= 1 && static_cast<size_t>(index) <= children.size();
  result = ToVariant(inside ? node.Wrap(children[static_cast<size_t>(index) - 1]) : ComPtr<TXmlNodeObject>());
}

void XmlGetChildNodeCount(TSupperMacro&, TVarList& args, Variant& result) {
  TXmlNodeObject* node = NodeOrEmpty(args[0]);
  int32_t count = 0;
  if (node) WalkPath(*node, args[1].AsString(), 0, &count);
  result = Variant(count);
}

void XmlGetNodeName(TSupperMacro&, TVarList& args, Variant& result) {
  result = Variant(NeedNode(args[0]).NodeName());
}

// In the order the resolver compares them.
const TSupperFunc kXmlFuncs[] = {
    {"XMLCREATEDOC", 0, 0, XmlCreateDoc},
    {"XMLCREATEDATANODE", 0, 0, XmlCreateDataNode},
    {"XMLOPENDOC", 1, 1, XmlOpenDoc},
    {"XMLOPENDATANODE", 1, 1, XmlOpenDataNode},
    {"XMLOPENDOCEX", 1, 1, XmlOpenDocEx},
    {"XMLOPENDATANODEEX", 1, 1, XmlOpenDataNodeEx},
    {"XMLRELEASEDOC", 1, 1, XmlReleaseDoc},
    {"XMLRELEASEDOCALL", 0, 0, XmlReleaseDocAll},
    {"XMLSETDATANODE", 1, 1, XmlSetDataNode},
    {"XMLGETTEXT", 1, 1, XmlGetText},
    {"XMLFORMAT", 1, 1, XmlFormatNode},
    {"XMLSAVETOFILE", 2, 3, XmlSaveToFile},
    {"XMLGETNODE", 2, 2, XmlGetNode},
    {"XMLGETCHILDNODE", 2, 3, XmlGetChildNode},  // also the form with an index
    {"XMLNEWCHILDNODE", 2, 2, XmlNewChildNode},
    {"XMLWRITE", 3, 4, XmlWrite},
    {"XMLREAD", 2, 3, XmlRead},
    {"XMLWRITEATTR", 3, 4, XmlWriteAttrFunc},
    {"XMLREADATTR", 2, 3, XmlReadAttrFunc},
    {"XMLWRITENODE", 2, 3, XmlWriteNode},
    {"XMLREADNODE", 1, 2, XmlReadNode},
    {"XMLGETCHILDCOUNT", 1, 1, XmlGetChildCount},
    {"XMLGETCHILD", 2, 2, XmlGetChild},
    {"XMLGETCHILDNODECOUNT", 2, 2, XmlGetChildNodeCount},
    {"XMLGETNODENAME", 1, 1, XmlGetNodeName},
};

}  // namespace

std::span<const TSupperFunc> XmlFuncs() { return kXmlFuncs; }
