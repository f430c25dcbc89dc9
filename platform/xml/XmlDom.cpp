#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlAttributeText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <pugixml.hpp>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "platform/ScopeExit.h"

namespace platform {
namespace {

constexpr unsigned kParseFlags = pugi::parse_full | pugi::parse_ws_pcdata;
constexpr unsigned kOutputFlags = pugi::format_raw | pugi::format_no_declaration;

pugi::xml_node N(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
pugi::xml_attribute A(void* p) {
  return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(p));
}

std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }


uint32_t Hash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// -- Name index ------------------------------------------------------------------------------
// The record readers ask one element for its fields by name, one at a time, and remove each
// value element they read. A scan per question would cost O(N) per field and O(N^2) per
// record, worst for the fields that are absent (zero values are not written). Instead the
// first question builds an index of the element's children (or attributes) by name, and the
// following ones are answered from it; removing the child that was just found keeps the index
// in step. Any other change to any document invalidates every index (a global change
// counter), so an index never outlives the nodes it points to: a node's memory can only be
// reused by a change that goes through this file. Indexes are kept per thread, a few at a
// time (nested records read an outer and an inner element in turn).

std::atomic<uint64_t> gChangeCount{1};

void NoteChange() noexcept { gChangeCount.fetch_add(1, std::memory_order_relaxed); }
uint64_t ChangeCount() noexcept { return gChangeCount.load(std::memory_order_relaxed); }

enum class IndexKind : uint8_t { ChildrenNoCase, Attributes };

struct NameIndex {
  struct Entry {
    void* item;         // node or attribute
    uint32_t keyOffset;  // the key's bytes in `keys`
    uint32_t keyLength;
    int32_t next;       // next entry with the same key, in document order
  };
  struct Slot {
    uint32_t hash;
    int32_t key;   // an entry holding the key text; -1 marks an unused slot
    int32_t head;  // first entry still present; -1 when all were taken
    int32_t tail;
  };

  const void* owner = nullptr;
  IndexKind kind = IndexKind::ChildrenNoCase;
  uint64_t changeCount = 0;
  uint64_t lastUse = 0;
  std::vector<Entry> entries;
  std::vector<Slot> slots;
  std::string keys;
  int32_t lastSlot = -1;  // slot of the last answer, for the removal that usually follows

  std::string_view Key(const Entry& e) const { return {keys.data() + e.keyOffset, e.keyLength}; }

  // Slot for `key`, or the free slot where it would go.
  size_t Probe(std::string_view key, uint32_t hash) const {
    size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots[i];
      if (s.key < 0) return i;
      if (s.hash == hash && Key(entries[static_cast<size_t>(s.key)]) == key) return i;
    }
  }

  void Add(void* item, std::string_view name, bool lower) {
    Entry e{item, static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(name.size()), -1};
    if (lower) {
      for (char c : name) keys.push_back(LowerAscii(c));
    } else {
      keys.append(name);
    }
    entries.push_back(e);
  }

  void Build(pugi::xml_node node, IndexKind k) {
    owner = node.internal_object();
    kind = k;
    changeCount = ChangeCount();
    lastSlot = -1;
    entries.clear();
    keys.clear();
    if (k == IndexKind::ChildrenNoCase) {
      for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) Add(c.internal_object(), View(c.name()), true);
    } else {
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        Add(a.internal_object(), View(a.name()), false);
    }
    Rehash();
  }

  // Puts entry `i` at the end of its key's chain.
  void Link(size_t i) {
    std::string_view key = Key(entries[i]);
    uint32_t h = Hash(key);
    Slot& s = slots[Probe(key, h)];
    auto idx = static_cast<int32_t>(i);
    if (s.key < 0) {
      s = Slot{h, idx, idx, idx};
    } else {
      if (s.head < 0) s.head = idx;
      else entries[static_cast<size_t>(s.tail)].next = idx;
      s.tail = idx;
    }
  }

  void Rehash() {
    size_t size = 8;
    while (size < entries.size() * 2) size *= 2;
    slots.assign(size, Slot{0, -1, -1, -1});
    for (Entry& e : entries) e.next = -1;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].item) Link(i);
    lastSlot = -1;
  }

  // Indexes an item appended to the owner after the index was built; the index then stands
  // for the owner as changed.
  void Append(void* item, std::string_view name) {
    Add(item, name, kind == IndexKind::ChildrenNoCase);
    if (entries.size() * 2 > slots.size()) Rehash();
    else Link(entries.size() - 1);
    changeCount = ChangeCount();
  }

  void* Find(std::string_view key) {
    uint32_t h = Hash(key);
    size_t i = Probe(key, h);
    const Slot& s = slots[i];
    if (s.key < 0 || s.head < 0) {
      lastSlot = -1;
      return nullptr;
    }
    lastSlot = static_cast<int32_t>(i);
    return entries[static_cast<size_t>(s.head)].item;
  }

  // Takes `item` out when it is the last answer; false when the index cannot follow.
  bool TakeLastAnswer(const void* item) {
    if (lastSlot < 0) return false;
    Slot& s = slots[static_cast<size_t>(lastSlot)];
    if (s.head < 0 || entries[static_cast<size_t>(s.head)].item != item) return false;
    Entry& taken = entries[static_cast<size_t>(s.head)];
    s.head = taken.next;
    taken.item = nullptr;
    lastSlot = -1;
    return true;
  }
};

struct IndexCache {
  static constexpr size_t kSize = 8;
  std::array<NameIndex, kSize> indexes;
  uint64_t clock = 0;
  std::string query;  // reused buffer for the lower-cased name asked for

  NameIndex* Cached(const void* owner, IndexKind kind) {
    uint64_t now = ChangeCount();
    for (NameIndex& ix : indexes)
      if (ix.owner == owner && ix.kind == kind && ix.changeCount == now) {
        ix.lastUse = ++clock;
        return &ix;
      }
    return nullptr;
  }

  NameIndex& For(pugi::xml_node node, IndexKind kind) {
    if (NameIndex* ix = Cached(node.internal_object(), kind)) return *ix;
    NameIndex* oldest = &indexes[0];
    for (NameIndex& ix : indexes)
      if (ix.lastUse < oldest->lastUse) oldest = &ix;
    oldest->Build(node, kind);
    oldest->lastUse = ++clock;
    return *oldest;
  }
};

thread_local IndexCache tIndexCache;

pugi::xml_node_type ToPugi(XmlNodeType t) {
  switch (t) {
    case XmlNodeType::Element: return pugi::node_element;
    case XmlNodeType::Text: return pugi::node_pcdata;
    case XmlNodeType::CData: return pugi::node_cdata;
    case XmlNodeType::Comment: return pugi::node_comment;
    case XmlNodeType::Declaration: return pugi::node_declaration;
    case XmlNodeType::Instruction: return pugi::node_pi;
    case XmlNodeType::Doctype: return pugi::node_doctype;
    default: return pugi::node_null;
  }
}

// `text` with a terminating zero, in a buffer reused by the thread (pugixml takes names as
// zero-terminated texts).
const char* Terminated(std::string_view text) {
  thread_local std::string buffer;
  buffer.assign(text);
  return buffer.c_str();
}

// pugixml reports a failed allocation by a false result or an empty handle; a document that
// silently lost a name, a value or a node would go out incomplete, so each is checked.
template <class T>
T Checked(T result) {
  if (!result) throw EOutOfMemory();
  return result;
}

void SetNameOrValue(pugi::xml_node n, std::string_view text) {
  if (text.empty()) return;
  switch (n.type()) {
    case pugi::node_element:
    case pugi::node_declaration:
    case pugi::node_pi: Checked(n.set_name(Terminated(text))); break;
    default: Checked(n.set_value(text.data(), text.size())); break;
  }
}

