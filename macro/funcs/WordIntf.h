// The Word connection of the advanced interpreter: TWordIntf holds the automation object of
// "Word.Application" and the visibility; TWordDocIntf the working document and the last
// selected range. Both answer their macro functions by name and argument count
// (ExpGetFunc) and reach Word only through late-bound calls by member name, so any object
// that answers those members serves (on Linux our own .docx class, platform/docx).
//
// A failing automation call raises; the interpreter turns it into its run-time error.
#pragma once

#include <string>
#include <vector>

#include "macro/lang/Express.h"

class TMacro;

class TWordDocIntf {
public:
  TWordDocIntf() = default;

  // Answers the document functions; false when the name (with this argument count) is not
  // one of them.
  bool ExpGetFunc(TMacro& sender, const std::string& funName, TVarList& para, Variant& value);

  const Variant& WordDoc() const noexcept { return FWordDoc; }
  // Makes `doc` the working document; a document is activated.
  void SetWordDoc(const Variant& doc);
  const Variant& Selrange() const noexcept { return FSelRange; }
  bool HasDoc() const noexcept { return FWordDoc.AsObject() != nullptr; }

  // The operations of the functions (see WordIntf.cpp).
  bool PutPicture(int32_t left, int32_t top, const std::string& file);
  bool PutStr(int32_t pos, const std::string& text);
  bool InsertStr(int32_t para, int32_t offset, const std::string& text);
  bool FillByName(const std::vector<std::string>& values);
  bool Fillpara(const std::vector<std::string>& values, int32_t para);
  bool SetSelRangeByPara(int32_t first, int32_t count);
  bool SetSelRangeByPos(int32_t first, int32_t count);
  bool GotoMarkBook(const std::string& name);
  int32_t GetCurPos();
  int32_t GetParaCount();
  bool SetFont(const Variant& object, const std::string& name, const std::string& style, int32_t size, int32_t color);
  bool SetParaStyle(int32_t para, double left, double right, double firstLine, int32_t align, double before,
                    double after, double line, bool pageBreak);
  bool Save();
  bool SaveFile(const std::string& file);
  bool Close();
  bool ClearData();
  void FindReplace(const std::string& search, const std::string& replacement);
  void FIndReplaceOnce(const std::string& search, const std::string& replacement);

  bool AddFromDoc(const Variant& doc, bool newbl);
  bool AddFromDocFile(const std::string& file, bool newbl);
  void InsertFile(int32_t pos, const std::string& file);
  void AppendFile(const std::string& file);
  void DeleteLastWord();
  int32_t GetSectionCount();
  Variant SetHeader(int32_t section, const std::string& text, int32_t align, bool footer);
  Variant SetPageNum(const std::string& before, const std::string& after, int32_t align, int32_t place);
  Variant GetTitleMb(int32_t index);
  bool SetTitleMb(const Variant& tmpl);
  bool SetTitleStyle(int32_t index, int32_t level, int32_t numberStyle, double numberPos, double textPos,
                     int32_t align, const std::string& format);
  int32_t GetOutLineCount(const Variant& tmpl);
  bool ExistsMarkBook(const std::string& name);
  void DeleteMarkBook(const std::string& name);
  void SetSectionDirect(int32_t index, int32_t direct);

  int32_t GetTableCount();
  std::string GetCellStr(int32_t table, int32_t row, int32_t col);
  void SetCellStr(int32_t table, int32_t row, int32_t col, const std::string& text);
  int32_t GetRowCount(int32_t table);
  int32_t GetTableColCount(int32_t table);
  void AppendRow(int32_t table);
  void TableCopy(int32_t table, bool allPage, bool cut);
  void TableCopy2(int32_t first, int32_t last);
  void TableCut2(int32_t first, int32_t last);
  void TablePasteAfter(int32_t table, bool allPage);
  void TableDelete(int32_t first, int32_t last);
  void TableCellMerge(int32_t table, int32_t row1, int32_t col1, int32_t row2, int32_t col2);
  void TableCellDelete(int32_t table, int32_t firstRow, int32_t lastRow);
  int32_t TableInsert(int32_t pos, int32_t rows, int32_t cols);

private:
  Variant Range(int32_t start, int32_t end);
  Variant Paragraph(int32_t index);
  bool ValidTable(int32_t table);
  int32_t TableEnd(int32_t table);
  void PasteAtEnd();

  Variant FWordDoc;              // the working document; empty when none
  Variant FSelRange;             // the range of the last selection function
  std::string FWordVersion;      // "Unknow" once a document is set
};

class TWordIntf {
public:
  // Connects to "Word.Application" through the process's class creation; raises when it
  // cannot be created.
  TWordIntf();
  // CreateFromFile: when the file exists, connects and opens it as the working document;
  // otherwise shows OpenFile's warning and stays without a connection or document.
  explicit TWordIntf(const std::string& wordFile);
  ~TWordIntf();
  TWordIntf(const TWordIntf&) = delete;
  TWordIntf& operator=(const TWordIntf&) = delete;

  // The document functions first, then the application functions.
  bool ExpGetFunc(TMacro& sender, const std::string& funName, TVarList& para, Variant& value);

  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool visible);
  const Variant& Word() const noexcept { return FWord; }
  // Adopts another application object; its first open document becomes the working one.
  void SetWord(const Variant& word);
  TWordDocIntf& WorkDoc() noexcept { return FWorkDoc; }

  bool OpenFile(const std::string& file);
  bool NewFile();
  bool SetWorkDoc(const std::string& name);
  bool Quit();
  bool CloseDoc(const std::string& name);
  bool CloseCurDoc();
  bool SaveCurDoc();
  bool SaveAllDoc();
  bool SaveAsDoc(const std::string& file);

private:
  bool Connected() const noexcept { return FWord.AsObject() != nullptr; }
  // Closes document k of a, choosing the next working document when it is the working one.
  void CloseAt(int32_t k, int32_t a, bool isWorking);

  Variant FWord;          // the application object; empty when not connected
  TWordDocIntf FWorkDoc;  // the working document
  bool FVisible = false;
};
