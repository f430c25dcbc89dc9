// The XML document object model the system works on: a thin layer over pugixml that keeps
// pugixml out of every other header. Text inside is UTF-8; documents declared as gb2312 or GBK
// are converted to UTF-8 when loaded from bytes and back when saved to bytes.
//
// XmlNode and XmlAttribute are handles: copying one copies the reference, not the node. An
// empty handle answers every query with an empty value and ignores every change. A handle
// stays valid while its node is in a live document; removing a node invalidates its handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"

namespace platform {

// A text that is no well-formed XML. The message names the problem and the byte offset.
class EXmlParseError : public Exception {
public:
  EXmlParseError(const std::string& message, size_t offset) : Exception(message), FOffset(offset) {}
  // Byte offset in the parsed (UTF-8) text where parsing stopped.
  size_t Offset() const noexcept { return FOffset; }

private:
  size_t FOffset;
};

// An XPath expression that cannot be compiled. The message names the problem.
class EXmlXPathError : public Exception {
public:
  using Exception::Exception;
};

enum class XmlNodeType { Null, Document, Element, Text, CData, Comment, Declaration, Instruction, Doctype };

class XmlAttribute {
public:
  XmlAttribute() = default;
  explicit operator bool() const noexcept { return FAttr != nullptr; }
  std::string_view Name() const noexcept;
  std::string_view Value() const noexcept;
  // The next attribute of the same element; empty after the last.
  XmlAttribute Next() const noexcept;
  friend bool operator==(const XmlAttribute&, const XmlAttribute&) = default;

private:
  friend class XmlNode;
  explicit XmlAttribute(void* attr) : FAttr(attr) {}
  void* FAttr = nullptr;
};

struct XmlXPathItem;

class XmlNode {
public:
  XmlNode() = default;
  explicit operator bool() const noexcept { return FNode != nullptr; }
  friend bool operator==(const XmlNode&, const XmlNode&) = default;

  XmlNodeType Type() const noexcept;
  bool IsElement() const noexcept { return Type() == XmlNodeType::Element; }
  // The element's (or instruction's) name; empty for other kinds.
  std::string_view Name() const noexcept;
  void SetName(std::string_view name);
  // The value of a text, CDATA, comment or instruction node; empty for other kinds.
  std::string_view Value() const noexcept;
  void SetValue(std::string_view value);

  // The text of every text and CDATA node below this node, in document order.
  std::string Text() const;
  // When the node's one child is a text or CDATA node: its text into `text` (its space kept
  // for reuse), and true. False, `text` unchanged, otherwise.
  bool ReadSingleText(std::string& text) const;
  // Replaces the children of an element by one text node holding `text` (none when empty).
  void SetText(std::string_view text);

  XmlNode Parent() const noexcept;
  XmlNode FirstChild() const noexcept;
  XmlNode LastChild() const noexcept;
  XmlNode NextSibling() const noexcept;
  XmlNode PreviousSibling() const noexcept;
  // The document node this node belongs to.
  XmlNode Document() const noexcept;

  // The first child element named exactly `name`; empty when none.
  XmlNode FindChild(std::string_view name) const;
  // The first child element whose name equals `name` ignoring the case of ASCII letters;
  // empty when none. Repeated look-ups in one element are answered from an index built once,
  // so reading N fields of an element costs O(N) in total.
  XmlNode FindChildNoCase(std::string_view name) const;

  // Appends a new child of the given kind and returns it (empty when this node cannot hold it).
  XmlNode AppendChild(XmlNodeType type, std::string_view nameOrValue = {});
  XmlNode AppendElement(std::string_view name) { return AppendChild(XmlNodeType::Element, name); }
  // Inserts a new child of the given kind before `before` (or first when `before` is empty).
  XmlNode InsertChildBefore(XmlNodeType type, std::string_view nameOrValue, XmlNode before);
  // Removes `child` and everything below it; false when it is not a child of this node.
  bool RemoveChild(XmlNode child);
  void RemoveChildren();

  XmlAttribute FirstAttribute() const noexcept;
  // The attribute named exactly `name`; empty when none. Indexed like FindChildNoCase.
  XmlAttribute FindAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const { return bool(FindAttribute(name)); }
  // The attribute's value; empty when absent.
  std::string_view AttributeValue(std::string_view name) const { return FindAttribute(name).Value(); }
  // Sets the attribute, replacing one of that name or appending it last.
  void SetAttribute(std::string_view name, std::string_view value);
  // As SetAttribute, for a value that many elements of one document carry alike (a long list
  // repeated on every item): the document keeps its name and value once. `like` is what an
  // earlier call answered for the same name and value in this document (still in it), whose
  // texts the new attribute shares; without it the texts go into a block the document keeps.
  // Answers the attribute, to be handed to the next call.
  XmlAttribute SetSharedAttribute(std::string_view name, std::string_view value, XmlAttribute like = {});
  bool RemoveAttribute(std::string_view name);

