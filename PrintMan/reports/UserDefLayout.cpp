// The layout steps of user-defined report templates that prepare the page model.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PrintMan/reports/CellFormat.h"
#include "PrintMan/reports/LazyDataList.h"
#include "PrintMan/reports/PageExpress.h"
#include "PrintMan/reports/UserDefReport.h"
#include "base/core/text/TextHelpers.h"
#include "platform/Exception.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"
#include "print/tables/PrnTable.h"

namespace printman {
namespace {

struct TotalColDef {
  int32_t Col = 0;
  int32_t Dec = 0;
  THorzAlign Align = halLeft;
};

const char* AlignLetter(THorzAlign a) {
  switch (a) {
    case halCenter: return "M";
    case halRight: return "R";
    default: return "L";
  }
}

}  // namespace

void TUserDefReportBase::InitialLevel() {
  int32_t level = 0;
  for (int32_t r = 1; r <= GetRowCount(); ++r) {
    TCellRowRpt* row = RowRpt(r);
    if (!row) continue;
    if (!row->DataSource.empty()) level = row->Level;
    else row->Level = level;
    row->DefNode = ResolveDefNode(r);
    if (!row->DefNode)
      throw Exception(std::string(kDataSourceDefError) + std::to_string(r) + " : " + row->DataSource);
  }
}

void TUserDefReportBase::AnsysTotal(TPrnTable& pages) {
  std::vector<TotalColDef> totals;
  std::string totalText, subTotalText;
  bool haveSubTotal = false;
  // The text of a total row: "@" for covered cells and merge origins, the value, then "|".
  auto rowText = [this](int32_t r, auto&& valueOf) {
    std::string text;
    for (int32_t c = 1; c <= GetRow(r)->ColCount(); ++c) {
      const TCell* cell = GetCell(c, r);
      if (cell->InMerge()) text += "@";
      else text += (cell->IsExtCell() ? "@" : "") + valueOf(c);
      text += "|";
    }
    return text;
  };
  for (int32_t r = 1; r <= GetRowCount(); ++r) {
    if (RowRpt(r)->PageType != tptTotal) continue;
    totals.clear();
    totalText = rowText(r, [&](int32_t c) {
      std::string v = GetCellValue(c, r);
      if (!v.empty() && v.front() == '[') {
        const std::string inner = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string();
        totals.push_back({c, platform::TryStrToInt(inner).value_or(0), GetCell(c, r)->AlignH()});
        v.clear();
      }
      return v;
    });
  }
  for (int32_t r = 1; r <= GetRowCount(); ++r) {
    if (RowRpt(r)->PageType != tptSubTotal) continue;
    haveSubTotal = true;
    subTotalText = rowText(r, [&](int32_t c) {
      for (const TotalColDef& t : totals)
        if (t.Col == c) return std::string();
      return GetCellValue(c, r);
    });
  }
  pages.Total.Clear();
  if (totals.empty()) return;
  size_t textCol = totals.size();
  for (size_t i = 1; i <= totals.size(); ++i)
    if (static_cast<int32_t>(i) < totals[i - 1].Col) {
      textCol = i;
      break;
    }
  for (const TotalColDef& t : totals) {
    pages.SetFieldAlign(t.Col - 1, AlignLetter(t.Align));
    pages.Total.AddTotal(t.Col - 1, t.Dec);
  }
  pages.Total.AddTotalText(static_cast<int32_t>(textCol) - 1, totalText, subTotalText, totalText);
  pages.Total.HaveSubTotal = haveSubTotal;
  pages.Total.HaveSubTotal2 = IsTotal2();
  pages.Options = UseTotalFmtDef() ? (pages.Options | kUseTotalFmtDef) : (pages.Options & ~kUseTotalFmtDef);
}

}  // namespace printman

// -- The layout ------------------------------------------------------------------------------------

