// TFrmPsqdclb: the view form of the reviewed-items frame: Panel1 with the item table's view,
// below it SplitterEx1 (its size button opens and closes the material panel) and pnlBot with the
// material table's view. InstallBidDataUi (BidDataUi.h) binds it as the form every such
// frame creates.
#pragma once

#include <QWidget>

#include "biddata/frames/PsqdclFrame.h"

class TBidViewPanel;
class TSplitterEx;

class TFrmPsqdclb : public QWidget, public IFrmPsqdclb {
public:
  // Client size 1040 x 583, no border, font "宋体" of 15 pixels.
  explicit TFrmPsqdclb(QWidget* parent = nullptr);
  ~TFrmPsqdclb() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  bool IsForm() const override { return true; }

  void SetTable(TPsqdclFrame* frame) override { FTbl = frame; }
  ITableView* Panel1() override;
  ITableView* PnlBot() override;
  bool BotVisible() const override;
  void SetBotVisible(bool visible) override;
  bool Splitter1Visible() const override;
  void SetSplitter1Visible(bool visible) override;
  bool Splitter1BtnStatus() const override;
  void SetSplitter1BtnStatus(bool on) override;

  // Shows or hides pnlBot.
  void SplitterEx1SizeBtnClick();
  TSplitterEx* SplitterEx1() const { return FSplitterEx1; }

private:
  TPsqdclFrame* FTbl = nullptr;
  TBidViewPanel* FPanel1;
  TSplitterEx* FSplitterEx1;
  TBidViewPanel* FPnlBot;
};

// The frame's form in its owner's widget (the factory InstallBidDataUi binds).
std::unique_ptr<IFrmPsqdclb> MakeFrmPsqdclb(ITableView* owner);