// SetNameOrValue on a node just added; a node that could not take its text is taken out again.
void NameNewNode(pugi::xml_node n, std::string_view text) {
  auto takeOut = ScopeFail([n] { n.parent().remove_child(n); });
  SetNameOrValue(n, text);
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The encoding named by an XML declaration at the start of `bytes`; empty when none.
std::string_view DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return {};
  size_t end = bytes.find("?>");
  std::string_view decl = bytes.substr(0, end == std::string_view::npos ? 0 : end);
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  at = decl.find_first_of("\"'", at);
  if (at == std::string_view::npos) return {};
  size_t close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return {};
  return decl.substr(at + 1, close - at - 1);
}

bool IsCp936Name(std::string_view encoding) {
  return SameTextAscii(encoding, "gb2312") || SameTextAscii(encoding, "gbk") ||
         SameTextAscii(encoding, "gb18030") || SameTextAscii(encoding, "cp936");
}

// -- Hosts of parts -----------------------------------------------------------------------------
// The nodes of a document read a part at a time lie in a document of their own; its document
// node stands for the element they were parsed for, which their Parent() answers.

struct TPartHost {
  const void* PartDoc;
  void* Host;
};
std::mutex gPartHostsLock;
std::vector<TPartHost> gPartHosts;
std::atomic<size_t> gPartHostCount{0};  // read without the lock: none is the common case

void SetPartHost(const void* partDoc, void* host) {
  std::lock_guard lock(gPartHostsLock);
  for (TPartHost& h : gPartHosts)
    if (h.PartDoc == partDoc) {
      h.Host = host;
      return;
    }
  gPartHosts.push_back({partDoc, host});
  gPartHostCount.store(gPartHosts.size(), std::memory_order_release);
}

void DropPartHost(const void* partDoc) noexcept {
  std::lock_guard lock(gPartHostsLock);
  std::erase_if(gPartHosts, [partDoc](const TPartHost& h) { return h.PartDoc == partDoc; });
  gPartHostCount.store(gPartHosts.size(), std::memory_order_release);
}

void* PartHost(const void* doc) noexcept {
  if (gPartHostCount.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard lock(gPartHostsLock);
  for (const TPartHost& h : gPartHosts)
    if (h.PartDoc == doc) return h.Host;
  return nullptr;
}

}  // namespace

// -- XmlAttribute -------------------------------------------------------------------------------

std::string_view XmlAttribute::Name() const noexcept { return FAttr ? View(A(FAttr).name()) : ""; }
std::string_view XmlAttribute::Value() const noexcept { return FAttr ? View(A(FAttr).value()) : ""; }
XmlAttribute XmlAttribute::Next() const noexcept {
  return FAttr ? XmlAttribute(A(FAttr).next_attribute().internal_object()) : XmlAttribute();
}

// -- XmlNode ------------------------------------------------------------------------------------

XmlNodeType XmlNode::Type() const noexcept {
  switch (N(FNode).type()) {
    case pugi::node_document: return XmlNodeType::Document;
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    case pugi::node_comment: return XmlNodeType::Comment;
    case pugi::node_declaration: return XmlNodeType::Declaration;
    case pugi::node_pi: return XmlNodeType::Instruction;
    case pugi::node_doctype: return XmlNodeType::Doctype;
    default: return XmlNodeType::Null;
  }
}

std::string_view XmlNode::Name() const noexcept { return View(N(FNode).name()); }
std::string_view XmlNode::Value() const noexcept { return View(N(FNode).value()); }

void XmlNode::SetName(std::string_view name) {
  if (!FNode) return;
  NoteChange();
  Checked(N(FNode).set_name(Terminated(name)));
}

void XmlNode::SetValue(std::string_view value) {
  if (!FNode) return;
  NoteChange();
  pugi::xml_node node = N(FNode);
  // Elements, documents and declarations carry no value: setting one does nothing.
  bool ok = node.set_value(value.data(), value.size());
  pugi::xml_node_type t = node.type();
  if (!ok && t != pugi::node_element && t != pugi::node_document && t != pugi::node_declaration)
    throw EOutOfMemory();
}

std::string XmlNode::Text() const {
  pugi::xml_node node = N(FNode);
  if (!node) return {};
  pugi::xml_node_type t = node.type();
  if (t == pugi::node_pcdata || t == pugi::node_cdata) return std::string(View(node.value()));
  pugi::xml_node first = node.first_child();
  // The usual case: one text child.
  if (first && !first.next_sibling() &&
      (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
    return std::string(View(first.value()));
  std::string out;
  // Walk the subtree without recursion.
  for (pugi::xml_node cur = first; cur && cur != node;) {
    if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata) out += View(cur.value());
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur != node && !cur.next_sibling()) cur = cur.parent();
    if (cur != node) cur = cur.next_sibling();
  }
  return out;
}

bool XmlNode::ReadSingleText(std::string& text) const {
  const pugi::xml_node first = N(FNode).first_child();
  if (!first || first.next_sibling()) return false;
  const pugi::xml_node_type t = first.type();
  if (t != pugi::node_pcdata && t != pugi::node_cdata) return false;
  text.assign(View(first.value()));
  return true;
}

void XmlNode::SetText(std::string_view text) {
  pugi::xml_node node = N(FNode);
  if (!node) return;
  NoteChange();
  node.remove_children();
  if (!text.empty()) NameNewNode(Checked(node.append_child(pugi::node_pcdata)), text);
}

XmlNode XmlNode::Parent() const noexcept {
  const pugi::xml_node parent = N(FNode).parent();
  if (parent.type() == pugi::node_document)
    if (void* host = PartHost(parent.internal_object())) return XmlNode(host);
  return XmlNode(parent.internal_object());
}
XmlNode XmlNode::FirstChild() const noexcept { return XmlNode(N(FNode).first_child().internal_object()); }
XmlNode XmlNode::LastChild() const noexcept { return XmlNode(N(FNode).last_child().internal_object()); }
XmlNode XmlNode::NextSibling() const noexcept {
  return XmlNode(N(FNode).next_sibling().internal_object());
}
XmlNode XmlNode::PreviousSibling() const noexcept {
  return XmlNode(N(FNode).previous_sibling().internal_object());
}
XmlNode XmlNode::Document() const noexcept { return XmlNode(N(FNode).root().internal_object()); }

XmlNode XmlNode::FindChild(std::string_view name) const {
  for (pugi::xml_node c = N(FNode).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && View(c.name()) == name) return XmlNode(c.internal_object());
  return {};
}

XmlNode XmlNode::FindChildNoCase(std::string_view name) const {
  pugi::xml_node node = N(FNode);
  if (!node) return {};
  IndexCache& cache = tIndexCache;
  cache.query.clear();
  for (char c : name) cache.query.push_back(LowerAscii(c));
  return XmlNode(cache.For(node, IndexKind::ChildrenNoCase).Find(cache.query));
}

XmlNode XmlNode::AppendChild(XmlNodeType type, std::string_view nameOrValue) {
  if (!FNode) return {};
  NoteChange();
  pugi::xml_node n = Checked(N(FNode).append_child(ToPugi(type)));
  NameNewNode(n, nameOrValue);
  return XmlNode(n.internal_object());
}

XmlNode XmlNode::InsertChildBefore(XmlNodeType type, std::string_view nameOrValue, XmlNode before) {
  if (!FNode) return {};
  NoteChange();
  pugi::xml_node self = N(FNode);
  pugi::xml_node n = Checked(before ? self.insert_child_before(ToPugi(type), N(before.FNode))
                                    : self.prepend_child(ToPugi(type)));
  NameNewNode(n, nameOrValue);
  return XmlNode(n.internal_object());
}

bool XmlNode::RemoveChild(XmlNode child) {
  pugi::xml_node node = N(FNode), c = N(child.FNode);
  if (!node || !c || c.parent() != node) return false;
  NameIndex* ix = tIndexCache.Cached(FNode, IndexKind::ChildrenNoCase);
  if (!ix || !ix->TakeLastAnswer(child.FNode)) NoteChange();
  return node.remove_child(c);
}