namespace printman {
namespace {

// The flags a printed cell takes from its template cell.
constexpr int32_t kCopiedFlags = (1 << cfProtected) | (1 << cfDataBind) | (1 << cfCheckBox) | (1 << cfDateTime) |
                                 (1 << cfPickList) | (1 << cfRadio) | (1 << cfDialog) | (1 << cfWrap) |
                                 (1 << cfChart) | (1 << cfGraph) | (1 << cfLabel);

struct TMergerCellItem {
  TCell* Def;
  ::TCell* Prn;
  int32_t DefRow;
};

struct TCellValue {
  std::string Value, Express, DataSource;
};

bool IsNumberText(std::string_view v) {
  for (char c : v)
    if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The binding definition of a printed cell as read once per layout: whether a user attribute
// value starts with "[" (to be evaluated for every cell), the definition and its attribute lines.
struct TBindAttribs {
  bool Evaluated = false;
  TDataBindDef Def;
  std::vector<std::string> Lines;
};

// What a printed cell takes from its template cell the same way for every data node, read once
// per layout. Valid while the template cell's value is still `Text`.
struct TCellPlan {
  std::string Text;
  const TExprTokens* Tokens = nullptr;  // the expression of Text; none for a plain text
  // The data field the expression is and nothing else ("[名称]"): read from the node stack
  // without the expression engine. None for any other text.
  const TNodeStack::TFieldName* Field = nullptr;
  // Text is "[name]": the field of its path (a search of the node stack by this name).
  const TNodeStack::TFieldName* PathField = nullptr;
  // Shared by every printed cell of the template cell.
  TSharedText DataSource;
  // The binding definition of DataSource as read for the layout; none until a cell needs it.
  mutable TBindAttribs* Bind = nullptr;
  TInternedText FontName;
  int32_t FontSize = 0;
  const TParsedFormat* Format = nullptr;  // none for no or the general format
};

class TLayoutRun {
public:
  TLayoutRun(TUserDefReportBase& t, platform::XmlNode root, TPrnTable& pages, bool autoSplit)
      : T(t), Root(root), Pages(pages), AutoSplit(autoSplit), Express(Stack) {
    RowRanges.resize(static_cast<size_t>(std::max(T.GetRowCount(), 0)) + 1, nullptr);
    for (int32_t r = 1; r <= T.GetRowCount(); ++r) RowRanges[static_cast<size_t>(r)] = T.FindRangeRow(r);
    // Sized once: the walk holds on to an entry while it walks the rows below.
    ListRows.resize(RowRanges.size());
  }

  // `xpath` is the node's path, shared by the printed cells bound to the node.
  void WalkNode(platform::XmlNode node, TNodeValueItem* def, int32_t row, TSharedText xpath, int32_t level) {
    const std::string& nodePath = xpath.str();
    Stack.Push({node, def, xpath});
    const int32_t rows = T.GetRowCount();
    // The definition of the last child list this call walked; none before the first.
    TNodeValueItem* lastChildDef = nullptr;
    while (row <= rows) {
      TCellRowRpt* r = T.RowRpt(row);
      if (r->PageType == tptTotal || r->PageType == tptSubTotal) {
        bool& printed = r->PageType == tptTotal ? TotalPrinted : SubTotalPrinted;
        if (printed) ++row;
        else {
          printed = true;
          EmitRangeOrRow(row, *r);
        }
        continue;
      }
      if (r->Level < level || (r->Level == level && r->DefNode != def)) break;
      int32_t n = 1;
      if (r->Level == level) {
        n = EmitRangeOrRow(row, *r);
      } else if (r->Level == level + 1) {
        const TListRow& list = ListRowOf(row, *r);
        platform::XmlNode parent = list.Parent ? list.Parent->SelectFirst(node).Node : platform::XmlNode();
        if (parent) {
          lastChildDef = r->DefNode;
          int32_t count = 0;
          // The items of a lazy list are made as the walk reaches them and go once walked.
          const bool lazy = Lazy && parent == Lazy->List();
          for (auto child = lazy ? Lazy->First() : parent.FirstChild(); child;) {
            ++count;
            if (child.IsElement()) {
              // The child's path: the node's, the list's, then the child's place among all children.
              char digits[16];
              const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
              std::string path;
              path.reserve(nodePath.size() + list.Step.size() + static_cast<size_t>(end - digits) + 2);
              path.append(nodePath).append(list.Step).append(digits, end).append("]/");
              WalkNode(child, lastChildDef, row, std::move(path), level + 1);
            }
            if (!lazy) {
              child = child.NextSibling();
              continue;
            }
            const platform::XmlNode next = Lazy->Next(child);
            Lazy->Release(child);
            child = next;
          }
        }
        ++row;
        while (row <= rows) {
          TCellRowRpt* s = T.RowRpt(row);
          // A total row takes the level of the list above it, but prints once whatever that list
          // holds: the walk stops at it, so that an empty list does not skip it.
          const bool total = s->PageType == tptTotal || s->PageType == tptSubTotal;
          if (total || s->Level <= level || (s->Level == level + 1 && s->DefNode != lastChildDef)) {
            --row;
            break;
          }
          ++row;
        }
      }
      row += n;
    }
    Stack.Pop();
  }

  // What a template row bound to a child list needs for every node it is printed under: the
  // compiled path of the list's parent and the path step of its children up to their place.
  struct TListRow {
    bool Ready = false;
    const platform::XmlXPath* Parent = nullptr;  // none: the list has no parent path
    std::string Step;                            // "Subs/Sub["
  };

  // Whether the walk from the root reaches `list` (a child of the root) once, as the child list
  // of one template row, and nothing else of it reads the list: no column ranges, every data
  // source and field a plain dotted name below its node, no field of the root's inside the list.
  bool ReachesListOnce(platform::XmlNode list) {
    const std::string_view name = list.Name();
    for (TCellRangeRpt* range : RowRanges)
      if (range) return false;
    if (!PlainFields(T.DataSource(), name)) return false;
    const int32_t rows = T.GetRowCount();
    for (int32_t row = 1; row <= rows; ++row)
      if (const TCellRowRpt* r = T.RowRpt(row); r && !r->DataSource.empty() && !IsPlainPath(r->DataSource))
        return false;
    // The rows of the root as WalkNode takes them.
    int32_t walks = 0;
    for (int32_t row = 1; row <= rows;) {
      TCellRowRpt* r = T.RowRpt(row);
      const auto total = [](const TCellRowRpt* s) { return s->PageType == tptTotal || s->PageType == tptSubTotal; };
      if (total(r)) {
        ++row;
        continue;
      }
      if (r->Level < 0 || (r->Level == 0 && r->DefNode != &T.DataSource())) break;
      if (r->Level != 1) {
        ++row;
        continue;
      }
      const std::string_view source = r->DataSource;
      const std::string_view parentPath = source.substr(0, std::min(source.rfind('.'), source.size()));
      if (parentPath.substr(0, parentPath.find('.')) == name) {
        if (parentPath != name) return false;
        const TListRow& l = ListRowOf(row, *r);
        if (!l.Parent || l.Parent->SelectFirst(Root).Node != list) return false;
        ++walks;
      }
      TNodeValueItem* childDef = r->DefNode;
      ++row;
      while (row <= rows) {
        const TCellRowRpt* s = T.RowRpt(row);
        if (total(s) || s->Level <= 0 || (s->Level == 1 && s->DefNode != childDef)) break;
        ++row;
      }
    }
    return walks == 1;
  }

  // A name of dotted parts, each of letters, digits, "_" and "-" (the last may start with
  // "@"): it selects below its node only, no item by position.
  static bool IsPlainPath(std::string_view path) {
    size_t start = 0;
    for (;;) {
      const size_t dot = std::min(path.find('.', start), path.size());
      std::string_view part = path.substr(start, dot - start);
      if (dot == path.size() && !part.empty() && part.front() == '@') part.remove_prefix(1);
      if (part.empty()) return false;
      for (const char c : part) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u >= 0x80 || std::isalnum(u) || c == '_' || c == '-')) return false;
      }
      if (dot == path.size()) return true;
      start = dot + 1;
    }
  }

