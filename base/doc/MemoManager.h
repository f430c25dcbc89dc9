// Memo managers: what does not fit into a record's own fields hangs off the record's GUID,
// addressed by owner GUID, index (field or column number) and format (a caller's kind).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/core/records/MemoManagerBuffer.h"
#include "platform/Guid.h"
#include "platform/Interface.h"

class TData;
class TDataList;
class TDataPacket;
class TStream;

// Result of a memo operation whose owner or memo is missing.
inline constexpr int32_t kMemoMissing = -4;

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
