// Memo managers: what does not fit into a record's own fields hangs off the record's GUID,
// addressed by owner GUID, index (field or column number) and format (a caller's kind).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/core/records/DataList.h"
#include "base/core/records/MemoManagerBuffer.h"
#include "platform/objects/Guid.h"
#include "platform/objects/Interface.h"

class IStorageFile;
class TData;
class TDataPageBase;
class TMemoIndexsRec;
class TStream;

// Result of a memo operation whose owner or memo is missing.
inline constexpr int32_t kMemoMissing = -4;
// Result of LoadIndex when the index element could not be read; the element is then kept as
// it is until the damage is accepted (TMemoManagerBase::AcceptDamagedIndex).
inline constexpr int32_t kMemoIndexDamaged = -5;

// A memo is addressed by owner GUID and index (a field or column number); its format is the
// caller's kind, only stored and compared. Results are 0 for success and kMemoMissing when the
// owner or the memo is missing (output arguments are then empty).
class IMemoManager : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IMemoManager, IInterface, "{A4B0A56E-0277-4D93-B75C-B3A4170B9F13}")

  virtual int32_t LoadIndex() = 0;
  virtual int32_t SaveIndex() = 0;
  virtual void ClearAll() = 0;
  virtual int32_t WriteMemoText(const TGUID& ownerID, int32_t index, const std::string& text,
                                int32_t format) = 0;
  virtual int32_t ReadMemoText(const TGUID& ownerID, int32_t index, std::string& text,
                               int32_t& format) = 0;
  virtual int32_t DeleteMemo(const TGUID& ownerID, int32_t index) = 0;
  virtual int32_t WriteMemoRec(const TGUID& ownerID, int32_t index, const TDataPacket& rec,
                               int32_t format) = 0;
  virtual int32_t ReadMemoRec(const TGUID& ownerID, int32_t index, TDataPacket& rec,
                              int32_t& format) = 0;
  virtual int32_t WriteMemoData(const TGUID& ownerID, int32_t index, const TData& data,
                                int32_t format) = 0;
  // Creates and loads the stored object; the caller owns it.
  virtual int32_t ReadMemoData(const TGUID& ownerID, int32_t index, std::unique_ptr<TData>& data,
                               int32_t& format) = 0;
  virtual int32_t GetMemoFormat(const TGUID& ownerID, int32_t index, int32_t& format) = 0;
  virtual bool HasMemos(const TGUID& ownerID) = 0;
  virtual int32_t ListByFormat(int32_t format, TDataList& list) = 0;
  virtual int32_t DeleteOwner(const TGUID& ownerID) = 0;
  virtual int32_t CopyOwner(const TGUID& desID, const TGUID& souID) = 0;
  virtual int32_t SaveOwnerToStream(const TGUID& ownerID, TStream& stream) = 0;
  virtual int32_t LoadOwnerFromStream(const TGUID& ownerID, TStream& stream) = 0;
  virtual void SaveAllToStream(TStream& stream) = 0;
  virtual void LoadAllFromStream(TStream& stream) = 0;

protected:
  ~IMemoManager() = default;
};

// The element name of a memo: 22 characters from the owner GUID's bytes (base64 digits with
// "(" and ")" for 62 and 63; bytes 0-14 in groups of three, byte 15 as its low, then its high
// four bits), "_" and the index in decimal.
std::string MemoElementName(const TGUID& ownerID, int32_t index);
// The order of the index list: the GUID's bytes as four little-endian signed int32, the
// first that differs decides.
int CompareOwnerID(const TGUID& a, const TGUID& b) noexcept;

// The memo object block: int32 class ID (0: none), int32 L, L bytes of the object's stream
// compressed at the fastest level. Only projects, documents and pages are written ("未知的类型:
// <class>" otherwise); reading an unknown class raises "错误的文件类型". L = 0 reads the object
// from the rest of the stream; every inflate is capped.
void WriteMemoObject(TStream& stream, const TData* data);
std::unique_ptr<TData> ReadMemoObject(TStream& stream);

