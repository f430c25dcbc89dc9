#include "doc/model/PageSaver.h"

#include "base/core/records/DataPacket.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/ZStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/PageList.h"

struct TPageSaverMemory::TSnapshot {
  int32_t ClassID = 0;      // the live page's class (a record step keeps a record container)
  bool IsRecord = false;
  std::string TableName;
  std::string Caption;
  std::string FileID;       // the tag a record container was written with
  std::string Bytes;        // the snapshot page's stream, compressed
};

namespace {

std::string Compressed(const TDataPageBase& page) {
  TMemoryStream body;
  page.SaveToStream(body);
  return ZCompressBytes(body.View(), zcFastest);
}

// The snapshot page again, made for the document.
std::unique_ptr<TDataPageBase> Expand(TDoc& doc, const TPageSaverMemory::TSnapshot& snapshot) {
  std::unique_ptr<TDataPageBase> page;
  if (snapshot.IsRecord) {
    page = std::make_unique<TRecContainerTable>(&doc);
    page->Head.FileID = snapshot.FileID;
  } else
    page = doc.CreateTable(snapshot.ClassID);
  if (!page) return nullptr;
  const std::string bytes = ZDecompressBytes(snapshot.Bytes);
  TMemoryStream body;
  body.WriteBuffer(bytes.data(), bytes.size());
  body.SetPosition(0);
  TPacketSwitchGuard switches;
  PacketSwitches.SuppressPageInitial = true;
  page->LoadFromStream(body);
  return page;
}

}  // namespace

TPageSaverMemory::TPageSaverMemory() { SetSize(UndoDepth); }
TPageSaverMemory::~TPageSaverMemory() = default;

std::unique_ptr<TPageSaverMemory::TSnapshot> TPageSaverMemory::MakeSnapshot(
    const TDataPageBase& page, const TDataPacket* record) {
  TDoc* doc = page.ParentDoc();
  auto snapshot = std::make_unique<TSnapshot>();
  snapshot->ClassID = page.TableType();
  snapshot->TableName = page.TableName;
  snapshot->Caption = page.Head.Name;
  if (record) {
    TRecContainerTable container(doc);
    container.AssignFrom(&page);
    container.SetInnerRec(record);
    snapshot->FileID = container.Head.FileID;
    snapshot->IsRecord = true;
    snapshot->Bytes = Compressed(container);
    return snapshot;
  }
  // A page whose class cannot be made again gets no step.
  if (!doc || !doc->CreateTable(page.TableType())) return nullptr;
  snapshot->Bytes = Compressed(page);
  return snapshot;
}

void TPageSaverMemory::PushUndo(std::unique_ptr<TSnapshot> snapshot, const std::string& hint) {
  if (!snapshot || FStackUndo.empty()) return;
  FUndoPos = FUndoPos + 1 >= static_cast<int32_t>(FStackUndo.size()) ? 0 : FUndoPos + 1;
  FStackUndo[FUndoPos] = std::move(snapshot);
  FStackUndoHint[FUndoPos] = hint;
}

void TPageSaverMemory::AddUndo(const TDataPageBase& page, const std::string& hint) {
  PushUndo(MakeSnapshot(page, nullptr), hint);
}

void TPageSaverMemory::AddUndo(const TDataPageBase& page, const std::string& hint,
                               const TDataPacket* record) {
  PushUndo(MakeSnapshot(page, record), hint);
}

void TPageSaverMemory::AddRedo(const TDataPageBase& page, const std::string& hint) {
  AddRedo(page, hint, nullptr);
}

void TPageSaverMemory::AddRedo(const TDataPageBase& page, const std::string& hint,
                               const TDataPacket* record) {
  if (auto snapshot = MakeSnapshot(page, record)) {
    FStackReDo.push_back(std::move(snapshot));
    FStackRedoHint.push_back(hint);
  }
}