void XmlNode::RemoveChildren() {
  if (!FNode) return;
  NoteChange();
  N(FNode).remove_children();
}

XmlAttribute XmlNode::FirstAttribute() const noexcept {
  return XmlAttribute(N(FNode).first_attribute().internal_object());
}

XmlAttribute XmlNode::FindAttribute(std::string_view name) const {
  pugi::xml_node node = N(FNode);
  if (!node || !node.first_attribute()) return {};
  return XmlAttribute(tIndexCache.For(node, IndexKind::Attributes).Find(name));
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) {
  pugi::xml_node node = N(FNode);
  if (!node) return;
  NameIndex& ix = tIndexCache.For(node, IndexKind::Attributes);
  if (void* a = ix.Find(name)) {
    Checked(A(a).set_value(value.data(), value.size()));
    return;
  }
  NoteChange();
  pugi::xml_attribute a = Checked(node.append_attribute(Terminated(name)));
  ix.Append(a.internal_object(), name);
  if (!a.set_value(value.data(), value.size())) {
    RemoveAttribute(name);
    throw EOutOfMemory();
  }
}

XmlAttribute XmlNode::SetSharedAttribute(std::string_view name, std::string_view value, XmlAttribute like) {
  pugi::xml_node node = N(FNode);
  if (!node) return {};
  pugi::xml_attribute source = like ? A(like.FAttr) : pugi::xml_attribute();
  // A copy shares only texts the document holds in a block of its own, as a parse leaves
  // them: the first value is parsed from a one-element fragment below this element, taken
  // from there and the fragment's element removed (its block stays with the document).
  const bool fresh = !source || source.name() != name || source.value() != value;
  if (node.type() != pugi::node_element || FindAttribute(name) || value.find('\0') != std::string_view::npos) {
    SetAttribute(name, value);
    return FindAttribute(name);
  }
  NoteChange();
  pugi::xml_node holder;
  if (fresh) {
    std::string fragment = "<a ";
    fragment.append(name).append("=\"");
    for (char c : value) {
      if (c == '&') fragment += "&amp;";
      else if (c == '<') fragment += "&lt;";
      else if (c == '"') fragment += "&quot;";
      else fragment += c;
    }
    fragment += "\"/>";
    // Escapes only: no line ends or white space changed, so the value reads back as given.
    if (!node.append_buffer(fragment.data(), fragment.size(), pugi::parse_minimal | pugi::parse_escapes,
                            pugi::encoding_utf8)) {
      SetAttribute(name, value);
      return FindAttribute(name);
    }
    holder = node.last_child();
    source = holder.first_attribute();
    // A name that is no XML name parses otherwise or not at all.
    if (holder.type() != pugi::node_element || source.name() != name || source.value() != value ||
        source.next_attribute()) {
      node.remove_child(holder);
      SetAttribute(name, value);
      return FindAttribute(name);
    }
  }
  pugi::xml_attribute a = node.append_copy(source);
  if (holder) node.remove_child(holder);
  return XmlAttribute(Checked(a).internal_object());
}

bool XmlNode::RemoveAttribute(std::string_view name) {
  XmlAttribute a = FindAttribute(name);
  if (!a) return false;
  NoteChange();
  return N(FNode).remove_attribute(A(a.FAttr));
}

std::string XmlNode::Xml() const {
  StringWriter w;
  N(FNode).print(w, "", kOutputFlags, pugi::encoding_utf8);
  return std::move(w.out);
}

namespace {

pugi::xpath_query CompileXPath(std::string_view xpath) {
  try {
    return pugi::xpath_query(std::string(xpath).c_str());
  } catch (const pugi::xpath_exception& e) {
    throw EXmlXPathError(std::string("Invalid XPath \"") + std::string(xpath) + "\": " +
                         e.result().description());
  }
}

}  // namespace

XmlXPathItem XmlNode::ItemOf(void* node, void* attribute) {
  XmlXPathItem item;
  if (node && attribute) {
    item.Attribute = XmlAttribute(attribute);
    item.Parent = XmlNode(node);
  } else {
    item.Node = XmlNode(node);
  }
  return item;
}

XmlXPathItem XmlNode::ItemOf(const void* xpathNode) {
  const auto& x = *static_cast<const pugi::xpath_node*>(xpathNode);
  XmlXPathItem item;
  if (x.attribute()) {
    item.Attribute = XmlAttribute(x.attribute().internal_object());
    item.Parent = XmlNode(x.parent().internal_object());
  } else {
    item.Node = XmlNode(x.node().internal_object());
  }
  return item;
}

std::vector<XmlXPathItem> XmlNode::SelectNodes(std::string_view xpath) const {
  pugi::xpath_query query = CompileXPath(xpath);
  std::vector<XmlXPathItem> items;
  if (!FNode) return items;
  pugi::xpath_node_set set = query.evaluate_node_set(N(FNode));
  set.sort();
  items.reserve(set.size());
  for (const pugi::xpath_node& x : set) items.push_back(ItemOf(&x));
  return items;
}

XmlXPathItem XmlNode::SelectSingleNode(std::string_view xpath) const {
  pugi::xpath_query query = CompileXPath(xpath);
  if (!FNode) return {};
  pugi::xpath_node_set set = query.evaluate_node_set(N(FNode));
  if (set.empty()) return {};
  pugi::xpath_node first = set.first();
  return ItemOf(&first);
}

namespace {

// A name step the walk below takes as XPath does: letters, digits, "_" and the bytes of
// non-ASCII characters, not starting with a digit. Anything else goes to the query engine.
bool IsPlainName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (!(c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) return false;
  }
  return true;
}

}  // namespace

struct XmlXPath::Impl {
  pugi::xpath_query Query;
  // A relative path of plain names ("Items/Item", "Dj", "Item/@Mc", "@Mc"): its element steps
  // and the attribute at its end, walked directly over the children. Most paths of a layout
  // are of this kind, and each is evaluated for every data row.
  bool Plain = false;
  std::vector<std::string> Steps;
  std::string Attribute;

