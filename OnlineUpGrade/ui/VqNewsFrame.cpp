#include "OnlineUpGrade/ui/VqNewsFrame.h"

#include "OnlineUpGrade/VqNewsRecords.h"
#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"
#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"
#include "OnlineUpGrade/ui/VqNewsPanel.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// Sends `msg` with `obj` from `page` to the pages of `tableType` in its document.
void SendNewsMsg(TDataPageBase& page, int32_t tableType, int32_t msg, TObject* obj) {
  TDocMessage message;
  message.msg = msg;
  message.obj = obj;
  page.SendMsgTo(tableType, message);
}

}  // namespace

// -- Type strip ---------------------------------------------------------------------------------

TVqNewsTypetbl::TVqNewsTypetbl(TDoc* doc) : TBaseTable(doc) {
  Filter = "新闻类型[*.NEWSTYPE]|*.NEWSTYPE";
  DefaultExt = ".NEWSTYPE";
  Head.FileID = "NEWSTYPE";
  Head.Version = 101;
  Head.Name = "新闻类型";
  TableName = "VQNEWSTYPERAWTBL";
  SetTableType(kTblVqNewsType);
}

TVqNewsTypetbl::~TVqNewsTypetbl() { FreeView(); }

TObject* TVqNewsTypetbl::CreateInstance(TObject* owner) { return new TVqNewsTypetbl(ObjectAs<TDoc>(owner)); }

TVqNewsClassifyrec* TVqNewsTypetbl::Classify() const { return ObjectAs<TVqNewsClassifyrec>(Data()); }

TVqNewsTypeView* TVqNewsTypetbl::TypeView() const { return dynamic_cast<TVqNewsTypeView*>(View()); }

int32_t TVqNewsTypetbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == kMsgVqNewsShowClassify)
    SetData(ObjectAs<TVqNewsClassifyrec>(message.obj));
  else if (message.msg == kMsgVqNewsRead)
    RefreshVqNewsTypeStatus(ObjectAs<TVqNewsTypeRec>(message.obj));
  return TBaseTable::DispatchMsg(sender, message);
}

void TVqNewsTypetbl::FormView() { SetData(Data()); }

std::unique_ptr<ITableView> TVqNewsTypetbl::CreateView(ITableView*) {
  auto view = std::make_unique<TVqNewsTypeView>();
  view->Metrics.LeftMargin = LeftMargin;
  QObject::connect(view.get(), &TVqNewsTypeView::TypeSelected, view.get(),
                   Guarded([this](TVqNewsTypeRec* type) { SendSelected(type); }));
  return view;
}

void TVqNewsTypetbl::SetData(TDataPacket* value) {
  TBaseTable::SetData(value);
  if (TVqNewsTypeView* view = TypeView()) {
    view->SetData(Classify());  // selects the first item, which reaches SendSelected
    return;
  }
  TVqNewsClassifyrec* classify = Classify();
  SendSelected(classify && classify->NewsTypeList.Count() > 0 ? classify->NewsTypeList.Item(0) : nullptr);
}

void TVqNewsTypetbl::SendSelected(TVqNewsTypeRec* type) { SendNewsMsg(*this, kTblVqNewsDraw, kMsgVqNewsShowType, type); }

void TVqNewsTypetbl::SetCurNewsTypeID(int32_t id) {
  if (TVqNewsTypeView* view = TypeView()) view->SetCurNewsTypeID(id);
}

int32_t TVqNewsTypetbl::CurNewsTypeID() const {
  TVqNewsTypeView* view = TypeView();
  return view ? view->CurNewsTypeID() : 0;
}

void TVqNewsTypetbl::RefreshVqNewsTypeStatus(TVqNewsTypeRec* type) {
  if (!type) return;
  --type->LastNewsNums;
  TVqNewsTypeView* view = TypeView();
  if (!view || !view->RefreshTypeCount(type)) return;
  SendNewsMsg(*this, kTblVqNewsClassifyDraw, kMsgVqNewsRead, Classify());
  SendMessageToForm(WM_NEWS_UNREAD, 0, 0);
}

// -- News list ----------------------------------------------------------------------------------

TVqNewsDrawtbl::TVqNewsDrawtbl(TDoc* doc) : TBaseTable(doc) {
  Filter = "新闻[*.NEWS]|*.NEWS";
  DefaultExt = ".NEWS";
  Head.FileID = "NEWS";
  Head.Version = 101;
  Head.Name = "新闻";
  TableName = "VQNEWSRAWTBL";
  SetTableType(kTblVqNewsDraw);
}

TVqNewsDrawtbl::~TVqNewsDrawtbl() { FreeView(); }

TObject* TVqNewsDrawtbl::CreateInstance(TObject* owner) { return new TVqNewsDrawtbl(ObjectAs<TDoc>(owner)); }

TVqNewsTypeRec* TVqNewsDrawtbl::NewsType() const { return ObjectAs<TVqNewsTypeRec>(Data()); }

TVqNewsDrawView* TVqNewsDrawtbl::DrawView() const { return dynamic_cast<TVqNewsDrawView*>(View()); }

int32_t TVqNewsDrawtbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != kMsgVqNewsShowType) return TBaseTable::DispatchMsg(sender, message);
  SetData(ObjectAs<TVqNewsTypeRec>(message.obj));
  return 0;
}

void TVqNewsDrawtbl::FormView() { SetData(Data()); }

std::unique_ptr<ITableView> TVqNewsDrawtbl::CreateView(ITableView*) {
  auto view = std::make_unique<TVqNewsDrawView>();
  view->Metrics.ColWidth2 = ColWidth2;
  view->Metrics.ColWidth3 = ColWidth3;
  view->Metrics.LeftMargin = LeftMargin;
  return view;
}

