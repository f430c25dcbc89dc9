// Reading and writing the .docx package: the parts, their relationships and content types,
// the main document and the header and footer parts.
#include <algorithm>
#include <filesystem>

#include "platform/docx/WordDocument.h"
#include "platform/docx/WordXml_p.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"

namespace platform::docx {
namespace {

constexpr std::string_view kMainNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
constexpr std::string_view kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kDocMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr std::string_view kDefaultSect =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
    "w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>";
constexpr uint64_t kMaxPartBytes = uint64_t{256} << 20;
constexpr uint64_t kMaxPackageBytes = uint64_t{1} << 30;
constexpr uint32_t kMaxPartRatio = 200;

using detail::AppendEscaped;

std::string EscapedAttr(std::string_view text) {
  std::string out;
  AppendEscaped(text, out, true);
  return out;
}

std::string StartTag(XmlNode node) {
  std::string out = "<" + std::string(node.Name());
  for (XmlAttribute a = node.FirstAttribute(); a; a = a.Next())
    out += " " + std::string(a.Name()) + "=\"" + EscapedAttr(a.Value()) + "\"";
  return out + ">";
}

// -- Reading the body ---------------------------------------------------------------------------

struct TReader {
  std::map<std::string, std::string> BookmarkNames;  // w:id -> name

  void Props(XmlNode pr, TPropList& list, bool para, std::shared_ptr<XmlDocument>* sect) {
    for (XmlNode c = pr.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      if (para && c.Name() == "w:sectPr" && sect) {
        *sect = std::make_shared<XmlDocument>();
        (*sect)->LoadText(c.Xml());
        continue;
      }
      list.Items.emplace_back(std::string(c.Name()), c.Xml());
    }
  }

  void Run(XmlNode r, TPara& p) {
    auto props = std::make_shared<TPropList>();
    if (XmlNode pr = r.FindChild("w:rPr")) Props(pr, *props, false, nullptr);
    std::shared_ptr<const TPropList> shared = props;
    auto text = [&](TRunKind kind, std::u16string t) {
      if (!p.Runs.empty() && p.Runs.back().Kind == kind && p.Runs.back().Props == shared)
        p.Runs.back().Text += t;
      else p.Runs.push_back(TRun{kind, std::move(t), {}, shared});
    };
    for (XmlNode c = r.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      std::string_view n = c.Name();
      if (n == "w:rPr" || n == "w:lastRenderedPageBreak") continue;
      if (n == "w:t") text(TRunKind::Text, Utf8ToUtf16(c.Text()));
      else if (n == "w:instrText") text(TRunKind::Instr, Utf8ToUtf16(c.Text()));
      else if (n == "w:tab") text(TRunKind::Text, u"\t");
      else if (n == "w:br" || n == "w:cr")
        text(TRunKind::Text, c.AttributeValue("w:type") == "page" ? u"\f" : u"\v");
      else if (n == "w:noBreakHyphen") text(TRunKind::Text, u"-");
      else if (n == "w:fldChar") {
        std::string_view t = c.AttributeValue("w:fldCharType");
        TRunKind k = t == "begin" ? TRunKind::FieldBegin : t == "separate" ? TRunKind::FieldSep : TRunKind::FieldEnd;
        p.Runs.push_back(TRun{k, {}, {}, shared});
      } else if (n == "w:drawing" && c.FindChild("wp:anchor")) {
        p.Runs.push_back(TRun{TRunKind::Raw, {}, "<w:r>" + c.Xml() + "</w:r>", shared});
      } else {
        p.Runs.push_back(TRun{TRunKind::Object, {}, c.Xml(), shared});
      }
    }
  }

