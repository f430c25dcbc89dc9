// TPageForm, the page-setup dialog "页面设置" of user-defined reports: paper, orientation,
// margins, scale, row height, full-page table and start page; the report's watermark picture
// and position; the page header and footer. It works on a copy of the page setup and copies
// it back only on OK. Its reduced form (paper, orientation, margins and start page) serves
// the rich-text pages.
#pragma once

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/ui/AppFocusWatch.h"
#include "print/devices/PageInfo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// The watermark of a report as the dialog edits it: offsets inside the printable area in
// 0.1 mm and the picture file. The caller copies it from and back into its report.
struct TWaterMarkValue {
  int32_t X = 0;
  int32_t Y = 0;
  std::string File;
};

// The name unless it is "方正姚体", shorter than two characters, or its first character (the
// second after an "@") is no CJK ideograph (U+4E00..U+9FA5); "宋体" in those cases.
std::string NormalizeChineseFontName(std::string_view name);
// Picture pixels to 0.1 mm: round(pixels / 12 × 32 + 0.5).
int32_t PixelsToPaper(int32_t pixels);

class TPageForm : public QDialog {
  Q_OBJECT
public:
  // `reduced`: the paper, orientation, margins and start page only.
  explicit TPageForm(bool reduced = false, QWidget* parent = nullptr);
  ~TPageForm() override;

  // Edits a copy of `paper` and the report's watermark; on OK copies both back. True on OK.
  static bool Run(TPageInfo& paper, TWaterMarkValue& waterMark);
  // The reduced form over `paper` alone. True on OK.
  static bool Run(TPageInfo& paper);

  // The controls from FPaper and the watermark; the watermark picture is loaded when its file
  // exists.
  void LoadFromPaper();
  // The controls into FPaper (the OK button does this before closing).
  void SaveToPaper();
  // The printable width and height in 0.1 mm from the edits, by the chosen orientation.
  int32_t PrintableWidth() const;
  int32_t PrintableHeight() const;
  // Places the watermark by one of the seven position buttons (0 "左上" .. 6 "中心").
  void PlaceWaterMark(int index);
  // Inserts a placeholder into the memo that has the focus.
  void InsertPlaceholder(const std::string& text, bool blankAlsoWhenEmpty);

  TPageInfo FPaper;
  int32_t WaterX = 0;
  int32_t WaterY = 0;
  static constexpr int32_t Offset = 3;

  // Ask for a font name, a watermark picture and a header bitmap; dialogs unless replaced.
  std::function<std::string(const std::string& current)> AskFont;
  std::function<std::string()> AskWaterPicture;
  std::function<std::string()> AskBitmap;

  QTabWidget* PageControl1 = nullptr;
  QRadioButton* Rad1 = nullptr;
  QRadioButton* Rad2 = nullptr;
  QLineEdit* edRate = nullptr;
  QLineEdit* edRowhi = nullptr;
  QComboBox* cbPaperSize = nullptr;
  QLineEdit* edPaperW = nullptr;
  QLineEdit* edPaperH = nullptr;
  QLineEdit* edTop = nullptr;
  QLineEdit* edBottom = nullptr;
  QLineEdit* edLeft = nullptr;
  QLineEdit* edRight = nullptr;
  std::array<QToolButton*, 2> spRate{}, spRowHi{}, spTop{}, SpBottom{}, SpLeft{}, spRight{};
  QCheckBox* cbFullPage = nullptr;
  QSpinBox* StartPageNum = nullptr;
  QLineEdit* edWaterFile = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLabel* PreviwImage = nullptr;
  QLabel* WaterImage = nullptr;
  std::array<QPushButton*, 7> PositionButtons{};
  QPushButton* SpeedButton2 = nullptr;  // "字体"
  QPushButton* SpeedButton3 = nullptr;  // "页码"
  QPushButton* SpeedButton4 = nullptr;  // "总页数"
  QPushButton* SpeedButton5 = nullptr;  // "日期"
  QPushButton* SpeedButton6 = nullptr;  // "时间"
  QPushButton* SpeedButton7 = nullptr;  // "图片"
  // Header (0) and footer (1): the left, middle and right memos, line type and distance.
  std::array<std::array<QPlainTextEdit*, 3>, 2> Memos{};
  std::array<QComboBox*, 2> LineTypes{};
  std::array<QLineEdit*, 2> Positions{};
  std::array<std::array<QToolButton*, 2>, 2> PosSpins{};
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  QPlainTextEdit* ActiveMemo() const { return FActiveMemo; }
  const QImage& WaterPicture() const noexcept { return FWaterPicture; }

private:
  QWidget* BuildPage();
  QWidget* BuildWaterMark();
  QWidget* BuildHeadFoot();
  void PaperChanged(int index);
  void RateExit();
  void RowHiExit();
  void MarginExit(QLineEdit* edit);
  void StepRate(int direction);
  void StepRowHi(int direction);
  void StepMargin(QLineEdit* edit, int direction);
  void StepPos(int which, int direction);
  void EditFont();
  void LoadWaterPicture(bool place);
  TPageHeadFootBase& HeadFoot(int which) { return which == 0 ? FPaper.PageHead : FPaper.PageFoot; }

  bool FReduced;
  QPlainTextEdit* FActiveMemo = nullptr;
  QImage FWaterPicture;
  std::array<std::array<TFontEx, 3>, 2> FFonts;

private:
  TAppFocusWatch FFocusWatch;  // last: cut before the members and bases go
};
