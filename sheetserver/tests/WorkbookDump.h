// A workbook model as text, for comparing two models line by line: sheets, rows, columns and
// cells with their values and formats spelt out (not their indexes, which differ between two
// workbooks of the same content), merged areas, page setup, breaks, hyperlinks, pictures (by a
// digest of their bytes) and names.
#pragma once

#include <cstdio>
#include <string>

#include "sheetserver/ExcelBook.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver_test {

// Seventeen significant digits are enough to tell any two different doubles apart, so a value that
// changed in its last bit changes the dump: 0.1 prints as 0.10000000000000001. The longest such
// text, sign and exponent included, fits the buffer.
inline std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Bold, italic and strike-out appear only when set, while underline and colour are always printed,
// as in "黑体/320/b/u0/c64". XlsReaderTest.cpp compares against that exact text, so a change of
// layout here must be made there too.
inline std::string DumpFont(const sheetserver::TXlsFont& f) {
  return f.Name + "/" + std::to_string(f.Height) + (f.Bold ? "/b" : "") + (f.Italic ? "/i" : "") +
         (f.StrikeOut ? "/s" : "") + "/u" + std::to_string(static_cast<int>(f.Underline)) + "/c" + std::to_string(f.Color);
}

// `index` has a meaning only in the style tables of `book`, so pass the workbook the cell, row or
// column came from. The font and number format are looked up in turn, which lets two workbooks
// that number their styles differently still give equal text.
inline std::string DumpFormat(const sheetserver::TWorkbook& book, uint32_t index) {
  const sheetserver::TCellFormat& f = book.Styles().Format(index);
  std::string out = "{" + DumpFont(book.Styles().Font(f.Font)) + " fmt=" + book.Styles().NumFmt(f.NumFmt) +
                    " h" + std::to_string(static_cast<int>(f.HAlign)) + " v" + std::to_string(static_cast<int>(f.VAlign)) +
                    (f.Wrap ? " wrap" : "") + (f.SolidFill ? " fill" + std::to_string(f.FillColor) : "");
  // A side without a line is left out together with its colour, so a colour stored for a border
  // that is not drawn makes no difference between two dumps.
  for (int s = 0; s < 4; ++s)
    if (f.Border[s] != sheetserver::TBorderLine::None)
      out += " b" + std::to_string(s) + "=" + std::to_string(static_cast<int>(f.Border[s])) + "/" + std::to_string(f.BorderColor[s]);
  return out + "}";
}

// The prefix keeps kinds apart that would otherwise read the same: the number 1 gives "n:1", the
// text "1" gives "t:1" and true gives "b:1".
inline std::string DumpValue(const sheetserver::TSheet& sheet, const sheetserver::TWorkbook& book, const sheetserver::TCell& c) {
  using sheetserver::TCellKind;
  switch (c.Kind) {
    case TCellKind::Blank: return "blank";
    case TCellKind::Number: return "n:" + Num(c.Number);
    case TCellKind::Boolean: return c.Boolean ? "b:1" : "b:0";
    case TCellKind::Error: return "e:" + std::to_string(c.Error);
    case TCellKind::Text: {
      std::string out = "t:" + sheet.TextOf(c);
      for (const sheetserver::TRichRun& r : sheet.RunsOf(c))
        out += " [" + std::to_string(r.Start) + " " + DumpFont(book.Styles().Font(r.Font)) + "]";
      return out;
    }
    case TCellKind::Formula: {
      // Both the formula and its saved result are printed, so a save that keeps one and loses the
      // other shows up. A text result stands in quotes, which tells the text "42.5" from the
      // number 42.5; a result of no listed kind gives "?".
      const sheetserver::TFormulaResult& r = sheet.FormulaResultOf(c);
      std::string out = "f:" + sheet.FormulaOf(c) + " =";
      switch (r.Kind) {
        case TCellKind::Number: out += Num(r.Number); break;
        case TCellKind::Text: out += "\"" + r.Text + "\""; break;
        case TCellKind::Boolean: out += r.Boolean ? "TRUE" : "FALSE"; break;
        case TCellKind::Error: out += "#" + std::to_string(r.Error); break;
        default: out += "?"; break;
      }
      return out;
    }
  }
  // Reached only by a kind the switch does not list.
  return "";
}

