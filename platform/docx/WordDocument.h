// A Word document (.docx) held as a tree of paragraphs and tables that is edited by character
// position, the way Word's automation model counts: every paragraph ends with "\r"; a table
// cell ends with its last paragraph's "\r" and the end-of-cell "\a"; every table row ends
// with the end-of-row mark "\r\a". Positions count UTF-16 units from 0. A field counts as its
// markers (0x13 begin, 0x14 separator, 0x15 end) and its code and result text; an inline
// picture counts 1 (0x01); bookmarks and anchored shapes count nothing.
//
// What the tree does not understand (styles, numbering, floating shapes, content controls at
// body level, nested tables...) is kept as XML and written back unchanged. Text written into a
// range takes the formatting of the character before it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "platform/xml/XmlDom.h"

namespace platform::docx {

// A failure of the document layer, in the system's own words.
class EWordError : public Exception {
public:
  using Exception::Exception;
};

// «不支持的Word文件格式：» + file for anything but a .docx file name.
void CheckDocxName(const std::string& path);

// The children of a w:rPr or w:pPr element, each as XML by element name, kept in the order
// the file format wants them.
struct TPropList {
  std::vector<std::pair<std::string, std::string>> Items;  // name ("w:b"), element XML

  const std::string* Find(std::string_view name) const noexcept;
  void Set(std::string_view name, std::string xml, bool para);
  void Remove(std::string_view name);
  // An attribute of a child element; empty when absent.
  std::string Attr(std::string_view name, std::string_view attr) const;
  // Sets (empty value: removes) an attribute of a child element, adding the element.
  void SetAttr(std::string_view name, std::string_view attr, const std::string& value, bool para);
  // A toggle element (w:b...): present without w:val "0"/"false".
  bool Flag(std::string_view name) const;
  void SetFlag(std::string_view name, bool on, bool para);
  // "<element>children</element>"; empty when there are none.
  std::string Xml(std::string_view element) const;
};

enum class TRunKind : uint8_t { Text, Instr, Object, FieldBegin, FieldSep, FieldEnd, BookmarkStart, BookmarkEnd, Raw };

struct TRun {
  TRunKind Kind = TRunKind::Text;
  std::u16string Text;  // Text, Instr
  std::string Xml;      // Object, Raw: the element; bookmarks: the name
  std::shared_ptr<const TPropList> Props;  // shared until changed
  int Length() const noexcept;
};

struct TTable;

struct TBlock;
struct TBody {
  std::vector<TBlock> Blocks;
  bool InCell = false;
};

struct TPara {
  TPropList Props;
  std::vector<TRun> Runs;
  std::shared_ptr<XmlDocument> Sect;  // a section break after this paragraph
  int TextLength() const noexcept;    // without the mark
};

struct TCell {
  std::string PropsXml;  // w:tcPr children other than gridSpan and vMerge
  int Span = 1;
  int VMerge = 0;        // 0 none, 1 restart, 2 continue
  TBody Body;
};

struct TRow {
  std::string PropsXml;  // the whole w:trPr
  std::vector<TCell> Cells;
};

struct TTable {
  std::string PropsXml;  // the whole w:tblPr
  std::vector<int32_t> Grid;
  std::vector<TRow> Rows;
};

struct TBlock {
  enum class Kind : uint8_t { Para, Table, Raw } K = Kind::Para;
  TPara Para;
  std::unique_ptr<TTable> Table;
  std::string Raw;
  TBlock() = default;
  TBlock(const TBlock& other);
  TBlock(TBlock&&) noexcept = default;
  TBlock& operator=(const TBlock& other);
  TBlock& operator=(TBlock&&) noexcept = default;
};

// A piece of a body cut or copied out: blocks whose first and last paragraphs may be parts;
// LastMarked tells whether the last paragraph's mark came with it.
struct TFragment {
  std::vector<TBlock> Blocks;
  bool LastMarked = false;
  bool PlainText = false;  // new paragraphs take the formatting of the one inserted into
};

// Lengths and texts.
int BodyLength(const TBody& body) noexcept;
int TableLength(const TTable& table) noexcept;
int CellLength(const TCell& cell) noexcept;
std::u16string BodyText(const TBody& body, int from, int to);

// The paragraphs of a body in order, tables' cells included, with their start positions.
struct TParaRef {
  TPara* Para;
  TBody* Owner;
  size_t Index;   // in Owner->Blocks
  int Start;
};
void CollectParagraphs(TBody& body, int start, std::vector<TParaRef>& out);

// A table with its start position.
struct TTableRef {
  TTable* Table;
  int Start;
};
void CollectTables(TBody& body, std::vector<TTableRef>& out);  // top-level tables only

// Edits by position (clamped to the body).
void DeleteRange(TBody& body, int from, int to);
// Inserts at `at`; returns the inserted length.
int InsertFragment(TBody& body, int at, const TFragment& fragment);
TFragment CopyRange(const TBody& body, int from, int to, bool bookmarks = false);
// A fragment of plain text (paragraph breaks "\r", "\n", "\r\n"; fields from 0x13..0x15)
// in the formatting `props`.
TFragment TextFragment(std::u16string_view text, const std::shared_ptr<const TPropList>& props);
// The formatting of the character before `at` (else after it); null when none.
std::shared_ptr<const TPropList> PropsAt(const TBody& body, int at);
// Calls `f` for every run in [from, to), splitting runs at both ends first.
void ForEachRun(TBody& body, int from, int to, const std::function<void(TRun&)>& f);

// Within one paragraph, by offsets in it (its mark at TextLength()): the text, the
// replacement of [from, to) (to at most TextLength()) by plain text in the formatting `props`,
// and the formatting of the character before offset k (else after it).
std::u16string ParaText(const TPara& p, int from, int to);
void ReplaceInPara(TPara& p, int from, int to, std::u16string_view text,
                   const std::shared_ptr<const TPropList>& props);
std::shared_ptr<const TPropList> PropsInPara(const TPara& p, int k);

// A header or footer part.
struct THeaderPart {
  std::string Path;      // e.g. "word/header1.xml"
  std::string RootOpen;  // the root element's start tag
  std::string RootName;  // "w:hdr" or "w:ftr"
  TBody Body;
  bool Changed = false;
};

// One .docx file in memory.
class TDocxFile {
public:
  // A new empty document (one empty paragraph, A4 portrait).
  TDocxFile();
  // Reads `path`. Raises EWordError for another format, EZipError / EXmlParseError for a
  // broken file.
  static std::unique_ptr<TDocxFile> Load(const std::string& path);
  // Writes the whole package to `path` (written aside and renamed over it).
  void Save(const std::string& path);

