#include "macro/funcs/XmlNodeObject.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/files/AtomicFile.h"

using platform::XmlNode;
using platform::XmlNodeType;
using platform::XmlXPathItem;

// One document shared by its node objects, with the node objects that point into it, so a
// change that takes nodes out of the tree can carry their node objects along.
struct TXmlDocState {
  platform::XmlDocument Doc;
  std::mutex Lock;                             // guards Live
  std::unordered_set<TXmlNodeObject*> Live;  // node objects of this document

  // Moves the subtree `source` (of document `from`) to the end of `target`'s children in this
  // document: a copy is appended, the node objects inside the subtree are pointed at the
  // matching nodes of the copy and join this document, then the original is removed.
  static XmlNode Transplant(const std::shared_ptr<TXmlDocState>& from, XmlNode source,
                            const std::shared_ptr<TXmlDocState>& to, XmlNode target);
  // Takes every child of `element` that has node objects below it out into a document of its
  // own, before a change that frees the element's children.
  static void RescueChildren(const std::shared_ptr<TXmlDocState>& doc, XmlNode element);
};

namespace {

const char kNotANode[] = "参数不是XML节点";
const char kEmptyNode[] = "XML节点为空";

bool InSubtree(XmlNode node, XmlNode root) {
  for (XmlNode n = node; n; n = n.Parent())
    if (n == root) return true;
  return false;
}

// The child positions leading from `root` down to `node` (a node of its subtree).
std::vector<size_t> PathFrom(XmlNode root, XmlNode node) {
  std::vector<size_t> path;
  for (XmlNode n = node; n != root; n = n.Parent()) {
    size_t index = 0;
    for (XmlNode s = n.PreviousSibling(); s; s = s.PreviousSibling()) ++index;
    path.push_back(index);
  }
  return {path.rbegin(), path.rend()};
}

XmlNode Follow(XmlNode root, const std::vector<size_t>& path) {
  XmlNode n = root;
  for (size_t index : path) {
    n = n.FirstChild();
    for (size_t i = 0; i < index && n; ++i) n = n.NextSibling();
  }
  return n;
}

std::string EscapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

TXmlNodeObject& NodeArg(const Variant& v) {
  TXmlNodeObject* node = xml_objects::NodeOf(v);
  if (!node) throw Exception(kEmptyNode);
  return *node;
}

std::shared_ptr<TXmlDocState> NewState() { return std::make_shared<TXmlDocState>(); }

}  // namespace

XmlNode TXmlDocState::Transplant(const std::shared_ptr<TXmlDocState>& from, XmlNode source,
                                 const std::shared_ptr<TXmlDocState>& to, XmlNode target) {
  if (from == to) throw Exception("不能在此处插入该节点");
  XmlNode copy = target.AppendCopy(source);
  if (!copy) throw Exception("不能在此处插入该节点");
  std::vector<TXmlNodeObject*> moved;
  {
    std::scoped_lock guard(from->Lock, to->Lock);
    for (TXmlNodeObject* object : from->Live)
      if (InSubtree(object->FNode, source)) moved.push_back(object);
    for (TXmlNodeObject* object : moved) {
      object->FNode = Follow(copy, PathFrom(source, object->FNode));
      from->Live.erase(object);
      to->Live.insert(object);
    }
  }
  // Outside the locks: a node object's document share may be the last one of `from`.
  for (TXmlNodeObject* object : moved) object->FDoc = to;
  source.Parent().RemoveChild(source);
  return copy;
}

void TXmlDocState::RescueChildren(const std::shared_ptr<TXmlDocState>& doc, XmlNode element) {
  std::vector<XmlNode> held;
  {
    std::lock_guard<std::mutex> guard(doc->Lock);
    for (TXmlNodeObject* object : doc->Live) {
      XmlNode n = object->FNode;
      while (n && n.Parent() != element) n = n.Parent();
      if (n && std::find(held.begin(), held.end(), n) == held.end()) held.push_back(n);
    }
  }
  for (XmlNode child : held) {
    auto orphan = NewState();
    Transplant(doc, child, orphan, orphan->Doc.Node());
  }
}

// -- TXmlNodeObject ---------------------------------------------------------------------------

