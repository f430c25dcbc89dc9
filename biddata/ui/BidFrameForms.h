// The view forms of the bid frames: TFrmClInfo (material information: resources over the mix
// proportion), TfrmZhdjjsb (unit-price programs: classes beside the lines of a class) and
// TfrmGcxxInfo (levelled project information over the compilation note). Each form is a
// borderless widget whose panels host the sub-tables' grids; splitters between them let the
// user move the border. InstallBidDataUi (BidDataUi.h) binds them as the views the
// frames create.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QWidget>
#include <functional>

#include "biddata/frames/ClInfoFrame.h"
#include "biddata/frames/DeepGcxxFrame.h"
#include "biddata/frames/ZhdjjsbFrame.h"

// A panel without bevel that table views and other panels dock into.
class TBidViewPanel : public QFrame, public ITableView {
  Q_OBJECT
public:
  explicit TBidViewPanel(QWidget* parent = nullptr);
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  // Becomes a child of the site's widget and fills it.
  void DockInto(ITableView* site) override;
  // The background in the order 0x00BBGGRR.
  void SetColor(TColor color);
  // Runs after every resize.
  std::function<void()> OnResize;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

// What the three forms share: a borderless form that docks into its site and fills it.
class TBidFrameForm : public QWidget {
  Q_OBJECT
public:
  explicit TBidFrameForm(QWidget* parent = nullptr);

protected:
  void DockForm(ITableView* site);
};

class TFrmClInfo : public TBidFrameForm, public IClInfoView {
  Q_OBJECT
public:
  explicit TFrmClInfo(QWidget* parent = nullptr);
  ~TFrmClInfo() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override { DockForm(site); }
  bool IsForm() const override { return true; }

  void SetTable(TClInfoFrame* frame) override { FTbl = frame; }
  ITableView* ResourcePanel() override { return pnl1; }
  ITableView* MixPanel() override { return pnlPbmx; }
  void SetMixPanelVisible(bool visible) override;
  bool MixPanelVisible() const override { return !pnlPbmx->isHidden(); }

  TClInfoFrame* Table() const noexcept { return FTbl; }
  TBidViewPanel* Panel1;
  TBidViewPanel* pnlClxx;
  TBidViewPanel* pnl1;
  QSplitter* Splitter1;
  TBidViewPanel* pnlPbmx;

private:
  TClInfoFrame* FTbl = nullptr;
};

class TfrmZhdjjsb : public TBidFrameForm, public IZhdjjsbView {
  Q_OBJECT
public:
  explicit TfrmZhdjjsb(QWidget* parent = nullptr);
  ~TfrmZhdjjsb() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override { DockForm(site); }
  bool IsForm() const override { return true; }

  void SetTable(TZhdjjsbFrame* frame) override { FTbl = frame; }
  ITableView* ClassPanel() override { return pnlZhdjjsfl; }
  ITableView* ProgramPanel() override { return pnlZhdjjsb; }
  // The class table's last column takes the panel's width the other columns leave.
  void pnlZhdjjsflResize();

  TZhdjjsbFrame* Table() const noexcept { return FTbl; }
  TBidViewPanel* pnlZhdjjsfl;
  QSplitter* Splitter1;
  TBidViewPanel* pnlZhdjjsb;

private:
  TZhdjjsbFrame* FTbl = nullptr;
};

// The note memo: leaving it hands its text to the form.
class TNotesMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> OnExit;

protected:
  void focusOutEvent(QFocusEvent* event) override;
};

class TfrmGcxxInfo : public TBidFrameForm, public IGcxxInfoView {
  Q_OBJECT
public:
  explicit TfrmGcxxInfo(QWidget* parent = nullptr);
  ~TfrmGcxxInfo() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override { DockForm(site); }
  bool IsForm() const override { return true; }

  void SetTable(TDeepGcxxFrame* frame) override { FTbl = frame; }
  ITableView* InfoPanel() override { return pnlGcxx; }
  void SetNotesPanelVisible(bool visible) override;
  bool NotesPanelVisible() const override { return !pnlBzsm->isHidden(); }
  void SetNotesText(const std::string& text) override;
  std::string NotesText() const override;
  // Leaving the memo: the frame takes the text when the memo is enabled in developer mode.
  void mmoBzsmExit();
  // The value columns of the information table share the panel's width.
  void pnlGcxxResize();

  TDeepGcxxFrame* Table() const noexcept { return FTbl; }
  QSplitter* Splitter1;
  TBidViewPanel* pnlGcxx;
  TBidViewPanel* pnlBzsm;
  QLabel* pnl1;
  TNotesMemo* mmoBzsm;

private:
  TDeepGcxxFrame* FTbl = nullptr;
};

// The view forms of the three frames (the factories InstallBidDataUi binds).
std::unique_ptr<IClInfoView> MakeFrmClInfo(ITableView* owner);
std::unique_ptr<IZhdjjsbView> MakefrmZhdjjsb(ITableView* owner);
std::unique_ptr<IGcxxInfoView> MakefrmGcxxInfo(ITableView* owner);
