// TFrmQdInfo: the view form of a bill-of-quantities frame: Panel1 with the item table's view,
// below it SplitterEx1 and the bottom panel pnlBot with the item features (pnlXmtz) and, beyond
// SplitterEx2 at the right, the work content (pnlGznr). InstallBidDataUi (BidDataUi.h) binds it as
// the form every such frame creates.
#pragma once

#include <QWidget>

#include "biddata/frames/GcsjFrame.h"

class QLabel;
class QPlainTextEdit;
class TBidViewPanel;
class TSplitterEx;

class TFrmQdInfo : public QWidget, public IFrmQdInfo {
public:
  // Client size 660 x 448, no border, font "宋体" of 12 pixels.
  explicit TFrmQdInfo(QWidget* parent = nullptr);
  ~TFrmQdInfo() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  bool IsForm() const override { return true; }

  void SetTable(TGcsjFrame* frame) override { FTbl = frame; }
  ITableView* Panel1() override;
  bool BotVisible() const override;
  void SetBotVisible(bool visible) override;
  bool GznrVisible() const override;
  void SetGznrVisible(bool visible) override;
  void SetSplitter1BtnStatus(bool on) override;
  void SetSplitter2BtnStatus(bool on) override;
  void SetXmtzText(const std::string& text) override;
  void SetGznrText(const std::string& text) override;

  // The size buttons: each shows or hides its panel and stores the state in the frame.
  void SplitterEx1SizeBtnClick();
  void SplitterEx2SizeBtnClick();

  TSplitterEx* SplitterEx1() const { return FSplitterEx1; }
  TSplitterEx* SplitterEx2() const { return FSplitterEx2; }
  QWidget* pnlBot() const { return FPnlBot; }
  QWidget* pnlGznr() const { return FPnlGznr; }
  QPlainTextEdit* mmoXmtz() const { return FMmoXmtz; }
  QPlainTextEdit* mmoGznr() const { return FMmoGznr; }

private:
  TGcsjFrame* FTbl = nullptr;
  TBidViewPanel* FPanel1;
  TSplitterEx* FSplitterEx1;
  QWidget* FPnlBot;
  TSplitterEx* FSplitterEx2;
  QWidget* FPnlGznr;
  QWidget* FPnlXmtz;
  QPlainTextEdit* FMmoGznr;
  QPlainTextEdit* FMmoXmtz;
};

// A caption bar of a memo panel: height 20, the caption left-justified.
QLabel* NewCaptionBar(QWidget* parent, const char* name, const char* caption);
// A read-only memo filling its panel below the caption bar.
QPlainTextEdit* NewReadOnlyMemo(QWidget* parent, const char* name);

// The frame's form in its owner's widget (the factory InstallBidDataUi binds).
std::unique_ptr<IFrmQdInfo> MakeFrmQdInfo(ITableView* owner);