TXmlNodeObject::TXmlNodeObject(std::shared_ptr<TXmlDocState> doc, XmlNode node, std::string attribute)
    : FDoc(std::move(doc)), FNode(node), FAttribute(std::move(attribute)) {
  std::lock_guard<std::mutex> guard(FDoc->Lock);
  FDoc->Live.insert(this);
}

TXmlNodeObject::~TXmlNodeObject() {
  std::lock_guard<std::mutex> guard(FDoc->Lock);
  FDoc->Live.erase(this);
}

bool TXmlNodeObject::IsDocument() const noexcept {
  return !IsAttribute() && FNode.Type() == XmlNodeType::Document;
}

XmlNode TXmlNodeObject::DocumentNode() const noexcept { return FDoc->Doc.Node(); }

std::string TXmlNodeObject::Text() const {
  if (IsAttribute()) return std::string(FNode.AttributeValue(FAttribute));
  switch (FNode.Type()) {
    case XmlNodeType::Element:
    case XmlNodeType::Document: return FNode.Text();
    default: return std::string(FNode.Value());
  }
}

// A document's xml gives each top-level node followed by a line break, as the platform's DOM
// does; other nodes their markup.
std::string TXmlNodeObject::Xml() const {
  if (IsAttribute())
    return FAttribute + "=\"" + EscapeAttribute(FNode.AttributeValue(FAttribute)) + "\"";
  if (!IsDocument()) return FNode.Xml();
  std::string out;
  for (XmlNode c = FNode.FirstChild(); c; c = c.NextSibling()) out += c.Xml() + "\r\n";
  return out;
}

std::string TXmlNodeObject::NodeName() const {
  if (IsAttribute()) return FAttribute;
  switch (FNode.Type()) {
    case XmlNodeType::Document: return "#document";
    case XmlNodeType::Text: return "#text";
    case XmlNodeType::CData: return "#cdata-section";
    case XmlNodeType::Comment: return "#comment";
    case XmlNodeType::Declaration: return "xml";
    case XmlNodeType::Doctype: {
      std::string_view v = FNode.Value();
      size_t end = v.find_first_of(" \t\r\n[");
      return std::string(v.substr(0, end));
    }
    default: return std::string(FNode.Name());
  }
}

void TXmlNodeObject::SetText(std::string_view text) {
  if (IsAttribute()) {
    FNode.SetAttribute(FAttribute, text);
    return;
  }
  switch (FNode.Type()) {
    case XmlNodeType::Element:
      TXmlDocState::RescueChildren(FDoc, FNode);
      FNode.SetText(text);
      break;
    case XmlNodeType::Document: throw Exception("不能设置文档的文本");
    default: FNode.SetValue(text);
  }
}

ComPtr<TXmlNodeObject> TXmlNodeObject::Wrap(XmlNode node) const {
  if (!node) return {};
  return ComPtr<TXmlNodeObject>(new TXmlNodeObject(FDoc, node));
}

ComPtr<TXmlNodeObject> TXmlNodeObject::Wrap(const XmlXPathItem& item) const {
  if (item.Attribute)
    return ComPtr<TXmlNodeObject>(new TXmlNodeObject(FDoc, item.Parent, std::string(item.Attribute.Name())));
  return Wrap(item.Node);
}

std::vector<XmlXPathItem> TXmlNodeObject::Select(std::string_view xpath) const {
  if (IsAttribute()) {
    FNode.SelectNodes(xpath);  // still raises for an expression that does not compile
    return {};
  }
  return FNode.SelectNodes(xpath);
}

std::vector<XmlNode> TXmlNodeObject::Children() const {
  std::vector<XmlNode> children;
  if (IsAttribute()) return children;
  for (XmlNode c = FNode.FirstChild(); c; c = c.NextSibling()) children.push_back(c);
  return children;
}

void TXmlNodeObject::CheckCanAppendElement(std::string_view name) const {
  if (!xml_objects::IsValidXmlName(name))
    throw Exception("名称不能包含此字符: \"" + std::string(name) + "\"");
  if (IsAttribute() || (!IsElement() && !IsDocument())) throw Exception("此节点不能包含子元素");
  if (IsDocument() && FDoc->Doc.DocumentElement()) throw Exception("文档只能有一个根元素");
}

ComPtr<TXmlNodeObject> TXmlNodeObject::NewChildElement(std::string_view name) {
  CheckCanAppendElement(name);
  return Wrap(FNode.AppendElement(name));
}