  void ReadPlain(std::string_view xpath) {
    std::vector<std::string> steps;
    std::string attribute;
    size_t start = 0;
    while (true) {
      const size_t slash = xpath.find('/', start);
      const std::string_view step = xpath.substr(start, slash == std::string_view::npos ? slash : slash - start);
      if (slash == std::string_view::npos && !step.empty() && step[0] == '@') {
        if (!IsPlainName(step.substr(1))) return;
        attribute = step.substr(1);
        break;
      }
      if (!IsPlainName(step)) return;
      steps.emplace_back(step);
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    Steps = std::move(steps);
    Attribute = std::move(attribute);
    Plain = true;
  }

  // What a walk found: an element, or an attribute and its element; nothing without the element.
  struct TFound {
    pugi::xml_node_struct* Node = nullptr;
    pugi::xml_attribute_struct* Attribute = nullptr;
  };

  // The first node in document order the plain path selects below `node` from step `k` on.
  TFound Walk(pugi::xml_node node, size_t k) const {
    if (k == Steps.size()) {
      if (Attribute.empty()) return {node.internal_object(), nullptr};
      const pugi::xml_attribute a = node.attribute(Attribute.c_str());
      return a ? TFound{node.internal_object(), a.internal_object()} : TFound{};
    }
    // The children of that name in order (processing instructions have names too).
    const char* name = Steps[k].c_str();
    for (pugi::xml_node c = node.child(name); c; c = c.next_sibling(name))
      if (c.type() == pugi::node_element)
        if (const TFound found = Walk(c, k + 1); found.Node) return found;
    return {};
  }
};

XmlXPath::XmlXPath(std::string_view xpath) : FImpl(std::make_unique<Impl>()) {
  FImpl->Query = CompileXPath(xpath);
  FImpl->ReadPlain(xpath);
}
XmlXPath::~XmlXPath() = default;
XmlXPath::XmlXPath(XmlXPath&&) noexcept = default;
XmlXPath& XmlXPath::operator=(XmlXPath&&) noexcept = default;

XmlXPathItem XmlXPath::SelectFirst(XmlNode context) const {
  if (!context.FNode) return {};
  if (FImpl->Plain) {
    // The found parts become the item directly (most paths of a layout are plain).
    const Impl::TFound found = FImpl->Walk(N(context.FNode), 0);
    return XmlNode::ItemOf(found.Node, found.Attribute);
  }
  const pugi::xpath_node first = FImpl->Query.evaluate_node(N(context.FNode));
  if (!first) return {};
  return XmlNode::ItemOf(&first);
}

bool XmlNode::AppendMove(XmlNode child) {
  pugi::xml_node self = N(FNode), c = N(child.FNode);
  if (!self || !c || self.root() != c.root() || c.type() == pugi::node_document) return false;
  for (pugi::xml_node a = self; a; a = a.parent())
    if (a == c) return false;
  NoteChange();
  return bool(self.append_move(c));
}

XmlNode XmlNode::AppendCopy(XmlNode source) {
  pugi::xml_node self = N(FNode), src = N(source.FNode);
  if (!self || !src || src.type() == pugi::node_document) return {};
  for (pugi::xml_node a = self; a; a = a.parent())
    if (a == src) return {};  // copying a node into its own subtree would never end
  NoteChange();
  return XmlNode(self.append_copy(src).internal_object());
}

// -- XmlDocument --------------------------------------------------------------------------------

// A block of text from malloc: it grows by realloc (which moves a large block's pages instead of
// copying them) and is never cleared first, so only the pages written are ever touched.
struct XmlDocument::TextBlock {
  struct TFree {
    void operator()(char* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<char, TFree> Data;
  size_t Size = 0;
  size_t Capacity = 0;
  // While a file is read into it: the most its text can take (0 when not known).
  size_t Bound = 0;
  void Reserve(size_t wanted) {
    if (wanted <= Capacity) return;
    void* grown = std::realloc(Data.get(), wanted);
    if (!grown) throw std::bad_alloc();
    (void)Data.release();
    Data.reset(static_cast<char*>(grown));
    Capacity = wanted;
  }
  // Reserve for a block whose text is not kept. A block in the heap is given back before a new
  // one is taken: realloc would copy all of it. A block of its own mapping grows by realloc,
  // which moves its pages, the touched ones with them, and copies nothing.
  void ReserveEmpty(size_t wanted) {
    if (wanted <= Capacity) return;
    if (Data && reinterpret_cast<uintptr_t>(Data.get()) < reinterpret_cast<uintptr_t>(::sbrk(0))) {
      Data.reset();
      Capacity = 0;
    }
    Reserve(wanted);
  }
  std::string_view View(size_t from = 0) const noexcept { return {Data.get() + from, Size - from}; }
};

namespace {

// -- Plain text, planned in parts --------------------------------------------------------------
// A text is plain when a quick scan can tell that it parses: a declaration at its start,
// comments and white space around one element, and below it elements, attributes in quotes
// (pugixml takes a "<" in a value as it is), text, comments and CDATA, each end tag naming its
// element. pugixml parses every
// such text (what the scan refuses is parsed whole, as before, errors and all). The scan notes
// where the elements lie that are larger than a part, and their children, down to a depth.

struct TPlainElement {
  size_t Start;        // its "<"
  size_t ContentFrom;  // after its start tag
  size_t ContentTo;    // at its end tag ("<"); ContentFrom when it has none
  size_t End;          // after its end tag (or its empty tag)
  uint32_t Depth;      // 0: the document element
  bool HasElements;    // an element lies below it
};

struct TCharTable {
  std::array<uint8_t, 256> Kind{};  // bit 1 white space, 2 name start, 4 name character
  constexpr TCharTable() {
    for (int c : {' ', '\t', '\r', '\n'}) Kind[static_cast<size_t>(c)] = 1;
    for (int c = 0; c < 256; ++c) {
      const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
      if (start) Kind[static_cast<size_t>(c)] |= 2 | 4;
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') Kind[static_cast<size_t>(c)] |= 4;
    }
  }
};
constexpr TCharTable kChars;

// The bytes of the 16 at `p` (which has 16 bytes to read) that are 0x80 and above, or equal to
// `c`: a bit each, the first byte's lowest. A Chinese name, all of whose bytes are 0x80 and
// above, ends at the first byte below.
#if defined(__SSE2__)
unsigned Highs16(const unsigned char* p) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
unsigned Equals16(const unsigned char* p, unsigned char c) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)))));
}
#else
unsigned Highs16(const unsigned char* p) {
  unsigned bits = 0;
  for (unsigned i = 0; i < 16; ++i) bits |= static_cast<unsigned>(p[i] >> 7) << i;
  return bits;
}
unsigned Equals16(const unsigned char* p, unsigned char c) {
  unsigned bits = 0;
  for (unsigned i = 0; i < 16; ++i) bits |= static_cast<unsigned>(p[i] == c) << i;
  return bits;
}
#endif
// The same for the 64 bytes at `p`.
uint64_t Highs64(const unsigned char* p) {
  return Highs16(p) | uint64_t{Highs16(p + 16)} << 16 | uint64_t{Highs16(p + 32)} << 32 | uint64_t{Highs16(p + 48)} << 48;
}
uint64_t Equals64(const unsigned char* p, unsigned char c) {
  return Equals16(p, c) | uint64_t{Equals16(p + 16, c)} << 16 | uint64_t{Equals16(p + 32, c)} << 32 |
         uint64_t{Equals16(p + 48, c)} << 48;
}
// The first of the 16 bytes at `p` below 0x80, or equal to `c`; 16 when there is none.
unsigned FirstLowOf16(const unsigned char* p) { return static_cast<unsigned>(std::countr_zero(~Highs16(p))); }
unsigned FirstOf16(const unsigned char* p, unsigned char c) {
  return static_cast<unsigned>(std::countr_zero(Equals16(p, c) | 0x10000u));
}
// Whether the first `length` (at most 16) of the 16 bytes at `a` and `b` are equal.
bool SameStart16(const unsigned char* a, const unsigned char* b, size_t length) {
#if defined(__SSE2__)
  const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  return (~static_cast<unsigned>(_mm_movemask_epi8(same)) & ((1u << length) - 1)) == 0;
#else
  return std::memcmp(a, b, length) == 0;
#endif
}

class TPlainScan {
public:
  TPlainScan(std::string_view text, size_t partBytes, uint32_t maxDepth)
      : FBegin(reinterpret_cast<const unsigned char*>(text.data())), FEnd(FBegin + text.size()), FP(FBegin),
        FPartBytes(partBytes), FMaxDepth(maxDepth) {}