  // Every field of the definition and of its lists a plain name; none of the root's (`list`
  // named) inside the list.
  static bool PlainFields(const TNodeValueItem& def, std::string_view list) {
    for (int32_t i = 0; i < def.ChildAttribs.Count(); ++i) {
      const std::string_view field = def.ChildAttribs.Node(i)->Name;
      if (!IsPlainPath(field)) return false;
      if (!list.empty() && platform::SameTextAscii(field.substr(0, field.find('.')), list)) return false;
    }
    for (int32_t i = 0; i < def.ChildListAttribs.Count(); ++i)
      if (!PlainFields(*def.ChildListAttribs.Node(i), {})) return false;
    return true;
  }

  const TListRow& ListRowOf(int32_t row, const TCellRowRpt& r) {
    TListRow& list = ListRows[static_cast<size_t>(row)];
    if (!list.Ready) {
      const std::string_view source = r.DataSource;
      const size_t dot = source.rfind('.');
      list.Parent = dot == std::string_view::npos ? nullptr : Stack.Queries().Query(source.substr(0, dot));
      list.Step = DottedToXPath(source) + "[";
      list.Ready = true;
    }
    return list;
  }

  platform::XmlNode SelectListParent(platform::XmlNode node, std::string_view dataSource) {
    const size_t dot = dataSource.rfind('.');
    if (dot == std::string_view::npos) return {};
    return Stack.Queries().SelectFirst(node, dataSource.substr(0, dot)).Node;
  }