  // This node and everything below it as XML text, without indentation.
  std::string Xml() const;

  // The nodes and attributes `xpath` selects with this node as context, in document order.
  // Raises EXmlXPathError for an expression that does not compile; an empty handle selects
  // nothing.
  std::vector<XmlXPathItem> SelectNodes(std::string_view xpath) const;
  // The first of them; an empty item when there is none.
  XmlXPathItem SelectSingleNode(std::string_view xpath) const;

  // Moves `child`, a node of the same document that is neither this node nor one of its
  // ancestors, to the end of this node's children (handles to it stay valid); false when it
  // cannot be moved there.
  bool AppendMove(XmlNode child);
  // Appends a deep copy of `source`, a node of any document but no document node, and returns
  // it; empty when this node cannot hold it.
  XmlNode AppendCopy(XmlNode source);

  // What identifies the node: equal for every handle to one node (for hashing).
  const void* Identity() const noexcept { return FNode; }

private:
  friend class XmlDocument;
  friend class XmlXPath;
  friend class XmlElementWalker;
  explicit XmlNode(void* node) : FNode(node) {}
  static XmlXPathItem ItemOf(const void* xpathNode);
  // The item of an element, or of an attribute of it; none without the element.
  static XmlXPathItem ItemOf(void* node, void* attribute);
  void* FNode = nullptr;
};

// One result of an XPath selection: a node, or an attribute with the element that holds it.
struct XmlXPathItem {
  XmlNode Node;
  XmlAttribute Attribute;
  XmlNode Parent;  // the element of an attribute
  explicit operator bool() const noexcept { return Node || Attribute; }
};

// An XPath expression compiled once and evaluated against many context nodes (a layout that
// reads the same field of thousands of rows compiles its path a single time).
class XmlXPath {
public:
  // Raises EXmlXPathError for an expression that does not compile.
  explicit XmlXPath(std::string_view xpath);
  ~XmlXPath();
  XmlXPath(XmlXPath&&) noexcept;
  XmlXPath& operator=(XmlXPath&&) noexcept;
  // The first node or attribute, in document order, that the expression selects with `context`
  // as context node; an empty item when there is none or the context is empty.
  XmlXPathItem SelectFirst(XmlNode context) const;

private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// A step of a document read a part at a time (XmlDocument::NextStep).
struct XmlPartStep {
  enum class TKind : uint8_t {
    Open,   // an element whose children come in the steps up to its Close; it has its attributes
            // and its parent, but no children of its own
    Part,   // a run of siblings below the element opened last: `Node` and its next siblings
    Close,  // the end of the element opened last
    End     // nothing more
  };
  TKind Kind = TKind::End;
  XmlNode Node;
};

// Owns a tree of nodes.
class XmlDocument {
public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;

  // The document node (parent of the declaration, comments and the document element).
  XmlNode Node() const noexcept;
  // The first element child of the document node; empty when none.
  XmlNode DocumentElement() const noexcept;

  // Replaces the content by the parse of a UTF-8 text; a declared encoding is ignored since
  // the text is already decoded. Whitespace-only text nodes, comments, declarations and
  // instructions are kept. On failure raises EXmlParseError and leaves the document empty.
  void LoadText(std::string_view utf8);
  // As LoadText, answering false instead of raising.
  bool TryLoadText(std::string_view utf8) noexcept;
  // Replaces the content by the parse of a file's bytes: a byte-order mark selects UTF-8 or
  // UTF-16; otherwise a declaration naming gb2312, GBK or GB18030 selects code page 936, and
  // anything else is read as UTF-8. Raises EXmlParseError as LoadText.
  void LoadBytes(std::string_view bytes);
  void Clear();