// Items come out in the order the model holds them, and rows and columns with the numbers it
// stores, which count from 0: cell A1 is "0,0".
inline std::string DumpWorkbook(const sheetserver::TWorkbook& book) {
  std::string out;
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    const sheetserver::TSheet& s = book.Sheet(i);
    out += "sheet " + s.Name() + " zoom " + std::to_string(s.Zoom) + "\n";
    // A row gets a line of its own only for a custom height or a format; a height that is not
    // custom is otherwise left out of the comparison. Its cells are printed either way.
    for (const auto& [r, row] : s.Rows()) {
      if (row.CustomHeight || row.HasFormat)
        out += " row " + std::to_string(r) + " h" + std::to_string(row.Height) + (row.CustomHeight ? " custom" : "") +
               (row.HasFormat ? " " + DumpFormat(book, row.Format) : "") + "\n";
      for (const sheetserver::TCell& c : row.Cells)
        out += " " + std::to_string(r) + "," + std::to_string(c.Col) + " " + DumpValue(s, book, c) + " " +
               DumpFormat(book, c.Format) + "\n";
    }
    for (const auto& [c, col] : s.Cols())
      out += " col " + std::to_string(c) + " w" + std::to_string(col.Width) + (col.HasFormat ? " " + DumpFormat(book, col.Format) : "") + "\n";
    for (const auto& m : s.Merges())
      out += " merge " + std::to_string(m.Row1) + "," + std::to_string(m.Col1) + ":" + std::to_string(m.Row2) + "," + std::to_string(m.Col2) + "\n";
    for (const auto& b : s.RowBreaks())
      out += " break " + std::to_string(b.Row) + " " + std::to_string(b.Col1) + "-" + std::to_string(b.Col2) + "\n";
    for (const auto& l : s.Hyperlinks)
      out += " link " + std::to_string(l.Area.Row1) + "," + std::to_string(l.Area.Col1) + ":" + std::to_string(l.Area.Row2) +
             "," + std::to_string(l.Area.Col2) + " " + std::to_string(static_cast<int>(l.Kind)) + " " + l.Address + " tip " + l.ScreenTip + "\n";
    const sheetserver::TPageSetup& p = s.PageSetup;
    out += " page " + std::string(p.Landscape ? "landscape" : "portrait") + " paper" + std::to_string(p.PaperSize) + " dpi" +
           std::to_string(p.Resolution) + " scale" + std::to_string(p.Scale) + " margins " + Num(p.LeftMargin) + " " +
           Num(p.RightMargin) + " " + Num(p.TopMargin) + " " + Num(p.BottomMargin) + " " + Num(p.HeaderMargin) + " " +
           Num(p.FooterMargin) + " header " + p.Header + " footer " + p.Footer + "\n";
    for (const auto& pic : s.Pictures) {
      // Picture ids count from 1, so id 1 is element 0. An id of 0 or one past the end makes at()
      // throw instead of reading a wrong picture.
      const sheetserver::TStoredPicture& stored = book.Pictures.at(pic.PicId - 1);
      // std::hash promises equal results only within one run of the program, so compare dumps made
      // in the same run and do not store them as expected text.
      size_t digest = std::hash<std::string>()(stored.Bytes);
      auto corner = [](const sheetserver::TAnchorPoint& a) {
        char buf[80];
        // Offsets are rounded to three decimals, which hides tiny differences from unit
        // conversion.
        std::snprintf(buf, sizeof buf, "%d+%.3f,%d+%.3f", a.Row, a.RowOffset, a.Col, a.ColOffset);
        return std::string(buf);
      };
      out += " picture type" + std::to_string(static_cast<int>(stored.Type)) + " " + std::to_string(stored.Bytes.size()) +
             "B #" + std::to_string(digest % 100000) + " " + corner(pic.From) + " " + corner(pic.To) +
             (pic.SizeFixed ? " fixed" : "") + " fill" + std::to_string(pic.FillColor) + "\n";
    }
  }
  for (const auto& n : book.Names) out += "name " + n.Name + " = " + n.Definition + "\n";
  return out;
}

// A book with content of its own and the file name `fileName`, to see that a failed Open
// leaves it alone.
inline void FillKeptBook(sheetserver::TExcelBook& book, const std::string& fileName) {
  book.PutStr(1, 1, "保留");
  book.PutStr(2, 2, "3.50");
  book.AddSheet("第二");
  book.SetMergeCell(1, 1, 2, 2);
  // DumpWorkbook does not print the file name, so a test that wants it unchanged has to check
  // GetFileName as well.
  book.SetFileName(fileName);
}

}  // namespace sheetserver_test