ComPtr<TXmlNodeObject> TXmlNodeObject::AppendChildNode(TXmlNodeObject& child) {
  if (IsAttribute() || (!IsElement() && !IsDocument()) || child.IsAttribute() || child.IsDocument())
    throw Exception("不能在此处插入该节点");
  if (IsDocument() && child.FNode.IsElement() && FDoc->Doc.DocumentElement() &&
      FDoc->Doc.DocumentElement() != child.FNode)
    throw Exception("文档只能有一个根元素");
  if (child.FDoc == FDoc) {
    if (!FNode.AppendMove(child.FNode)) throw Exception("不能在此处插入该节点");
    return ComPtr<TXmlNodeObject>(&child);
  }
  std::shared_ptr<TXmlDocState> from = child.FDoc;
  TXmlDocState::Transplant(from, child.FNode, FDoc, FNode);
  return ComPtr<TXmlNodeObject>(&child);
}

ComPtr<TXmlNodeObject> TXmlNodeObject::RemoveChildNode(TXmlNodeObject& child) {
  if (child.FDoc != FDoc || child.IsAttribute() || child.FNode.Parent() != FNode || IsAttribute())
    throw Exception("要删除的节点不是此节点的子节点");
  auto orphan = NewState();
  ComPtr<TXmlNodeObject> keep(&child);
  TXmlDocState::Transplant(FDoc, child.FNode, orphan, orphan->Doc.Node());
  return keep;
}

namespace {

TXmlNodeObject& Node(TDispatchObject& o) { return static_cast<TXmlNodeObject&>(o); }

Variant ListOf(const TXmlNodeObject& owner, const std::vector<XmlXPathItem>& items) {
  std::vector<ComPtr<TXmlNodeObject>> objects;
  objects.reserve(items.size());
  for (const XmlXPathItem& item : items) objects.push_back(owner.Wrap(item));
  ComPtr<TXmlNodeListObject> list(new TXmlNodeListObject(std::move(objects)));
  return Variant::FromObject(static_cast<IDispatch*>(list.Get()));
}

const TDispMember kNodeMembers[] = {
    {"text", 1, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, 0, 1,
     [](TDispatchObject& self, TDispCall& call) {
       if (call.Kind == DISPATCH_PROPERTYPUT) Node(self).SetText(call.Args.back().AsString());
       else call.Result = Variant(Node(self).Text());
     }},
    {"xml", 2, DISPATCH_PROPERTYGET, 0, 0,
     [](TDispatchObject& self, TDispCall& call) { call.Result = Variant(Node(self).Xml()); }},
    {"nodeName", 3, DISPATCH_PROPERTYGET, 0, 0,
     [](TDispatchObject& self, TDispCall& call) { call.Result = Variant(Node(self).NodeName()); }},
    {"selectSingleNode", 4, DISPATCH_METHOD, 1, 1,
     [](TDispatchObject& self, TDispCall& call) {
       std::vector<XmlXPathItem> items = Node(self).Select(call.Args[0].AsString());
       call.Result = xml_objects::ToVariant(items.empty() ? ComPtr<TXmlNodeObject>() : Node(self).Wrap(items[0]));
     }},
    {"selectNodes", 5, DISPATCH_METHOD, 1, 1,
     [](TDispatchObject& self, TDispCall& call) {
       call.Result = ListOf(Node(self), Node(self).Select(call.Args[0].AsString()));
     }},
    {"childNodes", 6, DISPATCH_PROPERTYGET, 0, 0,
     [](TDispatchObject& self, TDispCall& call) {
       std::vector<XmlXPathItem> items;
       for (XmlNode c : Node(self).Children()) items.push_back(XmlXPathItem{c, {}, {}});
       call.Result = ListOf(Node(self), items);
     }},
    {"getAttribute", 7, DISPATCH_METHOD, 1, 1,
     [](TDispatchObject& self, TDispCall& call) {
       if (!Node(self).IsElement()) throw Exception("此节点没有属性");
       platform::XmlAttribute a = Node(self).Node().FindAttribute(call.Args[0].AsString());
       call.Result = a ? Variant(std::string(a.Value())) : Variant::Null();
     }},
    {"setAttribute", 8, DISPATCH_METHOD, 2, 2,
     [](TDispatchObject& self, TDispCall& call) {
       std::string name = call.Args[0].AsString();
       if (!Node(self).IsElement()) throw Exception("此节点没有属性");
       if (!xml_objects::IsValidXmlName(name)) throw Exception("名称不能包含此字符: \"" + name + "\"");
       Node(self).Node().SetAttribute(name, call.Args[1].AsString());
     }},
    {"appendChild", 9, DISPATCH_METHOD, 1, 1,
     [](TDispatchObject& self, TDispCall& call) {
       call.Result = xml_objects::ToVariant(Node(self).AppendChildNode(NodeArg(call.Args[0])));
     }},
    {"removeChild", 10, DISPATCH_METHOD, 1, 1,
     [](TDispatchObject& self, TDispCall& call) {
       call.Result = xml_objects::ToVariant(Node(self).RemoveChildNode(NodeArg(call.Args[0])));
     }},
};

TXmlNodeListObject& List(TDispatchObject& o) { return static_cast<TXmlNodeListObject&>(o); }

const TDispMember kListMembers[] = {
    {"length", 1, DISPATCH_PROPERTYGET, 0, 0,
     [](TDispatchObject& self, TDispCall& call) {
       call.Result = Variant(static_cast<int32_t>(List(self).Items().size()));
     }},
    {"item", 2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, 1, 1,
     [](TDispatchObject& self, TDispCall& call) {
       int32_t index = call.Args[0].AsInteger();
       const auto& items = List(self).Items();
       bool inside = index >= 0 && static_cast<size_t>(index) < items.size();
       call.Result = xml_objects::ToVariant(inside ? items[static_cast<size_t>(index)] : ComPtr<TXmlNodeObject>());
     }},
};

}  // namespace

