// XML documents and nodes as automation objects, the form in which macros hold them. Each
// node object holds a counted share of its document, so a node stays valid while a macro
// holds it, also after the document left the XML cache and every other reference went. A
// removed node (removeChild, or the children a text write replaces) moves with every node
// object below it into a document of its own instead of being freed under them.
//
// Members reachable by late binding (names ignore case):
//   text (get, put), xml, nodeName, selectSingleNode(xpath), selectNodes(xpath), childNodes,
//   getAttribute(name), setAttribute(name, value), appendChild(node), removeChild(node);
//   the node lists of selectNodes and childNodes: length, item(index from 0).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/xml/XmlDom.h"

struct TXmlDocState;
class TXmlNodeObject;

// What the XML functions ask a value for to know that it is an XML node.
class IXmlDomNode : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IXmlDomNode, IInterface, "{3D7A5E21-94C8-4B0F-A1E6-2F8C0B9D4E57}")
public:
  virtual TXmlNodeObject& NodeObject() noexcept = 0;

protected:
  ~IXmlDomNode() = default;
};

class TXmlNodeObject : public TDispatchObject, public IXmlDomNode {
  LUMTREX_CLASS(TXmlNodeObject, TDispatchObject, IXmlDomNode)
public:
  // A node of the document; an attribute when `attribute` is not empty (`node` is then the
  // element that holds it).
  TXmlNodeObject(std::shared_ptr<TXmlDocState> doc, platform::XmlNode node, std::string attribute = {});
  ~TXmlNodeObject() override;

  TXmlNodeObject& NodeObject() noexcept override { return *this; }

  // The node (for an attribute: its element).
  platform::XmlNode Node() const noexcept { return FNode; }
  bool IsAttribute() const noexcept { return !FAttribute.empty(); }
  const std::string& AttributeName() const noexcept { return FAttribute; }
  bool IsDocument() const noexcept;
  bool IsElement() const noexcept { return !IsAttribute() && FNode.IsElement(); }
  // The document node of the node's document.
  platform::XmlNode DocumentNode() const noexcept;

  // The DOM's text, xml and nodeName.
  std::string Text() const;
  std::string Xml() const;
  std::string NodeName() const;
  // Replaces the node's own text: an element's children give way to one text node; an
  // attribute or a text node takes the value.
  void SetText(std::string_view text);

  // A node object for another node of the same document, or for an XPath result.
  ComPtr<TXmlNodeObject> Wrap(platform::XmlNode node) const;
  ComPtr<TXmlNodeObject> Wrap(const platform::XmlXPathItem& item) const;
  // The nodes the XPath expression selects from this node (nothing from an attribute).
  std::vector<platform::XmlXPathItem> Select(std::string_view xpath) const;
  // The element's child nodes of every kind (none for an attribute).
  std::vector<platform::XmlNode> Children() const;

  // Appends `child`: a node of this document moves, one of another document moves over with
  // its node objects. Raises for a node that cannot go there. Returns the appended node.
  ComPtr<TXmlNodeObject> AppendChildNode(TXmlNodeObject& child);
  // Removes `child` into a document of its own and returns it; raises when it is no child.
  ComPtr<TXmlNodeObject> RemoveChildNode(TXmlNodeObject& child);
  // Creates an element (a valid name; raises otherwise) as the last child.
  ComPtr<TXmlNodeObject> NewChildElement(std::string_view name);
  // Raises unless an element named `name` may be appended to this node.
  void CheckCanAppendElement(std::string_view name) const;

protected:
  std::span<const TDispMember> DispMembers() const override;

private:
  friend struct TXmlDocState;
  std::shared_ptr<TXmlDocState> FDoc;
  platform::XmlNode FNode;
  std::string FAttribute;
};

// A node list of selectNodes or childNodes: a fixed list of node objects.
class TXmlNodeListObject : public TDispatchObject {
  LUMTREX_CLASS(TXmlNodeListObject, TDispatchObject)
public:
  explicit TXmlNodeListObject(std::vector<ComPtr<TXmlNodeObject>> items) : FItems(std::move(items)) {}
  const std::vector<ComPtr<TXmlNodeObject>>& Items() const noexcept { return FItems; }

protected:
  std::span<const TDispMember> DispMembers() const override;

private:
  std::vector<ComPtr<TXmlNodeObject>> FItems;
};

namespace xml_objects {

// A new empty document.
ComPtr<TXmlNodeObject> NewDocument();
// A new document loaded from the file's bytes; a missing, unreadable or malformed file gives
// an empty document.
ComPtr<TXmlNodeObject> LoadDocument(const std::string& file);
// A new document parsed from the text; a malformed text gives an empty document.
ComPtr<TXmlNodeObject> ParseDocument(std::string_view text);
// The document's first top-level element named exactly "VqDataPacket"; empty when none.
ComPtr<TXmlNodeObject> DataNodeOf(const TXmlNodeObject& document);

// The value as an object (Variant kind 9 holding the object, or holding nothing).
Variant ToVariant(const ComPtr<TXmlNodeObject>& node);
// The XML node a value holds; nullptr for an empty object. Raises Exception for a value that
// is no object or an object that is no XML node.
TXmlNodeObject* NodeOf(const Variant& value);

// True when `name` is a valid XML element or attribute name.
bool IsValidXmlName(std::string_view name) noexcept;

// The elements and attributes declared with the type ID by the ATTLIST declarations of the
// document's internal DTD subset, and the first element of the document whose ID attribute
// has the value `id` (the DOM's nodeFromID); empty when there is none.
platform::XmlNode NodeFromID(platform::XmlNode document, std::string_view id);

}  // namespace xml_objects