  int32_t EmitRangeOrRow(int32_t row, TCellRowRpt& r) {
    TCellRangeRpt* range = RowRanges[static_cast<size_t>(row)];
    if (!range) {
      EmitRowWithMerges(row, r);
      return 1;
    }
    const auto items = CollectRangeItems(*range);
    std::vector<int32_t> cols;
    for (int32_t c = range->Left; c <= range->Right; ++c)
      if (const TCell* cell = T.GetCell(c, row); cell && !cell->InMerge()) cols.push_back(c);
    if (cols.empty())
      throw Exception("列区域没有可用的列: 第" + std::to_string(row) + "行");
    const size_t k = cols.size();
    const size_t bands = items.empty() ? 1 : (items.size() + k - 1) / k;
    for (size_t b = 0; b < bands; ++b)
      for (int32_t t = range->Top; t <= range->Bottom; ++t) {
        TCellRowRpt* source = T.RowRpt(t);
        if (!source) continue;
        TCellRowRpt clone;
        clone.AssignFrom(source);
        const TCell* pattern = T.GetCell(range->Left, t);
        for (size_t i = 0; i < k; ++i) {
          TCell* cell = clone.GetCell(cols[i]);
          if (!cell) continue;
          if (pattern) cell->SetCellType(pattern->CellType());
          const size_t u = b * k + i;
          if (u < items.size() && static_cast<size_t>(t - range->Top) < items[u].size()) {
            const TCellValue& v = items[u][static_cast<size_t>(t - range->Top)];
            cell->BindExpress = v.Express;
            cell->SetDataSource(v.DataSource);
            cell->SetValue(v.Value);
          } else {
            cell->SetFlag(cfDataBind, false);
            cell->BindExpress.clear();
            cell->SetValue(std::string());  // not data-bound now: this empties the entry too
          }
        }
        EmitRowWithMerges(t, clone);
      }
    return range->Bottom - range->Top + 1;
  }

  std::vector<std::vector<TCellValue>> CollectRangeItems(const TCellRangeRpt& range) {
    std::vector<std::vector<TCellValue>> result;
    const int32_t n = range.Bottom - range.Top + 1;
    std::vector<std::string> patterns;
    for (int32_t p = 0; p < n; ++p) patterns.push_back(T.GetCellValue(range.Left, range.Top + p));
    const size_t dot = range.DataSource.find('.');
    const std::string path = dot == std::string::npos ? std::string() : range.DataSource.substr(dot + 1);
    platform::XmlNode parent = SelectListParent(Root, path);
    if (!parent) return result;
    TNodeValueItem* def = T.DataSource().GetNode(range.DataSource);
    const std::string step = DottedToXPath(path) + "[";
    int32_t count = 0;
    for (auto child = parent.FirstChild(); child; child = child.NextSibling()) {
      ++count;
      if (!child.IsElement()) continue;
      Stack.Push({child, def, step + std::to_string(count) + "]/"});
      std::vector<TCellValue> values(static_cast<size_t>(n));
      for (int32_t p = 0; p < n; ++p) {
        values[p].Value = EvalCellText(patterns[p]);
        const TCell* cell = T.GetCell(range.Left, range.Top + p);
        if (cell && cell->IsDataBind() && !cell->InMerge()) {
          values[p].Express = CellVarPath(patterns[p]);
          values[p].DataSource = cell->DataSource();
        }
      }
      result.push_back(std::move(values));
      Stack.Pop();
    }
    return result;
  }

