// "Word.Application" served by this process over .docx files: the automation objects a Word
// macro reaches by late binding (application, documents, ranges, find, font, paragraphs,
// bookmarks, shapes, sections with page setup, headers, footers, page numbers, tables, rows,
// columns, cells, the window's selection). Members ignore case.
//
//   Application: Documents, Visible, Quit, ActiveDocument
//   Documents:   Count, Item(index or name), Open(file), Add(), Save(noPrompt)
//   Document:    Name, FullName, Saved, Activate, Select, Save, SaveAs(file), Close(saveChanges),
//                Range([start[, end]]), Content, Paragraphs, Bookmarks, Shapes, Sections,
//                Tables, ActiveWindow, ListTemplates, Lists; TablesOfContents fails with
//                «Word功能不可用：» + member
//   Range:       Start, End, Text, Find, Font, Paragraphs, Copy, Cut, Paste, Delete,
//                InsertFile(file), Select, Merge
//   Find:        Text, Forward, MatchCase, Execute
//   Font:        Name, Size, Bold, Italic, Underline, StrikeThrough, Color (Word's BGR value)
//   Paragraphs:  Count, Item(i); Paragraph: Range, Alignment, LeftIndent, RightIndent,
//                FirstLineIndent, SpaceBefore, SpaceAfter, LineSpacing (points), PageBreakBefore
//   Bookmarks:   Count, Exists(name), Item(name); Bookmark: Name, Range, Select, Delete
//   Shapes:      Count, AddPicture(file, link, save, left, top) (PNG and JPEG)
//   Sections:    Count, Item(i), Add; Section: Range, Headers, Footers, PageSetup
//   PageSetup:   Orientation, LeftMargin, RightMargin, TopMargin, BottomMargin (points)
//   Headers/Footers: Item(1); HeaderFooter: Range, PageNumbers; PageNumbers: Count, Add(align)
//   Tables:      Count, Item(n), Add(range, rows, columns); Table: Range, Rows, Columns,
//                Cell(row, column); Rows: Count, Add; Columns: Count; Cell: Range, Delete
//   Window:      Selection; Selection: Range, Start, End, Text
//   ListTemplates: Count, Item(i) (the numbering definitions, w:abstractNum); ListTemplate:
//                ListLevels; ListLevels: Count, Item(level); ListLevel: NumberStyle (Word's
//                WdListNumberStyle 0-39 and 255), NumberPosition, TextPosition (points),
//                NumberFormat ("%1." ...), Alignment (0 left, 1 centre, 2 right)
//   Lists:       Count, Item(i) (the numbering instances the paragraphs use, w:num, in the order
//                of their first paragraph); List: ApplyListTemplate(template)
//
// Copy, Cut and Paste go through the application's own clipboard.
#pragma once

#include <string_view>

#include "platform/com/ClassTable.h"
#include "platform/com/Dispatch.h"

namespace platform::docx {

inline constexpr std::string_view kWordProgID = "Word.Application";

// A new application object.
ComPtr<IDispatch> CreateWordApplication();

// Adds "Word.Application" to a class table.
void AddWordClass(platform::com::TComClassTable& table);

}  // namespace platform::docx