  void ParaChildren(XmlNode node, TPara& p) {
    for (XmlNode c = node.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      std::string_view n = c.Name();
      if (n == "w:pPr") continue;
      if (n == "w:r") Run(c, p);
      else if (n == "w:bookmarkStart") {
        std::string name(c.AttributeValue("w:name"));
        BookmarkNames[std::string(c.AttributeValue("w:id"))] = name;
        p.Runs.push_back(TRun{TRunKind::BookmarkStart, {}, name, nullptr});
      } else if (n == "w:bookmarkEnd") {
        auto it = BookmarkNames.find(std::string(c.AttributeValue("w:id")));
        if (it != BookmarkNames.end()) p.Runs.push_back(TRun{TRunKind::BookmarkEnd, {}, it->second, nullptr});
      } else if (n == "w:fldSimple") {
        p.Runs.push_back(TRun{TRunKind::FieldBegin, {}, {}, nullptr});
        p.Runs.push_back(TRun{TRunKind::Instr, Utf8ToUtf16(c.AttributeValue("w:instr")), {}, nullptr});
        p.Runs.push_back(TRun{TRunKind::FieldSep, {}, {}, nullptr});
        ParaChildren(c, p);
        p.Runs.push_back(TRun{TRunKind::FieldEnd, {}, {}, nullptr});
      } else if (n == "w:hyperlink" || n == "w:smartTag" || n == "w:ins" || n == "w:customXml") {
        ParaChildren(c, p);
      } else if (n == "w:sdt") {
        if (XmlNode content = c.FindChild("w:sdtContent")) ParaChildren(content, p);
      } else if (n == "w:proofErr" || n == "w:del") {
        // spelling marks carry nothing; tracked deletions are accepted
      } else {
        p.Runs.push_back(TRun{TRunKind::Raw, {}, c.Xml(), nullptr});
      }
    }
  }

  void Body(XmlNode node, TBody& body, std::shared_ptr<XmlDocument>* finalSect) {
    for (XmlNode c = node.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      std::string_view n = c.Name();
      TBlock b;
      if (n == "w:p") {
        if (XmlNode pr = c.FindChild("w:pPr")) Props(pr, b.Para.Props, true, &b.Para.Sect);
        ParaChildren(c, b.Para);
      } else if (n == "w:tbl" && !body.InCell) {
        b.K = TBlock::Kind::Table;
        b.Table = std::make_unique<TTable>();
        Table(c, *b.Table);
      } else if (n == "w:sectPr" && finalSect) {
        *finalSect = std::make_shared<XmlDocument>();
        (*finalSect)->LoadText(c.Xml());
        continue;
      } else if (n == "w:sdt" && c.FindChild("w:sdtContent")) {
        Body(c.FindChild("w:sdtContent"), body, nullptr);
        continue;
      } else {
        b.K = TBlock::Kind::Raw;
        b.Raw = c.Xml();
      }
      body.Blocks.push_back(std::move(b));
    }
  }

  void Table(XmlNode node, TTable& t) {
    for (XmlNode c = node.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      std::string_view n = c.Name();
      if (n == "w:tblPr") t.PropsXml = c.Xml();
      else if (n == "w:tblGrid") {
        for (XmlNode g = c.FirstChild(); g; g = g.NextSibling())
          if (g.Name() == "w:gridCol") t.Grid.push_back(std::atoi(std::string(g.AttributeValue("w:w")).c_str()));
      } else if (n == "w:tr") {
        TRow row;
        for (XmlNode rc = c.FirstChild(); rc; rc = rc.NextSibling()) {
          if (rc.Name() == "w:trPr") row.PropsXml = rc.Xml();
          else if (rc.Name() == "w:tc") {
            TCell cell;
            cell.Body.InCell = true;
            if (XmlNode pr = rc.FindChild("w:tcPr")) {
              for (XmlNode pc = pr.FirstChild(); pc; pc = pc.NextSibling()) {
                if (!pc.IsElement()) continue;
                if (pc.Name() == "w:gridSpan") cell.Span = std::max(1, std::atoi(std::string(pc.AttributeValue("w:val")).c_str()));
                else if (pc.Name() == "w:vMerge") cell.VMerge = pc.AttributeValue("w:val") == "restart" ? 1 : 2;
                else cell.PropsXml += pc.Xml();
              }
            }
            Body(rc, cell.Body, nullptr);
            if (cell.Body.Blocks.empty() || cell.Body.Blocks.back().K != TBlock::Kind::Para)
              cell.Body.Blocks.emplace_back();
            row.Cells.push_back(std::move(cell));
          }
        }
        t.Rows.push_back(std::move(row));
      }
    }
  }
};

// -- Writing the body ---------------------------------------------------------------------------

struct TWriter {
  explicit TWriter(std::string& out) : Out(out) {}
  std::string& Out;
  std::map<std::string, int> BookmarkIds;
  int NextBookmark = 0;