std::span<const TDispMember> TXmlNodeObject::DispMembers() const { return kNodeMembers; }
std::span<const TDispMember> TXmlNodeListObject::DispMembers() const { return kListMembers; }

// -- Helpers ------------------------------------------------------------------------------------

namespace xml_objects {

ComPtr<TXmlNodeObject> NewDocument() {
  auto state = NewState();
  return ComPtr<TXmlNodeObject>(new TXmlNodeObject(state, state->Doc.Node()));
}

ComPtr<TXmlNodeObject> LoadDocument(const std::string& file) {
  auto state = NewState();
  if (std::optional<std::string> bytes = platform::ReadWholeFile(file)) {
    try {
      state->Doc.LoadBytes(*bytes);
    } catch (const platform::EXmlParseError&) {
      state->Doc.Clear();
    }
  }
  return ComPtr<TXmlNodeObject>(new TXmlNodeObject(state, state->Doc.Node()));
}

ComPtr<TXmlNodeObject> ParseDocument(std::string_view text) {
  auto state = NewState();
  state->Doc.TryLoadText(text);
  return ComPtr<TXmlNodeObject>(new TXmlNodeObject(state, state->Doc.Node()));
}

ComPtr<TXmlNodeObject> DataNodeOf(const TXmlNodeObject& document) {
  for (XmlNode c = document.DocumentNode().FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && c.Name() == "VqDataPacket") return document.Wrap(c);
  return {};
}

Variant ToVariant(const ComPtr<TXmlNodeObject>& node) {
  return Variant::FromObject(node ? static_cast<IDispatch*>(node.Get()) : nullptr);
}

TXmlNodeObject* NodeOf(const Variant& value) {
  if (!value.IsObject()) throw Exception(kNotANode);
  IInterface* object = value.AsObject();
  if (!object) return nullptr;
  void* out = nullptr;
  if (object->QueryInterface(IXmlDomNode::StaticInterface().IID(), &out) != S_OK || !out)
    throw Exception(kNotANode);
  IXmlDomNode* node = static_cast<IXmlDomNode*>(out);
  TXmlNodeObject& result = node->NodeObject();
  node->_Release();  // the value keeps the object alive
  return &result;
}

bool IsValidXmlName(std::string_view name) noexcept {
  if (name.empty()) return false;
  auto nameStart = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  };
  if (!nameStart(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name.substr(1))
    if (!nameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

namespace {

// A reader of the DTD internal subset, enough to find the attribute types of ATTLIST
// declarations; everything else is skipped.
class DtdReader {
public:
  explicit DtdReader(std::string_view text) : FText(text) {}

  // (element, attribute) pairs declared with the type ID.
  std::vector<std::pair<std::string, std::string>> IdAttributes() {
    std::vector<std::pair<std::string, std::string>> ids;
    while (FPos < FText.size()) {
      if (Skip("<!--")) {
        SkipPast("-->");
      } else if (Skip("<?")) {
        SkipPast("?>");
      } else if (Skip("<!ATTLIST")) {
        ReadAttList(ids);
      } else if (Skip("<!")) {
        SkipDeclaration();
      } else {
        ++FPos;
      }
    }
    return ids;
  }

private:
  bool Skip(std::string_view s) {
    if (FText.substr(FPos, s.size()) != s) return false;
    FPos += s.size();
    return true;
  }
  void SkipPast(std::string_view s) {
    size_t at = FText.find(s, FPos);
    FPos = at == std::string_view::npos ? FText.size() : at + s.size();
  }
  void SkipSpace() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r' || FText[FPos] == '\n')) ++FPos;
  }
  std::string_view Word() {
    size_t start = FPos;
    while (FPos < FText.size() && std::string_view(" \t\r\n>(\"'").find(FText[FPos]) == std::string_view::npos) ++FPos;
    return FText.substr(start, FPos - start);
  }
  void SkipQuoted() {
    char quote = FText[FPos++];
    size_t end = FText.find(quote, FPos);
    FPos = end == std::string_view::npos ? FText.size() : end + 1;
  }
  void SkipDeclaration() {
    while (FPos < FText.size() && FText[FPos] != '>') {
      if (FText[FPos] == '"' || FText[FPos] == '\'') SkipQuoted();
      else ++FPos;
    }
    if (FPos < FText.size()) ++FPos;
  }
  // <!ATTLIST element (attribute type default)* >
  void ReadAttList(std::vector<std::pair<std::string, std::string>>& ids) {
    SkipSpace();
    std::string element(Word());
    for (;;) {
      SkipSpace();
      if (FPos >= FText.size()) return;
      if (FText[FPos] == '>') {
        ++FPos;
        return;
      }
      std::string_view attribute = Word();
      if (attribute.empty()) {  // not understood: leave the declaration
        SkipDeclaration();
        return;
      }
      SkipSpace();
      std::string_view type = FPos < FText.size() && FText[FPos] == '(' ? std::string_view() : Word();
      SkipSpace();
      if (FPos < FText.size() && FText[FPos] == '(') SkipPast(")");
      SkipSpace();
      if (FPos < FText.size() && FText[FPos] == '#') {
        std::string_view keyword = Word();
        SkipSpace();
        if (keyword == "#FIXED" && FPos < FText.size() && (FText[FPos] == '"' || FText[FPos] == '\'')) SkipQuoted();
      } else if (FPos < FText.size() && (FText[FPos] == '"' || FText[FPos] == '\'')) {
        SkipQuoted();
      }
      if (type == "ID") ids.emplace_back(element, std::string(attribute));
    }
  }

  std::string_view FText;
  size_t FPos = 0;
};

}  // namespace

XmlNode NodeFromID(XmlNode document, std::string_view id) {
  std::vector<std::pair<std::string, std::string>> ids;
  for (XmlNode c = document.FirstChild(); c; c = c.NextSibling()) {
    if (c.Type() != XmlNodeType::Doctype) continue;
    std::string_view value = c.Value();
    size_t open = value.find('['), close = value.rfind(']');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
      ids = DtdReader(value.substr(open + 1, close - open - 1)).IdAttributes();
    break;
  }
  if (ids.empty()) return {};
  // Document order, without recursion.
  XmlNode n = document.FirstChild();
  while (n) {
    if (n.IsElement()) {
      for (const auto& [element, attribute] : ids)
        if (n.Name() == element && n.HasAttribute(attribute) && n.AttributeValue(attribute) == id) return n;
    }
    if (n.FirstChild()) {
      n = n.FirstChild();
      continue;
    }
    while (n && !n.NextSibling()) {
      n = n.Parent();
      if (n == document) return {};
    }
    if (n) n = n.NextSibling();
  }
  return {};
}

}  // namespace xml_objects