void TVqNewsDrawtbl::SetData(TDataPacket* value) {
  TBaseTable::SetData(value);
  if (TVqNewsDrawView* view = DrawView()) view->SetData(NewsType());
}

void TVqNewsDrawtbl::NewsRead(TVqNewsTypeRec* type) { SendNewsMsg(*this, kTblVqNewsType, kMsgVqNewsRead, type); }

// -- Frame --------------------------------------------------------------------------------------

TVqNewsFrame::TVqNewsFrame(TDoc* doc) : TFrameBase(doc) {
  Filter = "新闻框表[*.VQNEWSFRAME]|*.VQNEWSFRAME";
  DefaultExt = ".VQNEWSFRAME";
  Head.FileID = "101";
  Head.Version = 101;
  Head.Name = "新闻框架表";
  TableName = "VQNEWSFRAME";
  SetTableType(kTblVqNewsFrame);
  FVqNewsTypetbl = std::make_unique<TVqNewsTypetbl>(doc);
  FVqNewsTypetbl->SetOwnerTable(this);
  FVqNewsDrawtbl = std::make_unique<TVqNewsDrawtbl>(doc);
  FVqNewsDrawtbl->SetOwnerTable(this);
  FVqNewsDrawtbl->ColWidth2 = 200;
  FVqNewsDrawtbl->ColWidth3 = 200;
  FVqNewsDrawtbl->LeftMargin = 60;
  FVqNewsTypetbl->LeftMargin = 60;
}

TVqNewsFrame::~TVqNewsFrame() {
  FreeView();
  // reset clears each reference before the table goes.
  FVqNewsTypetbl.reset();
  FVqNewsDrawtbl.reset();
}

TObject* TVqNewsFrame::CreateInstance(TObject* owner) { return new TVqNewsFrame(ObjectAs<TDoc>(owner)); }

void TVqNewsFrame::SaveToStream(TStream& stream) const {
  TFrameBase::SaveToStream(stream);
  FVqNewsTypetbl->SaveToStream(stream);
  FVqNewsDrawtbl->SaveToStream(stream);
}

void TVqNewsFrame::LoadFromStream(TStream& stream) {
  TFrameBase::LoadFromStream(stream);
  FVqNewsTypetbl->LoadFromStream(stream);
  FVqNewsDrawtbl->LoadFromStream(stream);
}

void TVqNewsFrame::AssignFrom(const TDataPageBase* source) {
  TFrameBase::AssignFrom(source);
  if (const auto* other = ObjectAs<TVqNewsFrame>(source); other && other != this) {
    FVqNewsTypetbl->AssignFrom(other->FVqNewsTypetbl.get());
    FVqNewsDrawtbl->AssignFrom(other->FVqNewsDrawtbl.get());
  }
}

int32_t TVqNewsFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != DM_WHOAMI) return TFrameBase::DispatchMsg(sender, message);
  message.obj = this;
  return 0;
}

TDataPageBase* TVqNewsFrame::GetSubTable(int index) {
  switch (index) {
    case 0: return FVqNewsTypetbl.get();
    case 1: return FVqNewsDrawtbl.get();
    default: return nullptr;
  }
}

std::unique_ptr<ITableView> TVqNewsFrame::CreateView(ITableView*) {
  return std::make_unique<TfrmFrameVqnews>(ReadVqNewsPanelConfig());
}

void TVqNewsFrame::SetView(ITableView* view) {
  TFrameBase::SetView(view);
  if (auto* form = dynamic_cast<TfrmFrameVqnews*>(view)) form->SetTable(this);
}

void TVqNewsFrame::ArrangeSubViews(ITableView* view) {
  auto* form = dynamic_cast<TfrmFrameVqnews*>(view);
  if (!form) return;
  ShowTableIn(form->pnlNewsType, FVqNewsTypetbl.get());
  ShowTableIn(form->pnlClient, FVqNewsDrawtbl.get());
  SetCurTable(FVqNewsTypetbl.get());
}

QWidget* CreateVqNewsPage(QWidget* parent) { return new TViewSite(parent); }

TVqNewsFrame* DockVqNewsFrame(TDoc& doc, QWidget* page, TViewHandle mainHandle) {
  auto* frame = static_cast<TVqNewsFrame*>(doc.AddTable(std::make_unique<TVqNewsFrame>(&doc)));
  frame->MainHandle = mainHandle;
  frame->DockToWindow(dynamic_cast<ITableView*>(page), true);
  return frame;
}

TfrmFrameVqnews* VqNewsForm(const TVqNewsFrame* frame) {
  return frame ? dynamic_cast<TfrmFrameVqnews*>(frame->View()) : nullptr;
}

// The panel's tables are made by the main window, never chosen by a user: they stay out of the
// class lists that offer table types.
void RegisterVqNewsTables(TObjManager& registry) {
  registry.RegisterObj<TVqNewsTypetbl>(kTblVqNewsType, TObjManager::kStatusUnlisted);
  registry.RegisterObj<TVqNewsDrawtbl>(kTblVqNewsDraw, TObjManager::kStatusUnlisted);
  registry.RegisterObj<TVqNewsClassifyDrawtbl>(kTblVqNewsClassifyDraw, TObjManager::kStatusUnlisted);
  registry.RegisterObj<TVqNewsDrawSearchtbl>(kTblVqNewsDrawSearch, TObjManager::kStatusUnlisted);
  registry.RegisterObj<TVqNewsFrame>(kTblVqNewsFrame, TObjManager::kStatusUnlisted);
}