  void Text(std::u16string_view text, std::string_view tag) {
    size_t start = 0;
    auto flush = [&](size_t end) {
      if (end <= start) return;
      Out += "<";
      Out += tag;
      Out += " xml:space=\"preserve\">";
      AppendEscaped(Utf16ToUtf8(text.substr(start, end - start)), Out);
      Out += "</";
      Out += tag;
      Out += ">";
    };
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (c == u'\t' || c == u'\v' || c == u'\f') {
        flush(i);
        Out += c == u'\t' ? "<w:tab/>" : c == u'\v' ? "<w:br/>" : "<w:br w:type=\"page\"/>";
        start = i + 1;
      }
    }
    flush(text.size());
  }

  void Run(const TRun& r) {
    switch (r.Kind) {
      case TRunKind::Raw: Out += r.Xml; return;
      case TRunKind::BookmarkStart: {
        int id = NextBookmark++;
        BookmarkIds[r.Xml] = id;
        Out += "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + EscapedAttr(r.Xml) + "\"/>";
        return;
      }
      case TRunKind::BookmarkEnd: {
        auto it = BookmarkIds.find(r.Xml);
        if (it != BookmarkIds.end()) {
          Out += "<w:bookmarkEnd w:id=\"" + std::to_string(it->second) + "\"/>";
          BookmarkIds.erase(it);
        }
        return;
      }
      default: break;
    }
    Out += "<w:r>";
    if (r.Props) Out += r.Props->Xml("w:rPr");
    switch (r.Kind) {
      case TRunKind::Text: Text(r.Text, "w:t"); break;
      case TRunKind::Instr: Text(r.Text, "w:instrText"); break;
      case TRunKind::FieldBegin: Out += "<w:fldChar w:fldCharType=\"begin\"/>"; break;
      case TRunKind::FieldSep: Out += "<w:fldChar w:fldCharType=\"separate\"/>"; break;
      case TRunKind::FieldEnd: Out += "<w:fldChar w:fldCharType=\"end\"/>"; break;
      default: Out += r.Xml; break;
    }
    Out += "</w:r>";
  }

  void Para(const TPara& p) {
    Out += "<w:p>";
    if (!p.Props.Items.empty() || p.Sect) {
      Out += "<w:pPr>";
      for (const auto& [n, x] : p.Props.Items) Out += x;
      if (p.Sect) Out += p.Sect->Text();
      Out += "</w:pPr>";
    }
    for (const TRun& r : p.Runs) Run(r);
    // A bookmark whose end was cut away ends here.
    Out += "</w:p>";
  }

  void Body(const TBody& body) {
    for (const TBlock& b : body.Blocks) {
      if (b.K == TBlock::Kind::Para) Para(b.Para);
      else if (b.K == TBlock::Kind::Raw) Out += b.Raw;
      else Table(*b.Table);
    }
  }

