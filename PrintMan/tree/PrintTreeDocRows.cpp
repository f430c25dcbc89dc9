// The rows of the print-report table as the report trees read them.
#include <algorithm>

#include "PrintMan/tree/PrintRptsTbl.h"
#include "PrintMan/tree/PrintTreeDocRows_p.h"
#include "platform/Exception.h"

namespace printtree {

namespace {

// The report rows of a selection row seen as a packet list, so the tree shows and edits them
// in place. Only report rows (TPrintTreeTblRec) can be put in.
class TReportRowsView : public TDataList {
  LUMTREX_CLASS(TReportRowsView, TDataList)
public:
  using TRows = std::vector<std::unique_ptr<TPrintTreeTblRec>>;
  TReportRowsView() : FRows(nullptr) {}
  explicit TReportRowsView(TRows& rows) : FRows(&rows) {}

  TDataPacket* GetItem(int32_t index) const override {
    Check(index);
    return (*FRows)[static_cast<size_t>(index)].get();
  }
  int32_t Count() const override { return FRows ? static_cast<int32_t>(FRows->size()) : 0; }
  int32_t AddItem(std::unique_ptr<TDataPacket> packet) override {
    FRows->push_back(Take(std::move(packet)));
    return Count() - 1;
  }
  void InsertItem(int32_t index, std::unique_ptr<TDataPacket> packet) override {
    if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    FRows->insert(FRows->begin() + index, Take(std::move(packet)));
  }
  void ClearItems() override {
    if (FRows) FRows->clear();
  }
  void Delete(int32_t index) override {
    Check(index);
    FRows->erase(FRows->begin() + index);
  }
  void UpdateItem(TDataPacket* packet) override {
    if (packet && IndexOf(packet) < 0) AddItem(std::unique_ptr<TDataPacket>(packet));
  }
  int32_t IndexOf(const TDataPacket* packet) const override {
    for (int32_t i = 0; i < Count(); ++i)
      if ((*FRows)[static_cast<size_t>(i)].get() == packet) return i;
    return -1;
  }
  void Move(int32_t from, int32_t to) override {
    if (from == to) return;
    Check(from);
    Check(to);
    auto first = FRows->begin();
    if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
    else std::rotate(first + to, first + from, first + from + 1);
  }
  int32_t Remove(TDataPacket* packet) override {
    const int32_t index = IndexOf(packet);
    if (index >= 0) FRows->erase(FRows->begin() + index);
    return index;
  }
  std::unique_ptr<TDataPacket> Extract(TDataPacket* packet) override {
    const int32_t index = IndexOf(packet);
    if (index < 0) return nullptr;
    std::unique_ptr<TDataPacket> item = std::move((*FRows)[static_cast<size_t>(index)]);
    FRows->erase(FRows->begin() + index);
    return item;
  }
  void Sort(const TPacketCompare& compare) override {
    if (!compare || !FRows) return;
    std::stable_sort(FRows->begin(), FRows->end(),
                     [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
  }

private:
  void Check(int32_t index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  static std::unique_ptr<TPrintTreeTblRec> Take(std::unique_ptr<TDataPacket> packet) {
    if (!packet || !packet->Is<TPrintTreeTblRec>()) throw EListError("报表行类型错误");
    return std::unique_ptr<TPrintTreeTblRec>(static_cast<TPrintTreeTblRec*>(packet.release()));
  }
  TRows* FRows;
};

}  // namespace

std::optional<TDocRow> DocRowOf(const TDataPacket* packet) {
  const auto* row = ObjectAs<TPrintRptsTblRec>(packet);
  if (!row) return std::nullopt;
  return TDocRow{row->DocName, row->DocGUID, row->Doc, row->DocID, row->deep, row->rtype, row->CheckBox};
}

std::unique_ptr<TDataList> ReportRowsView(TDataPacket* packet) {
  auto* row = ObjectAs<TPrintRptsTblRec>(packet);
  return row ? std::make_unique<TReportRowsView>(row->RptRecs) : nullptr;
}

bool MarkDragSorted(TDataPacket* packet) {
  auto* row = ObjectAs<TPrintRptsTblRec>(packet);
  if (!row) return false;
  row->DragSort = true;
  return true;
}

}  // namespace printtree
