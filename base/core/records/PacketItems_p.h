// Reading the items of a packet list into fresh packets, shared by the list classes and the
// object-list helpers (this folder only). The caller hands the items over when all were read.
#pragma once

#include <memory>
#include <vector>

#include "base/core/records/DataList.h"

// An int32 count, then that many packets of `packetClass` read by LoadFromStream. Raises
// EReadError for a negative count, or for a count beyond the bytes left when an item reads
// no bytes at all (so a forged count cannot make it loop or allocate without end).
std::vector<std::unique_ptr<TDataPacket>> ReadPacketItems(TStream& stream, const TClassInfo* packetClass);

// One packet of `packetClass` per element child of `container`, read by XMLDecode. Raises
// Exception when there is an element child but no class.
std::vector<std::unique_ptr<TDataPacket>> DecodePacketItems(platform::XmlNode container,
                                                            const TClassInfo* packetClass);

// The packet header fields and MaxID of a list, kept to put it back after a failed load.
struct TDataList::THeaderSnapshot {
  int32_t loadVersion, id, status, maxID;
  std::unique_ptr<TGUID> guid;
};