bool TPageSaverMemory::Restore(TDoc& doc, const TSnapshot& snapshot, const std::string& hint,
                               bool toRedo, std::string& tableName) {
  TDataPageBase* live = doc.TableByName(snapshot.TableName);
  if (!live) return false;
  std::unique_ptr<TDataPageBase> saved = Expand(doc, snapshot);
  if (!saved) return false;
  if (snapshot.IsRecord) {
    auto* container = static_cast<TRecContainerTable*>(saved.get());
    TDataPacket* inner = container->InnerRec();
    if (!inner) return false;
    const std::string key = inner->UniqIDStr();
    TDataPacket* record = live->GetKeyData(key);
    if (!record) return false;
    if (toRedo)
      AddRedo(*live, hint, record);
    else
      AddUndo(*live, hint, record);
    live->PutKeyData(key, inner);
  } else {
    if (toRedo)
      AddRedo(*live, hint);
    else
      AddUndo(*live, hint);
    live->CloneFrom(saved.get());
  }
  tableName = live->TableName;
  return true;
}

std::string TPageSaverMemory::Undo(TDoc& doc) {
  std::string result;
  if (FStackUndo.empty() || !FStackUndo[FUndoPos]) return result;
  std::unique_ptr<TSnapshot> snapshot = std::move(FStackUndo[FUndoPos]);
  if (!Restore(doc, *snapshot, FStackUndoHint[FUndoPos], true, result)) {
    FStackUndo[FUndoPos] = std::move(snapshot);  // the step stays
    return {};
  }
  FUndoPos = FUndoPos == 0 ? static_cast<int32_t>(FStackUndo.size()) - 1 : FUndoPos - 1;
  return result;
}

std::string TPageSaverMemory::Redo(TDoc& doc) {
  std::string result;
  if (FStackReDo.empty()) return result;
  std::unique_ptr<TSnapshot> snapshot = std::move(FStackReDo.back());
  std::string hint = FStackRedoHint.back();
  FStackReDo.pop_back();
  FStackRedoHint.pop_back();
  if (!Restore(doc, *snapshot, hint, false, result)) {
    FStackReDo.push_back(std::move(snapshot));
    FStackRedoHint.push_back(std::move(hint));
    return {};
  }
  return result;
}

void TPageSaverMemory::RemoveUndoTop() {
  if (FStackUndo.empty() || !FStackUndo[FUndoPos]) return;
  FStackUndo[FUndoPos].reset();
  FUndoPos = FUndoPos == 0 ? static_cast<int32_t>(FStackUndo.size()) - 1 : FUndoPos - 1;
}

void TPageSaverMemory::Clear() {
  SetSize(static_cast<int32_t>(FStackUndo.size()));
  ClearRedo();
}

void TPageSaverMemory::ClearRedo() {
  FStackReDo.clear();
  FStackRedoHint.clear();
}

void TPageSaverMemory::SetSize(int32_t n) {
  if (n < 0) n = 0;
  FStackUndo.clear();
  FStackUndo.resize(static_cast<size_t>(n));
  FStackUndoHint.assign(static_cast<size_t>(n), std::string());
  FUndoPos = 0;
}

int32_t TPageSaverMemory::GetUndoCount() const {
  int32_t count = 0;
  for (const auto& slot : FStackUndo)
    if (slot) ++count;
  return count;
}

int32_t TPageSaverMemory::GetRedoCount() const { return static_cast<int32_t>(FStackReDo.size()); }

std::string TPageSaverMemory::GetUndoMessage() const {
  if (FStackUndo.empty() || !FStackUndo[FUndoPos]) return {};
  return FStackUndo[FUndoPos]->Caption + ":" + FStackUndoHint[FUndoPos];
}

std::string TPageSaverMemory::GetRedoMessage() const {
  if (FStackReDo.empty()) return {};
  return FStackReDo.back()->Caption + ":" + FStackRedoHint.back();
}

int64_t TPageSaverMemory::MemoryUsed() const {
  int64_t total = 0;
  for (const auto& slot : FStackUndo)
    if (slot) total += static_cast<int64_t>(slot->Bytes.size());
  for (const auto& slot : FStackReDo) total += static_cast<int64_t>(slot->Bytes.size());
  return total;
}