  // Prints a row and keeps the merges of the page model apart: a merge that still grows owns
  // its columns on the new line, so a template merge starting there (a repeated row whose
  // merge keeps growing, or another merge reaching into those columns) is not started: its
  // cells outside the growing merge print as plain cells. Row offsets copied from template
  // cells that no growing merge covers are dropped too. No printed cell thus belongs to two
  // merges.
  void EmitRowWithMerges(int32_t row, TCellRowRpt& r) {
    if (r.PageType < 0) return;
    for (size_t i = Merges.size(); i-- > 0;) {
      const TMergerCellItem& m = Merges[i];
      if (m.DefRow + m.Def->Style().ExtRows < row || (m.Def->Flag(cfDisRowExtend) && m.DefRow == row))
        Merges.erase(Merges.begin() + static_cast<ptrdiff_t>(i));
    }
    const int32_t line = EmitRow(row, r);
    // The printed line and the template's own row, each looked up once.
    const ::TCellRow* printedLine = Block->GetRow(line);
    auto printedCell = [printedLine](int32_t c) { return printedLine ? printedLine->Cell(c) : nullptr; };
    const bool ownRow = &r == T.GetRow(row);
    const int32_t cols = Block->ColCount();
    std::vector<char>& claimed = Claimed;
    claimed.assign(static_cast<size_t>(cols) + 2, 0);
    auto plain = [](::TCell& q) { q.Style.OftTop = q.Style.OftLeft = q.Style.ExtRows = q.Style.ExtCols = 0; };
    for (TMergerCellItem& m : Merges) {
      m.Prn->Style.ExtRows = line - m.Prn->Row;
      for (int32_t k = 0; k <= m.Prn->Style.ExtCols; ++k)
        if (::TCell* q = printedCell(m.Prn->Col + k)) {
          plain(*q);
          q->Style.OftTop = m.Prn->Row - line;
          q->Style.OftLeft = -k;
          claimed[static_cast<size_t>(m.Prn->Col + k)] = 1;
        }
    }
    for (int32_t c = 1; c <= r.ColCount() && c <= cols; ++c) {
      TCell* own = ownRow ? r.GetCell(c) : T.GetCell(c, row);
      if (!own || !own->IsExtCell()) continue;
      const int32_t last = std::min(c + own->Style().ExtCols, cols);
      bool overlaps = false;
      for (int32_t k = c; k <= last; ++k) overlaps = overlaps || claimed[static_cast<size_t>(k)];
      ::TCell* printed = printedCell(c);
      if (overlaps) {
        for (int32_t k = c; k <= last; ++k)
          if (!claimed[static_cast<size_t>(k)])
            if (::TCell* q = printedCell(k)) plain(*q);
        continue;
      }
      for (int32_t k = c; k <= last; ++k) claimed[static_cast<size_t>(k)] = 1;
      if (own->Flag(cfRowExtend) || own->Style().ExtRows > 0) {
        // The printed merge covers the lines it grows over, none before they are printed.
        printed->Style.ExtRows = 0;
        printed->Row = line;
        printed->Col = c;
        Merges.push_back({own, printed, row});
      }
    }
    // Cells covered in the template whose merge is not on this line print as plain cells.
    for (int32_t c = 1; c <= cols; ++c)
      if (::TCell* q = printedCell(c); q && !claimed[static_cast<size_t>(c)] && q->Style.IsCovered()) plain(*q);
    // The line is complete (later lines only lengthen the merges that start on it): its cells
    // are measured while they are at hand.
    Pages.MeasureLines(line);
    // No merge grows on from it: a kept table's long block may end a segment here.
    if (Merges.empty()) Block = Pages.SegmentMayEnd();
  }

