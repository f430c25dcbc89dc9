// The memo buffer of the document layer as records see it: memos, attributes and modification
// histories stored under their owner's GUID. Records only move one owner's data between two
// buffers (TDataPacket::CopyMemoBuffer); the document layer implements it.
#pragma once

#include "platform/objects/Guid.h"
#include "platform/objects/Interface.h"

class TStream;

class IMemoManagerBuffer : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IMemoManagerBuffer, IInterface, "{5204E3BC-158A-47D5-81B9-8CC4D4D64628}")

  // Writes the data held for `ownerID` to `stream`.
  virtual void SaveOwner(const TGUID& ownerID, TStream& stream) = 0;
  // Stores the data in `stream` (from its position) under `ownerID`.
  virtual void LoadOwner(const TGUID& ownerID, TStream& stream) = 0;
  // Writes and reads everything the buffer holds.
  virtual void SaveAll(TStream& stream) = 0;
  virtual void LoadAll(TStream& stream) = 0;

protected:
  ~IMemoManagerBuffer() = default;
};
