#include "doc/model/PageList.h"

#include "base/core/records/DataPacket.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "platform/Exception.h"

// -- TManageObjList ---------------------------------------------------------------------------

TManageObjList::~TManageObjList() {
  OnNeedLoad = nullptr;
  Clear();
}

// Pages go last first, each taken out of the list before it is freed, so a page whose
// destructor looks at its document's pages (a group releasing its children) sees only live ones.
void TManageObjList::Clear() {
  FLoadedAll = true;
  FCount = 0;
  while (!FList.empty()) {
    std::unique_ptr<TDataPageBase> page = std::move(FList.back());
    FList.pop_back();
    page.reset();
  }
}

void TManageObjList::ClearPart() {
  if (!FLoadedAll) return;
  for (size_t i = FList.size(); i-- > 0;) {
    if (FList[i]->StatusBit(psEnPreLoad)) continue;
    std::unique_ptr<TDataPageBase> page = std::move(FList[i]);
    FList.erase(FList.begin() + static_cast<ptrdiff_t>(i));
    page.reset();  // freed once it is out of the list
  }
  FLoadedAll = false;
}

void TManageObjList::EnsureLoaded() {
  if (FLoadedAll || !OnNeedLoad) return;
  FLoadedAll = true;
  OnNeedLoad(*this);
  FCount = static_cast<int>(FList.size());
}

int TManageObjList::Add(std::unique_ptr<TDataPageBase> item) {
  FList.push_back(std::move(item));
  return static_cast<int>(FList.size()) - 1;
}

namespace {

void CheckIndex(size_t index, size_t count) {
  if (index >= count)
    throw EListError("List index out of bounds (" + std::to_string(static_cast<int64_t>(index)) + ")");
}

}  // namespace

std::unique_ptr<TDataPageBase> TManageObjList::Delete(int index) {
  EnsureLoaded();
  CheckIndex(static_cast<size_t>(index), FList.size());
  auto item = std::move(FList[index]);
  FList.erase(FList.begin() + index);
  return item;
}

int TManageObjList::IndexOf(const TDataPageBase* item) {
  EnsureLoaded();
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == item) return static_cast<int>(i);
  return -1;
}

void TManageObjList::Insert(int index, std::unique_ptr<TDataPageBase> item) {
  EnsureLoaded();
  CheckIndex(static_cast<size_t>(index), FList.size() + 1);
  FList.insert(FList.begin() + index, std::move(item));
}

void TManageObjList::Move(int curIndex, int newIndex) {
  EnsureLoaded();
  CheckIndex(static_cast<size_t>(curIndex), FList.size());
  CheckIndex(static_cast<size_t>(newIndex), FList.size());
  auto item = std::move(FList[curIndex]);
  FList.erase(FList.begin() + curIndex);
  FList.insert(FList.begin() + newIndex, std::move(item));
}

TDataPageBase* TManageObjList::Item(int index) {
  if (FCount < 0 || index < 0 || static_cast<size_t>(index) >= FList.size()) EnsureLoaded();
  CheckIndex(static_cast<size_t>(index), FList.size());
  return FList[index].get();
}

int TManageObjList::Count() {
  if (FLoadedAll) return static_cast<int>(FList.size());
  if (FCount < 0) EnsureLoaded();
  return std::max(FCount, static_cast<int>(FList.size()));
}

// -- TRecContainerTable -----------------------------------------------------------------------

TRecContainerTable::TRecContainerTable(TDoc* doc) : TDataPageBase(doc) {}
TRecContainerTable::~TRecContainerTable() = default;

TObject* TRecContainerTable::CreateInstance(TObject* owner) {
  return new TRecContainerTable(ObjectAs<TDoc>(owner));
}

void TRecContainerTable::SetInnerRec(const TDataPacket* value) {
  FInnerRec.reset();
  FInnerTypeId = 0;
  if (!value) return;
  FInnerTypeId = GlobalObjManager().GetClassID(value->ClassType());
  FInnerRec = value->Clone();
  if (FInnerTypeId == 0) throw Exception("未注册数据类型：0");
}

void TRecContainerTable::SaveToStream(TStream& s) const {
  TDataPageBase::SaveToStream(s);
  StreamWriteInt(s, FInnerTypeId);
  if (FInnerTypeId != 0 && FInnerRec) FInnerRec->SaveToStream(s);
}

void TRecContainerTable::LoadFromStream(TStream& s) {
  TDataPageBase::LoadFromStream(s);
  FInnerRec.reset();
  StreamReadInt(s, FInnerTypeId);
  if (FInnerTypeId == 0) return;
  std::unique_ptr<TObject> created = GlobalObjManager().CreateObject(FInnerTypeId, nullptr);
  auto* record = ObjectAs<TDataPacket>(created.get());
  if (!record) throw Exception("未注册数据类型：" + std::to_string(FInnerTypeId));
  created.release();
  FInnerRec.reset(record);
  FInnerRec->LoadFromStream(s);
}

void TRecContainerTable::AssignFrom(const TDataPageBase* source) {
  if (const auto* other = ObjectAs<TRecContainerTable>(source)) {
    FInnerTypeId = other->FInnerTypeId;
    FInnerRec.reset();
    if (other->FInnerRec) FInnerRec = other->FInnerRec->Clone();
  }
  TDataPageBase::AssignFrom(source);
}