  // The elements that matter for the parts, in document order; false when the text is not plain.
  bool Run(std::vector<TPlainElement>& out) {
    if (std::memchr(FBegin, 0, static_cast<size_t>(FEnd - FBegin))) return false;
    if (Starts("<?xml") && FEnd - FP > 5 && Is(FP[5], 1)) {
      const unsigned char* close = Find("?>", FP + 5);
      if (!close) return false;
      FP = close + 2;
    }
    if (!Misc()) return false;
    if (FP == FEnd || *FP != '<') return false;
    if (!Element(out)) return false;
    return Misc() && FP == FEnd;
  }

private:
  bool Is(unsigned char c, uint8_t kind) const { return (kChars.Kind[c] & kind) != 0; }
  bool Starts(std::string_view what) const {
    return static_cast<size_t>(FEnd - FP) >= what.size() && std::memcmp(FP, what.data(), what.size()) == 0;
  }
  const unsigned char* Find(std::string_view what, const unsigned char* from) const {
    const std::string_view rest(reinterpret_cast<const char*>(from), static_cast<size_t>(FEnd - from));
    const size_t at = rest.find(what);
    return at == std::string_view::npos ? nullptr : from + at;
  }
  void SkipSpace() {
    while (FP != FEnd && Is(*FP, 1)) ++FP;
  }
  bool SkipName() {
    if (FP == FEnd || !Is(*FP, 2)) return false;
    // Chinese names are bytes of 0x80 and above, all name characters: 16 at a time, up to the
    // first byte below 0x80, which ends the name unless it is a name character.
    while (FEnd - FP >= 16) {
      const unsigned high = FirstLowOf16(FP);
      FP += high;
      if (high == 16) continue;
      if (!Is(*FP, 4)) return true;
      ++FP;
    }
    while (FP != FEnd && Is(*FP, 4)) ++FP;
    return true;
  }
  // The first `quote` from `from` on, or nullptr. Values are mostly a few bytes long: 16 bytes
  // at a time before the library's search, which costs a call.
  const unsigned char* FindQuote(const unsigned char* from, unsigned char quote) const {
    for (int i = 0; i < 2 && FEnd - from >= 16; ++i, from += 16)
      if (const unsigned at = FirstOf16(from, quote); at < 16) return from + at;
    return static_cast<const unsigned char*>(std::memchr(from, quote, static_cast<size_t>(FEnd - from)));
  }
  // White space and comments.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (!Starts("<!--")) return true;
      const unsigned char* close = Find("-->", FP + 4);
      if (!close) return false;
      FP = close + 3;
    }
  }
  // A comment or CDATA section at FP ("<!"); false for anything else.
  bool Special() {
    if (Starts("<!--")) {
      const unsigned char* close = Find("-->", FP + 4);
      if (!close) return false;
      FP = close + 3;
      return true;
    }
    if (Starts("<![CDATA[")) {
      const unsigned char* close = Find("]]>", FP + 9);
      if (!close) return false;
      FP = close + 3;
      return true;
    }
    return false;
  }
  // The attributes of a start tag and its end: 1 after ">", 2 after "/>", 0 when not plain.
  // Attributes are mostly one blank, a name, "=" and a quoted value: that way is taken first.
  int TagRest() {
    for (;;) {
      // The common ones first, as the way below takes them in more steps: attributes of the
      // common form; the tag's end.
      if (FEnd - FP > 64) {
        if (FP[0] == ' ') {
          if (const size_t taken = CommonAttributes(); taken != 0) {
            FP += taken;
            continue;
          }
        } else if (FP[0] == '/' && FP[1] == '>') {
          FP += 2;
          return 2;
        } else if (FP[0] == '>') {
          ++FP;
          return 1;
        }
      }
      const unsigned char* before = FP;
      if (FP != FEnd && *FP == ' ') ++FP;
      SkipSpace();
      if (FP == FEnd) return 0;
      if (*FP == '>') {
        ++FP;
        return 1;
      }
      if (*FP == '/') {
        if (FEnd - FP < 2 || FP[1] != '>') return 0;
        FP += 2;
        return 2;
      }
      if (FP == before || !SkipName()) return 0;
      if (FP == FEnd) return 0;
      if (*FP != '=') {
        SkipSpace();
        if (FP == FEnd || *FP != '=') return 0;
      }
      ++FP;
      if (FP != FEnd && *FP != '"' && *FP != '\'') SkipSpace();
      if (FP == FEnd || (*FP != '"' && *FP != '\'')) return 0;
      const unsigned char quote = *FP++;
      const unsigned char* close = FindQuote(FP, quote);
      if (!close) return 0;
      FP = close + 1;
    }
  }

  // The attributes of the common form at FP, one after the other, from one look at the 64 bytes
  // there: each a blank, a name whose bytes are all 0x80 and above (Chinese), "=" and a value
  // in double quotes, the next two quotes in those bytes. The bytes they take (0 for none).
  // FP is a blank, and has 65 bytes to read.
  size_t CommonAttributes() const {
    const uint64_t lows = ~Highs64(FP);
    uint64_t quotes = Equals64(FP, '"');
    size_t at = 0;  // a blank
    while ((quotes & (quotes - 1)) != 0) {
      const auto open = static_cast<size_t>(std::countr_zero(quotes));
      quotes &= quotes - 1;
      const auto close = static_cast<size_t>(std::countr_zero(quotes));
      quotes &= quotes - 1;
      if (open < at + 3 || FP[open - 1] != '=') break;
      const uint64_t name = ((uint64_t{1} << (open - 1)) - 1) & ~((uint64_t{2} << at) - 1);  // at + 1 to open - 2
      if ((lows & name) != 0) break;
      at = close + 1;
      if (FP[at] != ' ') break;
    }
    return at;
  }

  struct TOpen {
    const unsigned char* Name;
    size_t Length;
    size_t Record;  // in `out`, or npos
  };

  // The element at FP and everything below it.
  bool Element(std::vector<TPlainElement>& out) {
    std::vector<TOpen> open;
    for (;;) {
      // FP at "<" of a start tag.
      const size_t start = static_cast<size_t>(FP - FBegin);
      ++FP;
      const unsigned char* name = FP;
      if (!SkipName()) return false;
      const size_t length = static_cast<size_t>(FP - name);
      const int end = TagRest();
      if (!end) return false;
      const size_t at = static_cast<size_t>(FP - FBegin);
      if (!open.empty() && open.back().Record != std::string::npos) out[open.back().Record].HasElements = true;
      size_t record = std::string::npos;
      const auto depth = static_cast<uint32_t>(open.size());
      if (depth <= FMaxDepth && (open.empty() || open.back().Record != std::string::npos)) {
        record = out.size();
        out.push_back({start, at, at, at, depth, false});
      }
      if (end == 1) open.push_back({name, length, record});
      // Content up to the next start tag, or the end of an element.
      for (;;) {
        if (open.empty()) return true;
        // Bid files write their elements one after the other: the next "<" is mostly here.
        const auto* lt = FP != FEnd && *FP == '<'
                             ? FP
                             : static_cast<const unsigned char*>(std::memchr(FP, '<', static_cast<size_t>(FEnd - FP)));
        if (!lt || FEnd - lt < 2) return false;
        FP = lt;
        if (FP[1] == '/') {
          const TOpen& o = open.back();
          const unsigned char* n = FP + 2;
          const auto room = static_cast<size_t>(FEnd - n);
          if (room <= o.Length) return false;
          // The start tag's name lies before, with the text up to here after it.
          const bool same = o.Length <= 16 && room >= 16 ? SameStart16(n, o.Name, o.Length)
                                                         : std::memcmp(n, o.Name, o.Length) == 0;
          if (!same || Is(n[o.Length], 4)) return false;
          const size_t contentTo = static_cast<size_t>(FP - FBegin);
          FP = n + o.Length;
          if (*FP != '>') SkipSpace();
          if (FP == FEnd || *FP != '>') return false;
          ++FP;
          if (o.Record != std::string::npos) {
            TPlainElement& e = out[o.Record];
            e.ContentTo = contentTo;
            e.End = static_cast<size_t>(FP - FBegin);
            // What lies below an element no larger than a part is never opened.
            if (e.ContentTo - e.ContentFrom <= FPartBytes) out.resize(o.Record + 1);
          }
          open.pop_back();
        } else if (FP[1] == '!') {
          if (!Special()) return false;
        } else if (Is(FP[1], 2)) {
          break;
        } else {
          return false;
        }
      }
    }
  }

  const unsigned char* const FBegin;
  const unsigned char* const FEnd;
  const unsigned char* FP;
  const size_t FPartBytes;
  const uint32_t FMaxDepth;
};

// One step of the plan: an element to open (From to To its start tag), a range of text to
// parse, or the close of the element opened last.
struct TPlanStep {
  XmlPartStep::TKind Kind;
  size_t From = 0, To = 0;
};