  int32_t EmitRow(int32_t row, TCellRowRpt& r) {
    if (r.PageType != PageType) {
      if (!Merges.empty()) throw Exception(std::string(kMergeAcrossTypes));
      Block = Pages.SetCurrentPage(static_cast<TPageRangeType>(r.PageType));
      PageType = r.PageType;
      if (r.PageType == tptFullPage || r.PageType == tptBottom || r.PageType == tptTotal ||
          r.PageType == tptSubTotal) {
        if (FirstBlock[r.PageType] < 0) FirstBlock[r.PageType] = static_cast<ptrdiff_t>(Pages.PageData.size()) - 1;
      }
    }
    const int32_t line = Block->AddNewLine();
    // Column-range rows are copies filled band by band: only the template's own rows are planned.
    const std::vector<TCellPlan>* plans = &r == T.GetRow(row) ? &PlansOf(row, r) : nullptr;
    const ::TCellRow* printedLine = Block->GetRow(line);
    for (int32_t c = 1; c <= r.ColCount(); ++c) {
      TCell* t = r.GetCell(c);
      ::TCell* q = printedLine ? printedLine->Cell(c) : nullptr;
      if (!t || !q) continue;
      const std::string& text = t->Value();
      const TCellPlan* plan = plans ? &(*plans)[static_cast<size_t>(c - 1)] : nullptr;
      if (plan && plan->Text != text) plan = nullptr;
      if (!plan) q->Value = EvalCellText(text);
      else if (!plan->Field || !Stack.GetVarValue(*plan->Field, q->Value)) q->Value = EvalTokens(plan->Tokens, plan->Text);
      if (t->IsDataBind() && !t->InMerge()) {
        if (!t->BindExpress.empty()) q->Express = t->BindExpress;
        else if (!plan) q->Express = CellVarPath(text);
        else if (!plan->PathField || !Stack.GetVarPath(*plan->PathField, q->Express)) q->Express.clear();
        if (plan) q->DataSource = plan->DataSource;
        else q->DataSource = t->DataSource();
      }
      q->Style = t->Style();
      q->CellType = (q->CellType & ~kCopiedFlags) | (t->CellType() & kCopiedFlags);
      if (plan) q->FontName = plan->FontName;
      else q->FontName = t->Font().Name;
      q->FontSize = plan ? plan->FontSize : t->Font().Size();
      q->FontStyle = t->Font().Style;
      if (t->Font().Color != clWindowText) q->FontColor = static_cast<int32_t>(t->Font().Color);
      q->Color = static_cast<int32_t>(t->Color());
      if (!t->Format().empty() && t->Format() != kGeneralFormat && IsNumberText(q->Value))
        q->Value = TransRealFormat(q->Value, plan && plan->Format ? *plan->Format : FormatOf(t->Format()));
      if (!q->GetTypeBit(ctProtected) && q->GetTypeBit(ctDataBind) && !q->GetTypeBit(ctChart)) {
        // The cell holds the plan's definition when it took it above.
        if (plan && t->IsDataBind() && !t->InMerge()) {
          if (!plan->Bind) plan->Bind = &BindOf(q->DataSource);
          EvalBindAttribs(*q, *plan->Bind);
        } else {
          EvalBindAttribs(*q, BindOf(q->DataSource));
        }
      }
    }
    Block->SetLineHeight(line, static_cast<double>(r.Height()) / T.BaseFontSize, T.BaseFontSize);
    if (::TCellRow* printedRow = Block->GetRow(line)) printedRow->SetDataStatus(r.DataStatus());
    if (r.IsAutoSplit() || (AutoSplit && !r.IsNoAutoSplit())) Pages.DoAutoSplitLine(line);
    return line;
  }

  // The plans of the cells of template row `row`, made on its first line.
  const std::vector<TCellPlan>& PlansOf(int32_t row, TCellRowRpt& r) {
    if (Plans.size() <= static_cast<size_t>(row)) Plans.resize(static_cast<size_t>(row) + 1);
    std::vector<TCellPlan>& plans = Plans[static_cast<size_t>(row)];
    if (!plans.empty() || r.ColCount() <= 0) return plans;
    plans.resize(static_cast<size_t>(r.ColCount()));
    for (int32_t c = 1; c <= r.ColCount(); ++c) {
      TCell* t = r.GetCell(c);
      if (!t) continue;
      TCellPlan& plan = plans[static_cast<size_t>(c - 1)];
      plan.Text = t->Value();
      plan.Tokens = TokensOf(plan.Text);
      if (const std::string* single = plan.Tokens ? plan.Tokens->SingleVariable() : nullptr)
        plan.Field = &Stack.FieldName(*single);
      if (plan.Text.size() >= 2 && plan.Text.front() == '[') {
        const std::string name = plan.Text.substr(1, plan.Text.size() - 2);
        // Aliases are found ignoring ASCII case: the value's search answers the path too.
        plan.PathField = plan.Field && platform::SameTextAscii(name, plan.Field->Text) ? plan.Field : &Stack.FieldName(name);
      }
      plan.DataSource = t->DataSource();
      plan.FontName = t->Font().Name;
      plan.FontSize = t->Font().Size();
      if (!t->Format().empty() && t->Format() != kGeneralFormat) plan.Format = &FormatOf(t->Format());
    }
    return plans;
  }