// What the two managers share: the index list sorted by owner, the element-held memos (data
// memos always; every memo of the storage manager) and the owner and full blocks.
class TMemoManagerBase : public TInterfacedObject, public IMemoManager {
  LUMTREX_CLASS(TMemoManagerBase, TInterfacedObject, IMemoManager)
  friend class TStorageMemoManager;
public:
  // The container must stay open while the manager lives; `indexName` names its index element.
  TMemoManagerBase(ComPtr<IStorageFile> storage, std::string indexName);
  ~TMemoManagerBase() override;

  // Reads the index list from its element (an empty list when there is none). A damaged
  // element is logged and reported, the list stays empty, the answer is kMemoIndexDamaged and
  // SaveIndex leaves the element alone until AcceptDamagedIndex.
  int32_t LoadIndex() override;
  // Replaces the index element by the list; kMemoIndexDamaged (nothing written) while a
  // damaged element is kept.
  int32_t SaveIndex() override;
  void ClearAll() override;
  int32_t DeleteMemo(const TGUID& ownerID, int32_t index) override;
  int32_t WriteMemoData(const TGUID& ownerID, int32_t index, const TData& data,
                        int32_t format) override;
  int32_t ReadMemoData(const TGUID& ownerID, int32_t index, std::unique_ptr<TData>& data,
                       int32_t& format) override;
  int32_t GetMemoFormat(const TGUID& ownerID, int32_t index, int32_t& format) override;
  bool HasMemos(const TGUID& ownerID) override;
  // Clears the list, then one packet per memo of the format (GUID: owner, ID: index), owners
  // in list order, memos in index order.
  int32_t ListByFormat(int32_t format, TDataList& list) override;
  int32_t DeleteOwner(const TGUID& ownerID) override;
  int32_t CopyOwner(const TGUID& desID, const TGUID& souID) override;
  // int32 1, the owner's index record, then for each element-held memo its name, int32 length
  // and bytes; int32 0 alone (answer kMemoMissing) for an owner without memos.
  int32_t SaveOwnerToStream(const TGUID& ownerID, TStream& stream) override;
  // Replaces the owner's memos from an owner block, whatever GUID it was saved under.
  int32_t LoadOwnerFromStream(const TGUID& ownerID, TStream& stream) override;
  // The index list, then each owner's element-held memos as in the owner block.
  void SaveAllToStream(TStream& stream) override;
  void LoadAllFromStream(TStream& stream) override;

  // Lets the next SaveIndex overwrite a damaged index element (the user saves deliberately).
  void AcceptDamagedIndex() noexcept { FIndexDamaged = false; }
  bool IndexDamaged() const noexcept { return FIndexDamaged; }
  const std::string& IndexName() const noexcept { return FIndexName; }
  // The owners' index records, sorted by owner.
  const TNorDataList& List() const noexcept { return FList; }
  IStorageFile* Storage() const noexcept { return FStorage.Get(); }

protected:
  // The owner's record, or none; `at` is its position or where it belongs.
  TMemoIndexsRec* FindOwner(const TGUID& ownerID, int32_t* at = nullptr) const;
  // The owner's record, made when missing.
  TMemoIndexsRec& OwnerRecord(const TGUID& ownerID);
  // Removes the owner's record when it has no entry left.
  void DropIfEmpty(const TGUID& ownerID);
  void WriteElement(const std::string& name, std::string_view bytes);
  // False when the element is missing.
  bool ReadElement(const std::string& name, std::string& bytes);
  void DeleteElementsOf(const TMemoIndexsRec& rec);
  void WriteElementParts(TStream& stream, const TMemoIndexsRec& rec);
  void ReadElementParts(TStream& stream, const TGUID& ownerID, const TMemoIndexsRec& rec);
  // A fresh index record read from the stream (owner GUID as stored).
  static std::unique_ptr<TMemoIndexsRec> ReadIndexRec(TStream& stream);
  // Called for each index record a block brings in, after its elements are written.
  virtual void AdoptRecord(TMemoIndexsRec& rec);

  ComPtr<IStorageFile> FStorage;
  std::string FIndexName;
  TNorDataList FList;
  bool FIndexDamaged = false;
};

// Every memo in an element of its own; index element U+0005 "VQ_DefaultMemoManIndex".
class TStorageMemoManager : public TMemoManagerBase {
  LUMTREX_CLASS(TStorageMemoManager, TMemoManagerBase)
public:
  explicit TStorageMemoManager(ComPtr<IStorageFile> storage);

