#include "biddata/frames/DeepGcxxFrame.h"

#include "doc/model/Doc.h"

#include <cmath>
#include <utility>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/Streams.h"
#include "macro/lang/FuncTable.h"
#include "platform/objects/Variant.h"

namespace {
constexpr int kLastValueSpare = 8;
}  // namespace

void FitGcxxColumns(TDeepGcxx& table, int width) {
  IGridView* grid = table.ShowGrid();
  if (!grid) return;
  auto w = [grid](int col) { return grid->ColWidths(col); };
  // Halves of the shared width go to even (the platform's rounding).
  auto half = [](int n) { return static_cast<int>(std::nearbyint(n / 2.0)); };
  if (table.ShowXhCol) {
    if (grid->ColCount() < 5) return;
    grid->SetColWidths(2, half(width - w(1) - w(3) - w(0)));
    grid->SetColWidths(4, width - w(0) - w(1) - w(2) - w(3) - kLastValueSpare);
  } else {
    if (grid->ColCount() < 4) return;
    grid->SetColWidths(1, half(width - w(0) - w(2)));
    grid->SetColWidths(3, width - w(0) - w(1) - w(2) - kLastValueSpare);
  }
}

TDeepGcxxFrame::TDeepGcxxFrame(TDoc* doc) : TBidFrame(doc) {
  Filter = "层次工程信息框表[*.DEEPGCXXFRAME]|*.DEEPGCXXFRAME";
  DefaultExt = ".DEEPGCXXFRAME";
  Head.FileID = "101";
  Head.Version = 101;
  Head.Name = "层次工程信息框架表";
  TableName = "DEEPGCXXFRAME";
  SetTableType(kTblDeepGcxxFrame);
  FGcxxTbl.reset(OwnSubTable(new TDeepGcxx(doc)));
  FGcxxTbl->TableName = "GCXXMX";
}

TDeepGcxxFrame::~TDeepGcxxFrame() {
  FreeView();
  FGcxxTbl.reset();
}

TObject* TDeepGcxxFrame::CreateInstance(TObject* owner) { return new TDeepGcxxFrame(ObjectAs<TDoc>(owner)); }

std::unique_ptr<ITableView> TDeepGcxxFrame::CreateView(ITableView* owner) {
  return MakeBidView<BGcxxInfoView>(owner);
}

void TDeepGcxxFrame::SetView(ITableView* view) {
  TBidFrame::SetView(view);
  if (auto* form = dynamic_cast<IGcxxInfoView*>(view)) {
    form->SetTable(this);
    form->SetNotesPanelVisible(HasBzsm);
  }
}

void TDeepGcxxFrame::ArrangeSubViews(ITableView* view) {
  auto* form = dynamic_cast<IGcxxInfoView*>(view);
  if (!form) return;
  ShowTableIn(form->InfoPanel(), FGcxxTbl.get());
  SetCurTable(FGcxxTbl.get());
}

void TDeepGcxxFrame::FormView() {
  TBidFrame::FormView();
  FGcxxTbl->FormView();
  if (auto* form = dynamic_cast<IGcxxInfoView*>(View())) {
    form->SetNotesPanelVisible(HasBzsm);
    form->SetNotesText(Bzsm);
  }
}

int32_t TDeepGcxxFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != BTM_SHOWNOTES) return TBidFrame::DispatchMsg(sender, message);
  HasBzsm = message.p1 != 0;
  FormView();
  return 0;
}

bool TDeepGcxxFrame::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  using T = TDeepGcxxFrame;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"GETXX", 1, 1, [](T& f, TVarList& p, Variant& v) { v = Variant(f.FGcxxTbl->GetXMXXValue(p[0].AsString())); }},
      {"BZSM", 0, 0, [](T& f, TVarList&, Variant& v) { v = Variant(f.Bzsm); }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, params, value) || TBidFrame::ExpGetFunc(name, params, value);
}

void TDeepGcxxFrame::SaveToStream(TStream& stream) const {
  TBidFrame::SaveToStream(stream);
  StreamWriteBool(stream, HasBzsm);
  StreamWriteStr(stream, Bzsm);
}

void TDeepGcxxFrame::LoadFromStream(TStream& stream) {
  TBidFrame::LoadFromStream(stream);
  bool hasBzsm = true;
  std::string bzsm;
  StreamReadBool(stream, hasBzsm);
  StreamReadStr(stream, bzsm);
  HasBzsm = hasBzsm;
  Bzsm = std::move(bzsm);
}

void TDeepGcxxFrame::AssignFrom(const TDataPageBase* source) {
  TBidFrame::AssignFrom(source);
  const auto* other = ObjectAs<TDeepGcxxFrame>(source);
  if (!other || other == this) return;
  HasBzsm = other->HasBzsm;
  Bzsm = other->Bzsm;
}

void TDeepGcxxFrame::NotesEdited(const std::string& text, bool memoEnabled) {
  if (memoEnabled && RegSysIni().ReadBoolean("SYSTEM", "DEVELOPE", false)) Bzsm = text;
}

void TDeepGcxxFrame::AddLoadXxData(IBidLoadRow& data) {
  if (auto* item = dynamic_cast<TDeepXxData*>(&data)) FGcxxTbl->AddXxData(*item);
}