  // Every number format is read into its parts once per layout.
  const TParsedFormat& FormatOf(const std::string& code) {
    auto it = Formats.find(std::string_view(code));
    if (it == Formats.end()) it = Formats.emplace(code, ParseFormat(code)).first;
    return it->second;
  }

  // Every expression text is read into tokens once per layout; the rows of all data nodes
  // evaluate the same tokens.
  std::string EvalCellText(const std::string& text) { return EvalTokens(TokensOf(text), text); }

  // The value of `tokens` read from `text`; the text itself when it is no expression.
  std::string EvalTokens(const TExprTokens* tokens, const std::string& text) {
    if (!tokens) return text;
    Variant v;
    if (!Express.Cal(*tokens, v)) return {};
    return v.AsString();
  }

  // The tokens of an expression text (one starting with "["); none for any other text.
  const TExprTokens* TokensOf(const std::string& text) {
    if (text.empty() || text.front() != '[') return nullptr;
    auto it = Tokens.find(std::string_view(text));
    if (it == Tokens.end()) it = Tokens.emplace(text, TExprTokens(text)).first;
    return &it->second;
  }

  std::string CellVarPath(const std::string& text) {
    if (text.size() < 2 || text.front() != '[') return {};
    std::string path;
    Stack.GetVarPath(text.substr(1, text.size() - 2), path);
    return path;
  }

  // The binding definition of a text, read once per distinct text.
  TBindAttribs& BindOf(const TSharedText& dataSource) {
    auto it = BindAttribs.find(std::string_view(dataSource));
    if (it == BindAttribs.end()) {
      auto read = std::make_unique<TBindAttribs>();
      read->Def.SetXMLText(dataSource);
      read->Lines = SplitLines(read->Def.UserAttribs);
      for (const std::string& line : read->Lines)
        if (const size_t eq = line.find('='); eq != std::string::npos) {
          const std::string value = TrimStr(line.substr(eq + 1));
          read->Evaluated = read->Evaluated || (!value.empty() && value.front() == '[');
        }
      it = BindAttribs.emplace(dataSource, std::move(read)).first;
    }
    return *it->second;
  }

  // Values of user attributes that start with "[" are evaluated and quoted (the value's own
  // quotes escaped, so data never ends the attribute); `bind` is the definition of the cell's
  // DataSource. A cell without such values is left alone.
  void EvalBindAttribs(::TCell& q, TBindAttribs& bind) {
    if (!bind.Evaluated) return;
    std::vector<std::string> lines = bind.Lines;
    for (std::string& line : lines) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string value = TrimStr(line.substr(eq + 1));
      if (value.empty() || value.front() != '[') continue;
      line = line.substr(0, eq + 1) + "\"" + ReplaceAllStr(EvalCellText(value), "\"", "&#34;") + "\"";
    }
    std::string attribs;
    for (size_t i = 0; i < lines.size(); ++i) attribs += (i ? "\r\n" : "") + lines[i];
    // The definition is shared by the cells of this text: only its attributes change.
    const std::string kept = std::exchange(bind.Def.UserAttribs, std::move(attribs));
    q.DataSource = bind.Def.GetXMLText();
    bind.Def.UserAttribs = kept;
  }

  TUserDefReportBase& T;
  platform::XmlNode Root;
  // The lazy list the walk takes item by item; none when the data is whole.
  TLazyDataList* Lazy = nullptr;
  TPrnTable& Pages;
  bool AutoSplit;
  TNodeStack Stack;
  TPageExpress Express;
  std::unordered_map<std::string, TExprTokens, TTextHash, std::equal_to<>> Tokens;
  std::unordered_map<std::string, std::unique_ptr<TBindAttribs>, TTextHash, std::equal_to<>> BindAttribs;
  std::unordered_map<std::string, TParsedFormat, TTextHash, std::equal_to<>> Formats;
  // The cell plans of each template row by row number (empty until the row is printed).
  std::vector<std::vector<TCellPlan>> Plans;
  // The column range of each template row (none outside ranges), by row number.
  std::vector<TCellRangeRpt*> RowRanges;
  // The child lists of template rows by row number (each read when its row is first printed).
  std::vector<TListRow> ListRows;
  std::vector<TMergerCellItem> Merges;
  // The columns of the line being printed that a merge owns (kept between lines).
  std::vector<char> Claimed;
  int32_t PageType = -1;
  TPrnPage* Block = nullptr;
  // The place in PageData of the first block of a type (-1: none): a kept table's finished
  // blocks are replaced there by stand-ins (TPrnTable::KeepInStores).
  ptrdiff_t FirstBlock[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool TotalPrinted = false, SubTotalPrinted = false;
};

}  // namespace