// The steps below element `parent`: its children larger than a part (with elements below them)
// opened, the others gathered in runs of about a part.
void PlanChildren(const std::vector<TPlainElement>& els, size_t parent, size_t partBytes, std::vector<TPlanStep>& steps) {
  const TPlainElement& e = els[parent];
  size_t from = e.ContentFrom, to = from;
  bool pending = false;
  for (size_t i = parent + 1; i < els.size() && els[i].Depth > e.Depth; ++i) {
    const TPlainElement& c = els[i];
    if (c.Depth != e.Depth + 1) continue;
    const bool large = c.ContentTo - c.ContentFrom > partBytes && c.HasElements && i + 1 < els.size() &&
                       els[i + 1].Depth == c.Depth + 1;
    if (large) {
      if (pending) steps.push_back({XmlPartStep::TKind::Part, from, to});
      pending = false;
      steps.push_back({XmlPartStep::TKind::Open, c.Start, c.ContentFrom});
      PlanChildren(els, i, partBytes, steps);
      steps.push_back({XmlPartStep::TKind::Close});
      from = to = c.End;
      continue;
    }
    if (pending && c.End - from > partBytes) {
      steps.push_back({XmlPartStep::TKind::Part, from, to});
      from = to;
    }
    pending = true;
    to = c.End;
  }
  if (pending) steps.push_back({XmlPartStep::TKind::Part, from, to});
}

// The depth down to which elements may be opened.
constexpr uint32_t kMaxOpenDepth = 8;

// The start tag from `from` to `to` (after its ">") as an empty element, parsed on its own (with
// what comes before it from `from` on).
bool ParseStartTag(pugi::xml_document& into, std::string_view text, size_t from, size_t to) {
  std::string tag(text.substr(from, to - 1 - from));
  tag += "/>";
  return bool(into.load_buffer(tag.data(), tag.size(), kParseFlags, pugi::encoding_utf8));
}

}  // namespace

struct XmlDocument::Impl {
  pugi::xml_document doc;
  // The decoded text a document converted from another encoding was parsed in; its names and
  // values point into it.
  std::string text;
  // The same for a text read in pieces.
  TextBlock block;
  // Reading a part at a time: where the text starts in the block, the elements the scan noted
  // and the plan's steps; the elements open (the document element first, in `doc`) and the
  // document of the current part.
  struct TParts {
    size_t From = 0;
    std::vector<TPlanStep> Steps;
    size_t Next = 0;
    std::vector<pugi::xml_node> Open;
    bool CloseDue = false;
    pugi::xml_document Part;
    bool PartLoaded = false;
    bool Release = false;  // ReleaseDoneText was asked for
    bool Finely = false;   // in pages rather than huge pages
    size_t Released = 0;   // the text before this offset was given back
  };
  std::unique_ptr<TParts> parts;

  // With Release, gives back the text up to `to` (from the text's start) in whole units of
  // 2 MiB, the size of a huge page (see ReleaseDoneText), or of a page.
  void ReleaseText(size_t to) noexcept {
    if (!parts || !parts->Release || to <= parts->Released) return;
    const uintptr_t kUnit = parts->Finely ? static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE)) : uintptr_t{2} << 20;
    const auto base = reinterpret_cast<uintptr_t>(block.Data.get() + parts->From);
    const uintptr_t from = (base + parts->Released + kUnit - 1) & ~(kUnit - 1);
    const uintptr_t end = (base + to) & ~(kUnit - 1);
    if (end <= from) return;
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
    parts->Released = end - base;
  }
  void DropPart() noexcept {
    if (!parts || !parts->PartLoaded) return;
    DropPartHost(parts->Part.internal_object());
    parts->Part.reset();
    parts->PartLoaded = false;
  }
  void Reset() {
    DropPart();
    parts.reset();
    doc.reset();
    std::string().swap(text);
    block = TextBlock();
  }
  ~Impl() { DropPart(); }
};

XmlDocument::XmlDocument() : FImpl(std::make_unique<Impl>()) { NoteChange(); }
XmlDocument::~XmlDocument() { NoteChange(); }
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
  NoteChange();
  FImpl = std::move(other.FImpl);
  return *this;
}

XmlNode XmlDocument::Node() const noexcept {
  return FImpl ? XmlNode(FImpl->doc.internal_object()) : XmlNode();
}

XmlNode XmlDocument::DocumentElement() const noexcept {
  return FImpl ? XmlNode(FImpl->doc.document_element().internal_object()) : XmlNode();
}

namespace {

// What a parse status says is wrong, in the words of the program's messages.
std::string_view ParseStatusText(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_ok: return "没有错误";
    case pugi::status_file_not_found: return "文件不存在";
    case pugi::status_io_error: return "读文件出错";
    case pugi::status_out_of_memory: return "内存不足";
    case pugi::status_internal_error: return "内部错误";
    case pugi::status_unrecognized_tag: return "无法识别的标记";
    case pugi::status_bad_pi: return "处理指令有误";
    case pugi::status_bad_comment: return "注释有误";
    case pugi::status_bad_cdata: return "CDATA段有误";
    case pugi::status_bad_doctype: return "文档类型声明有误";
    case pugi::status_bad_pcdata: return "文本有误";
    case pugi::status_bad_start_element: return "起始标记有误";
    case pugi::status_bad_attribute: return "属性有误";
    case pugi::status_bad_end_element: return "结束标记有误";
    case pugi::status_end_element_mismatch: return "起始标记与结束标记不匹配";
    case pugi::status_append_invalid_root: return "不能附加的节点";
    case pugi::status_no_document_element: return "没有根元素";
  }
  return "格式错误";
}

// A parse of `text` that failed: what is wrong and where. A parse that failed where no whole tag
// follows (it ran to the end with an element still open, or stopped in the last tag, which the
// text ends inside: no "<" and no ">" after that tag's "<") met a text cut short; an empty text
// (or one of blanks alone) holds no document. A "<" followed by what starts no tag is no cut,
// wherever it stands ("<<<< not xml"): that, like anything else, is told as the parser found it,
// with its place.
[[noreturn]] void RaiseParseError(const pugi::xml_parse_result& r, std::string_view text) {
  const size_t offset = static_cast<size_t>(r.offset);
  if (r.status == pugi::status_no_document_element)
    throw EXmlParseError(text.empty() ? "XML文件是空的" : "XML格式错误：没有根元素", offset);
  const size_t nextTag = offset < text.size() ? text.find('<', offset) : text.npos;
  const bool cutInLastTag = nextTag != text.npos && text.find('>', nextTag) == text.npos &&
                            text.find('<', nextTag + 1) == text.npos;
  const bool noTag = r.status == pugi::status_unrecognized_tag && offset < text.size();
  if (r.status != pugi::status_out_of_memory && !noTag && (nextTag == text.npos || cutInLastTag))
    throw EXmlParseError("XML数据不完整：在末尾中断", offset);
  throw EXmlParseError(
      "XML格式错误：" + std::string(ParseStatusText(r.status)) + "，在第" + std::to_string(offset + 1) + "字节", offset);
}

}  // namespace

bool XmlDocument::TryLoadText(std::string_view utf8) noexcept {
  if (!FImpl) FImpl = std::make_unique<Impl>();
  NoteChange();
  FImpl->Reset();
  pugi::xml_parse_result r =
      FImpl->doc.load_buffer(utf8.data(), utf8.size(), kParseFlags, pugi::encoding_utf8);
  if (!r) FImpl->doc.reset();
  return bool(r);
}

void XmlDocument::LoadText(std::string_view utf8) {
  if (!FImpl) FImpl = std::make_unique<Impl>();
  NoteChange();
  FImpl->Reset();
  pugi::xml_parse_result r =
      FImpl->doc.load_buffer(utf8.data(), utf8.size(), kParseFlags, pugi::encoding_utf8);
  if (!r) {
    FImpl->doc.reset();
    RaiseParseError(r, utf8);
  }
}