  TBody& Body() noexcept { return FBody; }
  std::shared_ptr<XmlDocument>& FinalSect() noexcept { return FFinalSect; }

  // The header or footer part of a relationship id (loaded on first use).
  THeaderPart& HeaderPart(const std::string& relId);
  // Makes a new empty header ("w:hdr") or footer ("w:ftr") part; returns its relationship id.
  std::string AddHeaderPart(bool footer);
  // Adds a picture part for `bytes` of `ext` ("png", "jpeg"); returns its relationship id.
  std::string AddImagePart(const std::string& bytes, const std::string& ext);
  // Copies the parts another document's XML refers to by r:embed / r:id into this package
  // and rewrites the references in `xml`.
  void ImportRelations(const TDocxFile& from, std::string& xml);

  // The numbering definitions (w:numbering: w:abstractNum list templates, w:num lists), read
  // on first use; a package without them gets an empty numbering part. Call NumberingChanged
  // after a change; Save writes them back.
  XmlNode Numbering();
  // The bytes of the part the document relates to by a relationship type ending in `suffix`
  // ("/styles"); none when there is none.
  const std::string* RelatedPart(std::string_view suffix) const;
  void NumberingChanged() noexcept {
    FNumberingChanged = true;
    FModified = true;
  }

  // The paragraph index (cells included); rebuilt after structural changes.
  const std::vector<TParaRef>& Paragraphs();
  // One entry of it and their count, without bringing every later start up to date (a run of
  // edits through the paragraphs in order then costs O(n) in all).
  TParaRef ParagraphAt(size_t index);
  size_t ParagraphCount();
  // Call after every change: TextChanged with the paragraph's place in the index and the length
  // change when only the text of one paragraph changed, else Changed, which has the index
  // rebuilt on next use.
  void Changed() noexcept { FIndexValid = false; FModified = true; }
  void TextChanged(size_t index, int delta) noexcept;
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool modified) noexcept { FModified = modified; }

private:
  struct TRel {
    std::string Id, Type, Target;
    bool External = false;
  };
  void ParseDocument(std::string_view xml);
  void LoadRels();
  std::string DocumentXml() const;
  std::string RelsXml() const;
  std::string NewRelId();
  void AddContentType(const std::string& partName, const std::string& type, bool isDefault);
  std::string ContentTypesXml() const;
  std::string PartOfTarget(const std::string& target) const;

  std::vector<std::string> FOrder;               // part names in package order
  std::map<std::string, std::string> FParts;     // part name -> bytes
  std::string FDocPath = "word/document.xml";
  std::string FRelsPath = "word/_rels/document.xml.rels";
  std::string FRootOpen;                         // "<w:document ...>"
  std::string FBeforeBody;                       // children of the root before w:body
  std::vector<TRel> FRels;
  std::vector<std::pair<std::string, std::string>> FTypeDefaults;   // extension, type
  std::vector<std::pair<std::string, std::string>> FTypeOverrides;  // part, type
  std::map<std::string, THeaderPart> FHeaders;   // by relationship id
  std::unique_ptr<XmlDocument> FNumbering;       // loaded on first use
  std::string FNumberingPath;
  bool FNumberingChanged = false;
  TBody FBody;
  std::shared_ptr<XmlDocument> FFinalSect;
  std::vector<TParaRef> FIndex;
  size_t FPendFrom = 0;   // the starts of the entries after FPendFrom lack FPendDelta
  int FPendDelta = 0;
  bool FIndexValid = false;
  bool FModified = false;
};

// The sections of a body: the paragraph-level section breaks, then the final one.
std::vector<std::shared_ptr<XmlDocument>> SectionsOf(TDocxFile& file, std::vector<int>* ends = nullptr);

}  // namespace platform::docx