void TUserDefReportBase::CreatePages(platform::XmlNode root, TPrnTable& pages, bool autoSplitLine) {
  pages.ClearAll();
  pages.NoEndPagedLine = true;
  pages.BottomType = BottomType;
  for (int32_t c = 1; c <= GetColCount(); ++c) pages.AddNewField(GetLogicSize(ColWidth(c)), TFieldAlign{}, "");
  if (BaseFontSize == 0) BaseFontSize = kBaseFontSize;
  InitialLevel();
  TLayoutRun run(*this, root, pages, autoSplitLine);
  // A lazy list is walked item by item only where that gives what the whole list gives; else it
  // is made whole first. Whatever the walk did not reach is made all the same, so that every
  // item is made as the whole data makes it (and what making one raises is raised).
  TLazyDataList* lazy = TLazyDataScope::ListUnder(root);
  if (lazy && lazy->Released()) throw Exception(std::string(kLazyDataWalked));
  if (lazy && !lazy->Ended()) {
    if (run.ReachesListOnce(lazy->List())) run.Lazy = lazy;
    else lazy->Complete();
  }
  run.WalkNode(root, &FDataSource, 1, TSharedText(), 0);
  if (run.Lazy) run.Lazy->Complete();
  pages.EndPrint();
  TPrnPage* firsts[10] = {};
  for (int32_t type : {tptSubTotal, tptTotal, tptBottom, tptFullPage})
    if (run.FirstBlock[type] >= 0) firsts[type] = pages.PageData[static_cast<size_t>(run.FirstBlock[type])].get();
  for (int32_t type : {tptSubTotal, tptTotal, tptBottom, tptFullPage}) {
    TPrnPage* first = firsts[type];
    if (!first) continue;
    auto& list = pages.PageData;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].get() == first) {
        auto block = std::move(list[i]);
        list.erase(list.begin() + static_cast<ptrdiff_t>(i));
        list.insert(list.begin(), std::move(block));
        break;
      }
  }
  AnsysTotal(pages);
}

}  // namespace printman

namespace printman {
namespace {

// Centimetres of paper to logical units (32 units are 0.317625 cm).
int32_t CmToUnits(double cm) { return static_cast<int32_t>(std::nearbyint(cm / 0.317625 * 32)); }

}  // namespace

void TUserDefReportBase::FormPages(platform::XmlNode root, TPrnTable& pages, bool preProcessBound) {
  BaseFontSize = kBaseFontSize;
  pages.SetBaseFontSize(kBaseFontSize);
  pages.SetDefaultLineHi(static_cast<int32_t>(std::nearbyint(kBaseFontSize * Paper.LineHeight)));
  CreatePages(root, pages, false);
  int32_t width = CmToUnits(Paper.PaperWidth), height = CmToUnits(Paper.PaperHeight);
  if (!Paper.IsPortrait) std::swap(width, height);
  width -= CmToUnits(Paper.Left + Paper.Right);
  height -= CmToUnits(Paper.Top + Paper.Bottom);
  if (pages.NoPaged) pages.GetPages(width, 2147483647, false);
  else pages.GetPages(width, height, Paper.Bgmy);
  pages.Pages.BaseFontSize = kBaseFontSize;
  pages.Pages.PageInfo = std::make_unique<TPageInfoBase>();
  pages.Pages.PageInfo->AssignFrom(&Paper);
  if (preProcessBound) pages.Pages.PreProcessBound();
}

std::unique_ptr<TPrnTable> TUserDefReportBase::CreatePrnTable(std::string_view xmlText, bool preProcessBound,
                                                              bool noPaged) {
  platform::XmlDocument document;
  if (!document.TryLoadText(xmlText)) return nullptr;
  platform::XmlNode root = GetRootNode(document);
  if (!root) return nullptr;
  auto table = std::make_unique<TPrnTable>(nullptr);
  table->NoPaged = noPaged;
  FormPages(root, *table, preProcessBound);
  return table;
}

}  // namespace printman