  // A large document read by XmlPieceReader::LoadInto with a part size is, when its text is
  // plain XML (elements, attributes, text, comments and CDATA below a declaration), parsed a part
  // at a time instead of whole: at first the document element stands alone with its attributes
  // (and the prolog before it), and NextStep gives what lies below it in document order, each
  // element whose text is larger than the part size opened on its own and the rest in runs of
  // siblings of about that size. The nodes of a part stay until the next step; an opened
  // element stays (without its content, below the element it was opened in) until the document
  // is emptied or loaded again, so that names and values read from it stay valid. Text and
  // comments between opened elements are left out. A node of a part answers Parent() with the
  // element it lies in. The
  // text itself is known to parse, so a step never fails on it; a text that is not plain, or
  // not larger than a part, is parsed whole as LoadInto parses it (errors and all).
  bool InParts() const noexcept;
  // The next step; End (and the document element alone) once the last was given.
  XmlPartStep NextStep();
  // Before the first step: parses the whole text as LoadInto would have, leaving the parts.
  void LoadWhole();
  // From now on each step gives the memory of the text before it back to the system, the text
  // of the parts before it and of the elements opened and closed there (opened elements keep
  // copies of their names and values): for a reader that keeps no names or values it viewed in
  // earlier parts. The rest goes with the last step. The memory goes back in whole huge pages,
  // so that the heap's huge pages are not split and a next text written into the same memory
  // takes it back a huge page at a time; `finely`, in pages, for the last text a reader reads.
  void ReleaseDoneText(bool finely = false) noexcept;
  // The size of the text the document was parsed from and keeps (a read or converted file's), in
  // bytes; 0 for a document parsed from a text it does not keep.
  size_t TextBytes() const noexcept;
  // Of a document in parts, the text from the start of the last step given to its end (all of
  // it before the first step), in bytes: what a reader of the steps has still to walk. TextBytes
  // for any other document.
  size_t TextBytesToWalk() const noexcept;

  // The whole document as UTF-8 XML text, without indentation.
  std::string Text() const;
  // The whole document as bytes in the encoding its declaration names (code page 936 for
  // gb2312 and GBK, where characters without a mapping become "?"), else UTF-8.
  std::string Bytes() const;

private:
  friend class XmlPieceReader;
  struct TextBlock;
  // LoadText over a decoded text the document keeps and parses in place.
  void LoadOwnedText(std::string&& utf8);
  // LoadBytes over bytes the document keeps: UTF-8 text is parsed where it lies.
  // LoadText in place over text the document keeps (a part at a time with a part size).
  void LoadOwnedBlock(TextBlock&& block, size_t from, size_t partBytes = 0);
  void LoadOwnedBytes(TextBlock&& block, size_t from, size_t partBytes = 0);

  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// A file's bytes as they arrive in pieces (an archive entry being inflated), read as LoadBytes
// reads them: text in code page 936 is converted piece by piece into the block the parse then
// works in, so the file's raw bytes are never held whole, and its text is not copied again.
//
//   platform::XmlPieceReader reader(entrySize, &previousDocument);
//   zip.Read(index, [&](const char* data, size_t size) { reader.Add({data, size}); });
//   reader.LoadInto(document);
class XmlPieceReader {
public:
  // `sizeHint`: the number of bytes expected (more or fewer are fine). A `recycle` document is
  // emptied, and the block its text lay in is written again: memory the process already uses
  // instead of fresh pages for every file.
  explicit XmlPieceReader(size_t sizeHint, XmlDocument* recycle = nullptr);
  ~XmlPieceReader();
  XmlPieceReader(const XmlPieceReader&) = delete;
  XmlPieceReader& operator=(const XmlPieceReader&) = delete;

  void Add(std::string_view piece);
  // The number of bytes added.
  size_t Size() const noexcept { return FRawSize; }
  // Parses what was added into `doc`; raises EXmlParseError as LoadBytes does. The reader is
  // empty afterwards. With `partBytes` a large plain text is parsed a part at a time of about
  // that many bytes (see XmlDocument::InParts).
  void LoadInto(XmlDocument& doc, size_t partBytes = 0);

private:
  enum class TMode { Undecided, Raw, Cp936 };
  void Decide(bool end);
  void Reserve(size_t more);

  std::unique_ptr<XmlDocument::TextBlock> FBlock;
  TMode FMode = TMode::Undecided;
  size_t FRawSize = 0;
  size_t FSearched = 0;  // how far the head was searched for the declaration's end
  std::unique_ptr<class Cp936PieceConverter> FConverter;
};

// Puts `<?xml version="1.0" encoding="<encoding>"?>` first in the document of `anyNode`,
// whatever name `encoding` holds, replacing an existing declaration.
void ReplaceXmlDeclaration(XmlNode anyNode, std::string_view encoding);
// Removes every declaration from the document of `anyNode`.
void RemoveXmlDeclaration(XmlNode anyNode);

}  // namespace platform