// A converted text is already a copy of its own: the parse works in it instead of copying it
// once more (a large bid file's unit files are tens of megabytes).
void XmlDocument::LoadOwnedText(std::string&& utf8) {
  if (!FImpl) FImpl = std::make_unique<Impl>();
  NoteChange();
  FImpl->Reset();
  FImpl->text = std::move(utf8);
  pugi::xml_parse_result r = FImpl->doc.load_buffer_inplace(FImpl->text.data(), FImpl->text.size(), kParseFlags,
                                                            pugi::encoding_utf8);
  if (!r) {
    // The parse worked in place: the text after where it stopped is as it was read.
    const std::string text = std::move(FImpl->text);
    FImpl->Reset();
    RaiseParseError(r, text);
  }
}

void XmlDocument::LoadBytes(std::string_view bytes) {
  XmlPieceReader reader(bytes.size());
  reader.Add(bytes);
  reader.LoadInto(*this);
}

void XmlDocument::LoadOwnedBlock(TextBlock&& block, size_t from, size_t partBytes) {
  if (!FImpl) FImpl = std::make_unique<Impl>();
  NoteChange();
  FImpl->Reset();
  FImpl->block = std::move(block);
  if (partBytes > 0 && FImpl->block.Size - from > partBytes) {
    // A plain text larger than a part: the document element alone (with what comes before it)
    // now, the rest as the steps go.
    auto parts = std::make_unique<Impl::TParts>();
    const std::string_view text = FImpl->block.View(from);
    std::vector<TPlainElement> elements;
    if (TPlainScan(text, partBytes, kMaxOpenDepth).Run(elements) && elements.size() > 1 &&
        ParseStartTag(FImpl->doc, text, 0, elements[0].ContentFrom)) {
      parts->From = from;
      PlanChildren(elements, 0, partBytes, parts->Steps);
      parts->Steps.shrink_to_fit();
      parts->Open.push_back(FImpl->doc.document_element());
      FImpl->parts = std::move(parts);
      return;
    }
    FImpl->doc.reset();
  }
  pugi::xml_parse_result r = FImpl->doc.load_buffer_inplace(FImpl->block.Data.get() + from, FImpl->block.Size - from,
                                                            kParseFlags, pugi::encoding_utf8);
  if (!r) {
    // The parse worked in place: the text after where it stopped is as it was read.
    const TextBlock block = std::move(FImpl->block);
    FImpl->Reset();
    RaiseParseError(r, block.View(from));
  }
}

bool XmlDocument::InParts() const noexcept { return FImpl && FImpl->parts; }

size_t XmlDocument::TextBytes() const noexcept {
  if (!FImpl) return 0;
  return FImpl->block.Data ? FImpl->block.Size : FImpl->text.size();
}

size_t XmlDocument::TextBytesToWalk() const noexcept {
  if (!InParts()) return TextBytes();
  const Impl::TParts& p = *FImpl->parts;
  const size_t size = FImpl->block.Size > p.From ? FImpl->block.Size - p.From : 0;
  const size_t at = p.Next == 0 ? 0 : p.Steps[p.Next - 1].From;
  return size > at ? size - at : 0;
}

void XmlDocument::ReleaseDoneText(bool finely) noexcept {
  if (!InParts()) return;
  FImpl->parts->Release = true;
  FImpl->parts->Finely = finely;
}

XmlPartStep XmlDocument::NextStep() {
  if (!InParts()) return {};
  NoteChange();
  Impl::TParts& p = *FImpl->parts;
  FImpl->DropPart();
  if (p.CloseDue) {
    p.CloseDue = false;
    p.Open.pop_back();
  }
  if (p.Next == p.Steps.size()) {
    FImpl->ReleaseText(FImpl->block.Size - p.From);
    return {};
  }
  const TPlanStep& step = p.Steps[p.Next++];
  if (step.Kind == XmlPartStep::TKind::Part) FImpl->ReleaseText(step.From);
  const std::string_view text = FImpl->block.View(p.From);
  switch (step.Kind) {
    case XmlPartStep::TKind::Open: {
      pugi::xml_document tag;
      if (!ParseStartTag(tag, text, step.From, step.To))
        throw EXmlParseError("XML格式错误：起始标记有误，在第" + std::to_string(step.From + 1) + "字节",
                             step.From);
      pugi::xml_node opened = Checked(p.Open.back().append_copy(tag.document_element()));
      p.Open.push_back(opened);
      return {XmlPartStep::TKind::Open, XmlNode(opened.internal_object())};
    }
    case XmlPartStep::TKind::Part: {
      char* at = FImpl->block.Data.get() + p.From + step.From;
      const pugi::xml_parse_result r = p.Part.load_buffer_inplace(at, step.To - step.From,
                                                                  kParseFlags | pugi::parse_fragment, pugi::encoding_utf8);
      p.PartLoaded = true;
      SetPartHost(p.Part.internal_object(), p.Open.back().internal_object());
      if (!r) {
        const size_t offset = step.From + static_cast<size_t>(r.offset);
        throw EXmlParseError(
            "XML格式错误：" + std::string(ParseStatusText(r.status)) + "，在第" + std::to_string(offset + 1) + "字节", offset);
      }
      return {XmlPartStep::TKind::Part, XmlNode(p.Part.first_child().internal_object())};
    }
    case XmlPartStep::TKind::Close:
      p.CloseDue = true;
      return {XmlPartStep::TKind::Close, XmlNode(p.Open.back().internal_object())};
    case XmlPartStep::TKind::End: break;
  }
  return {};
}

void XmlDocument::LoadWhole() {
  if (!InParts()) return;
  // The text is still as it was read only before the first part was parsed in it.
  if (FImpl->parts->Next != 0) throw Exception("XmlDocument::LoadWhole after a step");
  const size_t from = FImpl->parts->From;
  TextBlock block = std::move(FImpl->block);
  LoadOwnedBlock(std::move(block), from);
}

// Bytes as they were read: a byte-order mark, else the declaration, says how.
void XmlDocument::LoadOwnedBytes(TextBlock&& block, size_t from, size_t partBytes) {
  const std::string_view bytes = block.View(from);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return LoadOwnedBlock(std::move(block), from + 3, partBytes);
  if (bytes.substr(0, 2) == "\xFF\xFE") return LoadOwnedText(Utf16BytesToUtf8(bytes.substr(2), false));
  if (bytes.substr(0, 2) == "\xFE\xFF") return LoadOwnedText(Utf16BytesToUtf8(bytes.substr(2), true));
  std::string_view declared = DeclaredEncoding(bytes);
  if (IsCp936Name(declared)) return LoadOwnedText(Cp936ToUtf8(bytes));
  // Bytes that are not UTF-8 in a document declared (or defaulting to) UTF-8 make it not well
  // formed: read on, they would come out as wrong text instead of an error.
  if (declared.empty() || SameTextAscii(declared, "utf-8") || SameTextAscii(declared, "utf8")) {
    size_t bad = FirstInvalidUtf8(bytes);
    if (bad != std::string_view::npos)
      throw EXmlParseError("XML格式错误：不是UTF-8编码的文字，在第" + std::to_string(bad + 1) + "字节", bad);
  }
  LoadOwnedBlock(std::move(block), from, partBytes);
}

// -- XmlPieceReader -----------------------------------------------------------------------------

XmlPieceReader::XmlPieceReader(size_t sizeHint, XmlDocument* recycle) : FBlock(std::make_unique<XmlDocument::TextBlock>()) {
  if (recycle && recycle->FImpl) {
    *FBlock = std::move(recycle->FImpl->block);
    FBlock->Size = 0;
    recycle->Clear();
  }
  // Chinese text grows by half from code page 936 to UTF-8; more grows the block as it comes.
  // A recycled block up to a sixteenth short of that is written as it is: the files of a
  // project are of much the same size and their text seldom reaches the bound, while a block
  // given back for a few bytes more would stay in the heap beside a fresh one, at the
  // load's peak for the last files.
  const size_t bound = sizeHint + sizeHint / 2 + 64;
  if (FBlock->Capacity < bound - bound / 16) FBlock->ReserveEmpty(bound);
  FBlock->Bound = bound;
}

