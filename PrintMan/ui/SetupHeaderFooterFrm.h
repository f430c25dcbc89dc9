// The dialog «页眉页脚» that edits the ten header and footer settings of a report definition:
// page header and footer (left, centre, right), the lines above and below the table body (left,
// right), and buttons that insert the page, total, date, time and picture macros into the memo
// that has the focus.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "PrintMan/batch/HeaderFooter.h"

class QPlainTextEdit;
class QPushButton;

class TSetupHeaderFooterFrm : public QDialog {
  Q_OBJECT
public:
  explicit TSetupHeaderFooterFrm(QWidget* parent = nullptr);

  // Fills the memos; takes them back.
  void SetTexts(const THeaderFooterTexts& texts);
  THeaderFooterTexts Texts() const;
  // Inserts a macro into the memo that has (or last had) the focus, by the insert rule.
  void InsertMacro(std::string_view macro, bool isDate);
  // Asks for a bitmap file and inserts "[IMG=" + file + "]"; only for header and footer memos.
  void InsertPicture();

  // The memos in key order (THeaderFooterKey): PHLeft, PHMid, PHRight, PFLeft, PFMid, PFRight,
  // PTLEFT, PTRIGHT, PBLEFT, PBRIGHT.
  std::array<QPlainTextEdit*, hfKeyCount> Memos{};
  QPushButton* PageNoBtn = nullptr;      // 连续页码
  QPushButton* PageTotalBtn = nullptr;   // 总页码
  QPushButton* DateBtn = nullptr;        // 日期
  QPushButton* TimeBtn = nullptr;        // 时间
  QPushButton* BatchTotalBtn = nullptr;  // 连续总页码
  QPushButton* OwnPageNoBtn = nullptr;   // 本表页码
  QPushButton* PictureBtn = nullptr;     // 图片
  QPushButton* OkBtn = nullptr;          // 确定
  QPushButton* CancelBtn = nullptr;      // 放弃

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int FCurMemo = -1;
};

// Shows the dialog for the definition's attribute lines; on «确定» writes the ten settings back
// (an empty text removes its line) and returns true; else changes nothing and returns false.
bool EditHeaderFooter(std::vector<std::string>& attribs, QWidget* parent = nullptr);
