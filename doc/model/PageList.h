// The small pieces documents stand on: the owned page list that can hold only part of a
// document's pages and loads the rest on demand, the service that writes a document's pages
// into memory and back, and the page that carries one record (for record-level undo steps).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "doc/model/DataPage.h"

class TDataPacket;

// Writes a page, document or project into a stream and reads it back.
class IDataSaver : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IDataSaver, IInterface, "{2329DCF5-3DA1-4433-9F7A-0502A7974197}")
  virtual void SaveData(TStream& stream, const TData& data) = 0;
  virtual void LoadData(TStream& stream, TData& data) = 0;
};

class TDataSaverMemory : public TInterfacedObject, public IDataSaver {
  LUMTREX_CLASS(TDataSaverMemory, TInterfacedObject, IDataSaver)
public:
  void SaveData(TStream& stream, const TData& data) override { data.SaveToStream(stream); }
  void LoadData(TStream& stream, TData& data) override { data.LoadFromStream(stream); }
};

// The pages of a document in document order; while not all are loaded, reading past the loaded
// ones first asks OnNeedLoad to load the rest.
class TManageObjList {
public:
  TManageObjList() = default;
  // Frees every page as Clear does.
  ~TManageObjList();
  TManageObjList(const TManageObjList&) = delete;
  TManageObjList& operator=(const TManageObjList&) = delete;

  // Frees every page, last first, each out of the list before it is freed; all loaded, count 0.
  void Clear();
  // When all pages are loaded: frees every page without the EnPreLoad flag (last first) and
  // marks the list as partly loaded. Nothing otherwise.
  void ClearPart();
  // Appends without loading the rest; answers the position.
  int Add(std::unique_ptr<TDataPageBase> item);
  // Takes the page out of the list; the caller owns it.
  std::unique_ptr<TDataPageBase> Delete(int index);
  int IndexOf(const TDataPageBase* item);
  void Insert(int index, std::unique_ptr<TDataPageBase> item);
  void Move(int curIndex, int newIndex);
  // The page at a position, loading the rest first when the position is past the loaded ones
  // or the count is unknown. Raises EListError for a position out of range.
  TDataPageBase* Item(int index);
  // The number of pages: the loaded ones when all are loaded, else the larger of the stated
  // count and the loaded ones (loading first when the count is unknown).
  int Count();
  void SetCount(int count) noexcept { FCount = count; }
  int LoadedCount() const noexcept { return static_cast<int>(FList.size()); }
  bool LoadedAll() const noexcept { return FLoadedAll; }
  // Marks the list complete or partly loaded without freeing anything.
  void SetLoadedAll(bool value) noexcept { FLoadedAll = value; }
  // The loaded pages as they are, without loading anything.
  const std::vector<std::unique_ptr<TDataPageBase>>& Loaded() const noexcept { return FList; }

  std::function<void(TManageObjList&)> OnNeedLoad;

private:
  void EnsureLoaded();

  std::vector<std::unique_ptr<TDataPageBase>> FList;
  bool FLoadedAll = true;
  int FCount = 0;
};

// A page that carries one record: after the page's own stream, int32 class ID of the record
// (0: none) and the record's stream.
class TRecContainerTable : public TDataPageBase {
  LUMTREX_CLASS(TRecContainerTable, TDataPageBase)
public:
  explicit TRecContainerTable(TDoc* doc);
  ~TRecContainerTable() override;
  static TObject* CreateInstance(TObject* owner);

  TDataPacket* InnerRec() const noexcept { return FInnerRec.get(); }
  int32_t InnerTypeId() const noexcept { return FInnerTypeId; }
  // Holds a clone of the record. Raises Exception "未注册数据类型：0" when its class has no ID
  // (the clone stays held).
  void SetInnerRec(const TDataPacket* value);

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

private:
  std::unique_ptr<TDataPacket> FInnerRec;
  int32_t FInnerTypeId = 0;
};