  void Table(const TTable& t) {
    Out += "<w:tbl>";
    Out += t.PropsXml.empty() ? "<w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>" : t.PropsXml;
    Out += "<w:tblGrid>";
    for (int32_t w : t.Grid) Out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    Out += "</w:tblGrid>";
    for (const TRow& row : t.Rows) {
      Out += "<w:tr>" + row.PropsXml;
      for (const TCell& cell : row.Cells) {
        Out += "<w:tc>";
        if (!cell.PropsXml.empty() || cell.Span > 1 || cell.VMerge) {
          // w:tcW comes first, then w:gridSpan and w:vMerge, then the rest
          std::string pre, post = cell.PropsXml;
          if (post.rfind("<w:tcW", 0) == 0) {
            size_t end = post.find("/>") + 2;
            pre = post.substr(0, end);
            post.erase(0, end);
          }
          Out += "<w:tcPr>" + pre;
          if (cell.Span > 1) Out += "<w:gridSpan w:val=\"" + std::to_string(cell.Span) + "\"/>";
          if (cell.VMerge == 1) Out += "<w:vMerge w:val=\"restart\"/>";
          else if (cell.VMerge == 2) Out += "<w:vMerge/>";
          Out += post + "</w:tcPr>";
        }
        Body(cell.Body);
        Out += "</w:tc>";
      }
      Out += "</w:tr>";
    }
    Out += "</w:tbl>";
  }
};

std::string DirOf(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "word/" + "media/a.png", with ".." and a leading "/" resolved.
std::string ResolvePart(const std::string& base, const std::string& target) {
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : base + target;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string piece = path.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string RelsPathOf(const std::string& part) {
  return DirOf(part) + "_rels/" + part.substr(DirOf(part).size()) + ".rels";
}

}  // namespace

void CheckDocxName(const std::string& path) {
  std::string ext = platform::LowerCaseAscii(std::filesystem::path(path).extension().string());
  if (ext != ".docx") throw EWordError("不支持的Word文件格式：" + path);
}

TDocxFile::TDocxFile() {
  auto put = [&](const std::string& name, std::string bytes) {
    FOrder.push_back(name);
    FParts[name] = std::move(bytes);
  };
  put("[Content_Types].xml", "");
  put("_rels/.rels",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>");
  put(FDocPath, "");
  put(FRelsPath, "");
  put("word/styles.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles " + std::string(kMainNs) +
          "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
          "</w:style><w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name "
          "w:val=\"Normal Table\"/></w:style></w:styles>");
  FTypeDefaults = {{"rels", "application/vnd.openxmlformats-package.relationships+xml"},
                   {"xml", "application/xml"}};
  FTypeOverrides = {{"/word/document.xml", std::string(kDocMainType)},
                    {"/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"}};
  FRels.push_back({"rId1", std::string(kRelType) + "styles", "styles.xml", false});
  FRootOpen = "<w:document " + std::string(kMainNs) + ">";
  FBody.Blocks.emplace_back();
  FFinalSect = std::make_shared<XmlDocument>();
  FFinalSect->LoadText(kDefaultSect);
}

std::unique_ptr<TDocxFile> TDocxFile::Load(const std::string& path) {
  CheckDocxName(path);
  auto file = std::unique_ptr<TDocxFile>(new TDocxFile());
  file->FOrder.clear();
  file->FParts.clear();
  file->FRels.clear();
  file->FTypeDefaults.clear();
  file->FTypeOverrides.clear();
  file->FBody.Blocks.clear();
  ZipArchive zip(path, ZipOpenMode::ReadOnly);
  // A package is read whole: a part that inflates beyond all measure, or parts beyond the
  // total cap, refuse the file instead of filling the memory.
  zip.SetRatioLimit(kMaxPartRatio);
  uint64_t total = 0;
  for (size_t i = 0; i < zip.Count(); ++i) {
    if (zip.Info(i).IsDirectory) continue;
    const std::string& name = zip.Name(i);
    if (file->FParts.count(name)) continue;
    file->FOrder.push_back(name);
    std::string& bytes = file->FParts[name] = zip.Read(i, kMaxPartBytes);
    total += bytes.size();
    if (total > kMaxPackageBytes) throw EWordError("Word文档解压后过大：" + path);
  }
  // The main part named by the package relationships.
  if (auto it = file->FParts.find("_rels/.rels"); it != file->FParts.end()) {
    XmlDocument rels;
    rels.LoadBytes(it->second);
    for (XmlNode r = rels.DocumentElement().FirstChild(); r; r = r.NextSibling())
      if (r.IsElement() && r.AttributeValue("Type").ends_with("/officeDocument"))
        file->FDocPath = ResolvePart("", std::string(r.AttributeValue("Target")));
  }
  auto doc = file->FParts.find(file->FDocPath);
  if (doc == file->FParts.end()) throw EWordError("不是Word文档：" + path);
  file->FRelsPath = RelsPathOf(file->FDocPath);
  if (auto it = file->FParts.find("[Content_Types].xml"); it != file->FParts.end()) {
    XmlDocument types;
    types.LoadBytes(it->second);
    for (XmlNode t = types.DocumentElement().FirstChild(); t; t = t.NextSibling()) {
      if (t.Name() == "Default")
        file->FTypeDefaults.emplace_back(std::string(t.AttributeValue("Extension")), std::string(t.AttributeValue("ContentType")));
      else if (t.Name() == "Override")
        file->FTypeOverrides.emplace_back(std::string(t.AttributeValue("PartName")), std::string(t.AttributeValue("ContentType")));
    }
  }
  file->LoadRels();
  file->ParseDocument(doc->second);
  return file;
}

void TDocxFile::LoadRels() {
  auto it = FParts.find(FRelsPath);
  if (it == FParts.end()) {
    FOrder.push_back(FRelsPath);
    FParts[FRelsPath] = "";
    return;
  }
  XmlDocument rels;
  rels.LoadBytes(it->second);
  for (XmlNode r = rels.DocumentElement().FirstChild(); r; r = r.NextSibling())
    if (r.IsElement())
      FRels.push_back({std::string(r.AttributeValue("Id")), std::string(r.AttributeValue("Type")),
                       std::string(r.AttributeValue("Target")), r.AttributeValue("TargetMode") == "External"});
}

void TDocxFile::ParseDocument(std::string_view bytes) {
  XmlDocument doc;
  doc.LoadBytes(bytes);
  XmlNode root = doc.DocumentElement();
  FRootOpen = StartTag(root);
  FBeforeBody.clear();
  XmlNode body;
  for (XmlNode c = root.FirstChild(); c; c = c.NextSibling()) {
    if (c.Name() == "w:body") body = c;
    else if (c.IsElement() && !body) FBeforeBody += c.Xml();
  }
  TReader reader;
  reader.Body(body, FBody, &FFinalSect);
  if (FBody.Blocks.empty() || FBody.Blocks.back().K != TBlock::Kind::Para) FBody.Blocks.emplace_back();
  if (!FFinalSect) {
    FFinalSect = std::make_shared<XmlDocument>();
    FFinalSect->LoadText(kDefaultSect);
  }
}

std::string TDocxFile::DocumentXml() const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out.reserve(64 * 1024);
  out += FRootOpen;
  out += FBeforeBody;
  out += "<w:body>";
  TWriter writer(out);
  writer.Body(FBody);
  if (FFinalSect) out += FFinalSect->Text();
  out += "</w:body></w:document>";
  return out;
}

std::string TDocxFile::RelsXml() const {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const TRel& r : FRels) {
    out += "<Relationship Id=\"" + EscapedAttr(r.Id) + "\" Type=\"" + EscapedAttr(r.Type) + "\" Target=\"" +
           EscapedAttr(r.Target) + "\"";
    if (r.External) out += " TargetMode=\"External\"";
    out += "/>";
  }
  return out + "</Relationships>";
}

std::string TDocxFile::ContentTypesXml() const {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
  for (const auto& [ext, type] : FTypeDefaults)
    out += "<Default Extension=\"" + EscapedAttr(ext) + "\" ContentType=\"" + EscapedAttr(type) + "\"/>";
  for (const auto& [part, type] : FTypeOverrides)
    out += "<Override PartName=\"" + EscapedAttr(part) + "\" ContentType=\"" + EscapedAttr(type) + "\"/>";
  return out + "</Types>";
}

void TDocxFile::Save(const std::string& path) {
  CheckDocxName(path);
  FParts[FDocPath] = DocumentXml();
  FParts[FRelsPath] = RelsXml();
  FParts["[Content_Types].xml"] = ContentTypesXml();
  if (FNumbering && FNumberingChanged) {
    std::string text = FNumbering->Text();
    if (!text.starts_with("<?xml")) text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + text;
    FParts[FNumberingPath] = std::move(text);
  }
  for (auto& [id, part] : FHeaders) {
    if (!part.Changed) continue;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + part.RootOpen;
    TWriter writer(out);
    writer.Body(part.Body);
    out += "</" + part.RootName + ">";
    FParts[part.Path] = std::move(out);
  }
  {
    ZipArchive zip(path, ZipOpenMode::Create);
    for (const std::string& name : FOrder) zip.Add(name, FParts[name], false);
    zip.Commit();
  }
  FModified = false;
}

std::string TDocxFile::NewRelId() {
  for (size_t n = FRels.size() + 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    if (std::none_of(FRels.begin(), FRels.end(), [&](const TRel& r) { return r.Id == id; })) return id;
  }
}

std::string TDocxFile::PartOfTarget(const std::string& target) const { return ResolvePart(DirOf(FDocPath), target); }

void TDocxFile::AddContentType(const std::string& partName, const std::string& type, bool isDefault) {
  auto& list = isDefault ? FTypeDefaults : FTypeOverrides;
  for (const auto& [key, t] : list)
    if (platform::SameTextAscii(key, partName)) return;
  list.emplace_back(partName, type);
}

THeaderPart& TDocxFile::HeaderPart(const std::string& relId) {
  auto found = FHeaders.find(relId);
  if (found != FHeaders.end()) return found->second;
  auto rel = std::find_if(FRels.begin(), FRels.end(), [&](const TRel& r) { return r.Id == relId; });
  if (rel == FRels.end()) throw EWordError("页眉页脚不存在：" + relId);
  THeaderPart part;
  part.Path = PartOfTarget(rel->Target);
  auto bytes = FParts.find(part.Path);
  if (bytes == FParts.end()) throw EWordError("页眉页脚不存在：" + part.Path);
  XmlDocument doc;
  doc.LoadBytes(bytes->second);
  XmlNode root = doc.DocumentElement();
  part.RootOpen = StartTag(root);
  part.RootName = std::string(root.Name());
  TReader reader;
  reader.Body(root, part.Body, nullptr);
  if (part.Body.Blocks.empty() || part.Body.Blocks.back().K != TBlock::Kind::Para) part.Body.Blocks.emplace_back();
  return FHeaders.emplace(relId, std::move(part)).first->second;
}

std::string TDocxFile::AddHeaderPart(bool footer) {
  std::string kind = footer ? "footer" : "header";
  std::string name;
  for (int n = 1;; ++n) {
    name = kind + std::to_string(n) + ".xml";
    if (!FParts.count(ResolvePart(DirOf(FDocPath), name))) break;
  }
  std::string id = NewRelId();
  FRels.push_back({id, std::string(kRelType) + kind, name, false});
  THeaderPart part;
  part.Path = ResolvePart(DirOf(FDocPath), name);
  part.RootName = footer ? "w:ftr" : "w:hdr";
  part.RootOpen = "<" + part.RootName + " " + std::string(kMainNs) + ">";
  part.Body.Blocks.emplace_back();
  part.Changed = true;
  FOrder.push_back(part.Path);
  FParts[part.Path] = "";
  AddContentType("/" + part.Path, "application/vnd.openxmlformats-officedocument.wordprocessingml." + kind + "+xml", false);
  FHeaders.emplace(id, std::move(part));
  return id;
}

const std::string* TDocxFile::RelatedPart(std::string_view suffix) const {
  for (const TRel& r : FRels)
    if (!r.External && r.Type.ends_with(suffix)) {
      auto bytes = FParts.find(PartOfTarget(r.Target));
      return bytes == FParts.end() ? nullptr : &bytes->second;
    }
  return nullptr;
}

XmlNode TDocxFile::Numbering() {
  if (FNumbering) return FNumbering->DocumentElement();
  FNumbering = std::make_unique<XmlDocument>();
  auto rel = std::find_if(FRels.begin(), FRels.end(), [](const TRel& r) { return r.Type.ends_with("/numbering"); });
  if (rel != FRels.end()) {
    FNumberingPath = PartOfTarget(rel->Target);
    auto bytes = FParts.find(FNumberingPath);
    if (bytes != FParts.end()) {
      FNumbering->LoadBytes(bytes->second);
      if (FNumbering->DocumentElement().Name() != "w:numbering") throw EWordError("编号定义错误：" + FNumberingPath);
      return FNumbering->DocumentElement();
    }
  }
  // No numbering part yet: an empty one, related to the document.
  if (rel == FRels.end()) {
    FNumberingPath = ResolvePart(DirOf(FDocPath), "numbering.xml");
    FRels.push_back({NewRelId(), std::string(kRelType) + "numbering", "numbering.xml", false});
  }
  if (std::find(FOrder.begin(), FOrder.end(), FNumberingPath) == FOrder.end()) FOrder.push_back(FNumberingPath);
  AddContentType("/" + FNumberingPath, "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml",
                 false);
  FNumbering->LoadText("<w:numbering " + std::string(kMainNs) + "/>");
  FNumberingChanged = true;
  return FNumbering->DocumentElement();
}

std::string TDocxFile::AddImagePart(const std::string& bytes, const std::string& ext) {
  std::string name;
  for (int n = 1;; ++n) {
    name = "media/image" + std::to_string(n) + "." + ext;
    if (!FParts.count(ResolvePart(DirOf(FDocPath), name))) break;
  }
  std::string part = ResolvePart(DirOf(FDocPath), name);
  FOrder.push_back(part);
  FParts[part] = bytes;
  AddContentType(ext, ext == "png" ? "image/png" : "image/jpeg", true);
  std::string id = NewRelId();
  FRels.push_back({id, std::string(kRelType) + "image", name, false});
  return id;
}

void TDocxFile::ImportRelations(const TDocxFile& from, std::string& xml) {
  for (std::string_view attr : {"r:embed=\"", "r:id=\"", "r:link=\""}) {
    size_t at = 0;
    while ((at = xml.find(attr, at)) != std::string::npos) {
      size_t start = at + attr.size();
      size_t end = xml.find('"', start);
      std::string oldId = xml.substr(start, end - start);
      auto rel = std::find_if(from.FRels.begin(), from.FRels.end(), [&](const TRel& r) { return r.Id == oldId; });
      std::string newId;
      if (rel != from.FRels.end() && !rel->External && rel->Type.ends_with("/image")) {
        std::string src = from.PartOfTarget(rel->Target);
        auto bytes = from.FParts.find(src);
        std::string ext = platform::LowerCaseAscii(std::filesystem::path(src).extension().string());
        if (!ext.empty()) ext.erase(0, 1);
        if (bytes != from.FParts.end()) {
          std::string type = "image/" + (ext == "jpg" ? std::string("jpeg") : ext);
          for (const auto& [e, t] : from.FTypeDefaults)
            if (platform::SameTextAscii(e, ext)) type = t;
          newId = AddImagePart(bytes->second, ext.empty() ? "png" : ext);
          AddContentType(ext, type, true);
        }
      } else if (rel != from.FRels.end() && rel->External) {
        newId = NewRelId();
        FRels.push_back({newId, rel->Type, rel->Target, true});
      }
      if (newId.empty()) newId = oldId;  // a reference we cannot carry over stays as it was
      xml.replace(start, end - start, newId);
      at = start + newId.size();
    }
  }
}

const std::vector<TParaRef>& TDocxFile::Paragraphs() {
  if (!FIndexValid) {
    FIndex.clear();
    CollectParagraphs(FBody, 0, FIndex);
    FPendDelta = 0;
    FIndexValid = true;
  }
  if (FPendDelta != 0) {
    for (size_t i = FPendFrom + 1; i < FIndex.size(); ++i) FIndex[i].Start += FPendDelta;
    FPendDelta = 0;
  }
  return FIndex;
}

size_t TDocxFile::ParagraphCount() {
  if (!FIndexValid) Paragraphs();
  return FIndex.size();
}

TParaRef TDocxFile::ParagraphAt(size_t index) {
  if (!FIndexValid) Paragraphs();
  TParaRef ref = FIndex.at(index);
  if (index > FPendFrom) ref.Start += FPendDelta;
  return ref;
}

void TDocxFile::TextChanged(size_t index, int delta) noexcept {
  FModified = true;
  if (!FIndexValid || index >= FIndex.size()) {
    FIndexValid = false;
    return;
  }
  // The pending shift moves to this entry: the entries between take it now.
  if (FPendDelta == 0) {
    FPendFrom = index;
  } else if (index >= FPendFrom) {
    for (size_t i = FPendFrom + 1; i <= index; ++i) FIndex[i].Start += FPendDelta;
    FPendFrom = index;
  } else {
    for (size_t i = index + 1; i <= FPendFrom; ++i) FIndex[i].Start += delta;
  }
  FPendDelta += delta;
}

std::vector<std::shared_ptr<XmlDocument>> SectionsOf(TDocxFile& file, std::vector<int>* ends) {
  std::vector<std::shared_ptr<XmlDocument>> out;
  int pos = 0;
  for (TBlock& b : file.Body().Blocks) {
    pos += b.K == TBlock::Kind::Para ? b.Para.TextLength() + 1
           : b.K == TBlock::Kind::Table ? TableLength(*b.Table) : 0;
    if (b.K == TBlock::Kind::Para && b.Para.Sect) {
      out.push_back(b.Para.Sect);
      if (ends) ends->push_back(pos);
    }
  }
  out.push_back(file.FinalSect());
  if (ends) ends->push_back(pos);
  return out;
}

}  // namespace platform::docx