  int32_t WriteMemoText(const TGUID& ownerID, int32_t index, const std::string& text,
                        int32_t format) override;
  int32_t ReadMemoText(const TGUID& ownerID, int32_t index, std::string& text,
                       int32_t& format) override;
  int32_t WriteMemoRec(const TGUID& ownerID, int32_t index, const TDataPacket& rec,
                       int32_t format) override;
  int32_t ReadMemoRec(const TGUID& ownerID, int32_t index, TDataPacket& rec,
                      int32_t& format) override;

  // The counted text held in a memo's element; kMemoMissing without the element.
  static int32_t ReadElementText(TMemoManagerBase& manager, const TGUID& ownerID, int32_t index,
                                 std::string& text);

protected:
  // Memos a block brings as packets (from a memory manager) move into elements of their own.
  void AdoptRecord(TMemoIndexsRec& rec) override;
};

// Texts (as TStdMemoField) and records (as copies) kept in the index records, so SaveIndex
// writes them all into the one index element; data memos live in elements.
class TMemoryMemoManager : public TMemoManagerBase {
  LUMTREX_CLASS(TMemoryMemoManager, TMemoManagerBase)
public:
  TMemoryMemoManager(ComPtr<IStorageFile> storage, const std::string& defaultFile);

  int32_t WriteMemoText(const TGUID& ownerID, int32_t index, const std::string& text,
                        int32_t format) override;
  int32_t ReadMemoText(const TGUID& ownerID, int32_t index, std::string& text,
                       int32_t& format) override;
  int32_t WriteMemoRec(const TGUID& ownerID, int32_t index, const TDataPacket& rec,
                       int32_t format) override;
  // Texts as ReadMemoRec: the memo field's, or the element's for a memo kept in one.
  // Rec takes the kept copy's content. A memo kept in an element (one that came from a
  // storage manager) is read from it; without the element Rec is cleared.
  int32_t ReadMemoRec(const TGUID& ownerID, int32_t index, TDataPacket& rec,
                      int32_t& format) override;
};

// Moves one owner's memos, or all, of the three managers through one stream (memo, attribute,
// modification, in this order).
class TMemoManagerBuffer : public TInterfacedObject, public IMemoManagerBuffer {
  LUMTREX_CLASS(TMemoManagerBuffer, TInterfacedObject, IMemoManagerBuffer)
public:
  // All three are required.
  TMemoManagerBuffer(ComPtr<IMemoManager> memo, ComPtr<IMemoManager> attrib,
                     ComPtr<IMemoManager> modify);
  void SaveOwner(const TGUID& ownerID, TStream& stream) override;
  void LoadOwner(const TGUID& ownerID, TStream& stream) override;
  void SaveAll(TStream& stream) override;
  void LoadAll(TStream& stream) override;

  IMemoManager* Memo() const noexcept { return FMemo.Get(); }
  IMemoManager* Attrib() const noexcept { return FAttrib.Get(); }
  IMemoManager* Modify() const noexcept { return FModify.Get(); }

protected:
  TMemoManagerBuffer() = default;
  ComPtr<IMemoManager> FMemo;
  ComPtr<IMemoManager> FAttrib;
  ComPtr<IMemoManager> FModify;
};

// A memo buffer over a temporary container of its own (the clipboard's): a "clip" temporary
// file opened with mode 4, three memory managers on it. The file goes with the buffer.
class TMemoManagerCliper : public TMemoManagerBuffer {
  LUMTREX_CLASS(TMemoManagerCliper, TMemoManagerBuffer)
public:
  // Raises when no container can be made.
  TMemoManagerCliper();
  ~TMemoManagerCliper() override;
  const std::string& FileName() const noexcept { return FFileName; }

private:
  std::string FFileName;
  ComPtr<IStorageFile> FStorage;
};

// A buffer over the three managers; none when any of them is missing.
ComPtr<IMemoManagerBuffer> MemoManagerBufferOf(IMemoManager* memo, IMemoManager* attrib,
                                               IMemoManager* modify);
// CopyOwner on the page's attribute, memo and modification manager (each when it has one); 0.
int32_t CopyMemo(TDataPageBase& page, const TGUID& desUniqID, const TGUID& souUniqID);