XmlPieceReader::~XmlPieceReader() = default;

void XmlPieceReader::Reserve(size_t more) {
  const size_t wanted = FBlock->Size + more;
  if (wanted <= FBlock->Capacity) return;
  // A block short of the bound grows to it; beyond it (a size hint too low), by half.
  const size_t step = FBlock->Capacity < FBlock->Bound ? FBlock->Bound : FBlock->Capacity + FBlock->Capacity / 2;
  FBlock->Reserve(std::max(wanted, step));
}

// How the bytes are read is known once a byte-order mark, or the declaration's end, or the
// want of a declaration was seen (or at the end): text in code page 936 then is converted from
// then on, everything else is kept as it comes.
void XmlPieceReader::Decide(bool end) {
  const std::string_view head = FBlock->View();
  if (head.size() < 5 && !end) {
    if (head.substr(0, 2) != "\xFF\xFE" && head.substr(0, 2) != "\xFE\xFF" && head.substr(0, 3) != "\xEF\xBB\xBF") return;
  }
  if (head.substr(0, 5) == "<?xml" && !end) {
    // Each piece is searched once: a declaration without its end is looked for to the end.
    const size_t from = FSearched == 0 ? 0 : FSearched - 1;
    FSearched = head.size();
    if (head.find("?>", from) == std::string_view::npos) return;
  }
  if (head.substr(0, 5) != "<?xml" || !IsCp936Name(DeclaredEncoding(head))) {
    FMode = TMode::Raw;
    return;
  }
  FMode = TMode::Cp936;
  FConverter = std::make_unique<Cp936PieceConverter>();
  const std::string raw(head);
  FBlock->Size = 0;
  Reserve(Cp936Utf8Bound(raw.size() + 1));
  FBlock->Size = static_cast<size_t>(FConverter->Convert(raw, FBlock->Data.get(), end) - FBlock->Data.get());
}

void XmlPieceReader::Add(std::string_view piece) {
  FRawSize += piece.size();
  if (FMode == TMode::Cp936) {
    // Converted in slices the room left holds at worst (three bytes for one): near its end a
    // block that holds the text is not grown for a bound the text does not reach.
    while (!piece.empty()) {
      const size_t room = FBlock->Capacity - FBlock->Size;
      size_t take = room >= Cp936Utf8Bound(2) ? (room - Cp936Utf8Bound(1)) / 3 : 0;
      if (take == 0) {
        Reserve(Cp936Utf8Bound(piece.size() + 1));
        take = piece.size();
      }
      take = std::min(take, piece.size());
      char* const at = FBlock->Data.get() + FBlock->Size;
      FBlock->Size = static_cast<size_t>(FConverter->Convert(piece.substr(0, take), at, false) - FBlock->Data.get());
      piece.remove_prefix(take);
    }
    return;
  }
  Reserve(piece.size());
  if (!piece.empty()) std::memcpy(FBlock->Data.get() + FBlock->Size, piece.data(), piece.size());
  FBlock->Size += piece.size();
  if (FMode == TMode::Undecided) Decide(false);
}

void XmlPieceReader::LoadInto(XmlDocument& doc, size_t partBytes) {
  if (FMode == TMode::Undecided) Decide(true);
  if (FMode == TMode::Cp936) {
    Reserve(Cp936Utf8Bound(1));
    FBlock->Size = static_cast<size_t>(FConverter->Convert({}, FBlock->Data.get() + FBlock->Size, true) - FBlock->Data.get());
    doc.LoadOwnedBlock(std::move(*FBlock), 0, partBytes);
  } else {
    doc.LoadOwnedBytes(std::move(*FBlock), 0, partBytes);
  }
  *FBlock = XmlDocument::TextBlock();
  FMode = TMode::Undecided;
  FRawSize = 0;
  FSearched = 0;
  FConverter.reset();
}

void XmlDocument::Clear() {
  NoteChange();
  if (FImpl) FImpl->Reset();
}

std::string XmlDocument::Text() const { return Node().Xml(); }

std::string XmlDocument::Bytes() const {
  std::string text = Text();
  pugi::xml_node decl = FImpl ? FImpl->doc.first_child() : pugi::xml_node();
  if (decl.type() == pugi::node_declaration && IsCp936Name(View(decl.attribute("encoding").value())))
    return Utf8ToCp936(text);
  return text;
}

void ReplaceXmlDeclaration(XmlNode anyNode, std::string_view encoding) {
  RemoveXmlDeclaration(anyNode);
  XmlNode doc = anyNode.Document();
  XmlNode decl = doc.InsertChildBefore(XmlNodeType::Declaration, "xml", doc.FirstChild());
  decl.SetAttribute("version", "1.0");
  decl.SetAttribute("encoding", encoding);
}

void RemoveXmlDeclaration(XmlNode anyNode) {
  XmlNode doc = anyNode.Document();
  for (XmlNode c = doc.FirstChild(); c;) {
    XmlNode next = c.NextSibling();
    if (c.Type() == XmlNodeType::Declaration) doc.RemoveChild(c);
    c = next;
  }
}

// -- Element walker -----------------------------------------------------------------------------
// The walk asks the library only for what it cannot know: the next node, its kind, name and
// attributes. Whether a handle is empty it reads from the handle itself, a plain pointer, so
// that a test costs no call into the library; this matters once per attribute of a large file.

namespace {

template <class Handle>
const void* Held(Handle h) noexcept {
  static_assert(std::is_trivially_copyable_v<Handle> && sizeof(Handle) == sizeof(void*),
                "a pugixml handle holds one pointer");
  return std::bit_cast<const void*>(h);
}

// `n` or its first following sibling that is an element; empty when none.
pugi::xml_node ElementFrom(pugi::xml_node n) noexcept {
  while (Held(n) && n.type() != pugi::node_element) n = n.next_sibling();
  return n;
}

}  // namespace

XmlElementWalker::XmlElementWalker(XmlNode top) noexcept
    : FTop(top.IsElement() ? const_cast<void*>(top.Identity()) : nullptr) {}

bool XmlElementWalker::Next() noexcept {
  if (!FStarted) {
    FStarted = true;
    FNode = FTop;
  } else if (FNode) {
    pugi::xml_node n = N(FNode);
    if (pugi::xml_node child = ElementFrom(n.first_child()); Held(child)) {
      FNode = child.internal_object();
      ++FDepth;
    } else {
      // Up until an element with a following sibling element, never past the top.
      for (;;) {
        if (FNode == FTop) {
          FNode = nullptr;
          break;
        }
        if (pugi::xml_node sibling = ElementFrom(n.next_sibling()); Held(sibling)) {
          FNode = sibling.internal_object();
          break;
        }
        n = n.parent();
        FNode = n.internal_object();
        --FDepth;
      }
    }
  }
  FAttributesRead = false;
  FAttributeCount = 0;
  if (!FNode) {
    FName = "";
    FDepth = 0;
    return false;
  }
  FName = N(FNode).name();
  return true;
}

void XmlElementWalker::ReadAttributes() {
  FAttributesRead = true;
  FAttributeCount = ReadAttributeTexts(XmlNode(FNode), FAttributes).size();
}

std::span<const XmlAttributeText> ReadAttributeTexts(XmlNode element, std::vector<XmlAttributeText>& texts) {
  size_t count = 0, room = texts.size();
  XmlAttributeText* out = texts.data();
  for (pugi::xml_attribute a = N(const_cast<void*>(element.Identity())).first_attribute(); Held(a);
       a = a.next_attribute()) {
    if (count == room) {
      texts.resize(room * 2 + 16);
      room = texts.size();
      out = texts.data();
    }
    out[count++] = {a.name(), a.value()};
  }
  return {texts.data(), count};
}

}  // namespace platform
