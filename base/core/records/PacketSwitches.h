// The switches that change how records are written and read. Each thread has its own set, so
// a worker reading packets never sees a switch the GUI thread set around a document load.
// Every top-level load or save that changes a switch holds a TPacketSwitchGuard, which puts
// all of them back when it ends, also when the load fails.
#pragma once

struct TPacketSwitches {
  // Packet streams carry the int32 version first (on from start-up). Loaders of old pages
  // and documents turn it off while they read data written before versions existed.
  bool PacketVersionInStream = true;
  // XML writers also write default values (0, the empty text, "FALSE"); off at start-up.
  bool XmlNoDefault = false;
  // Above 0 while a CloneFrom runs: copies then take GUIDs and memo data too.
  int CloneDepth = 0;
  // The last project header read carried the alternative magic: records inside its pages
  // carry their versions whatever the page's own version says.
  bool AltHeaderMagic = false;
  // Pages read meanwhile do not run their INITIAL macro function (templates, clipboard data,
  // stored values: data never becomes code).
  bool SuppressPageInitial = false;
  // A document is written into memory to be read back by this process (unmounting): records
  // may leave out what they keep at its defaults.
  bool MemoryCopy = false;
};

// The switches of the calling thread.
inline thread_local TPacketSwitches PacketSwitches;

// Restores the calling thread's switches, as they were at construction, on destruction.
class TPacketSwitchGuard {
public:
  TPacketSwitchGuard() noexcept : FSaved(PacketSwitches) {}
  ~TPacketSwitchGuard() { PacketSwitches = FSaved; }
  TPacketSwitchGuard(const TPacketSwitchGuard&) = delete;
  TPacketSwitchGuard& operator=(const TPacketSwitchGuard&) = delete;

private:
  TPacketSwitches FSaved;
};

// Raises CloneDepth for its lifetime.
class TCloneDepthScope {
public:
  TCloneDepthScope() noexcept { ++PacketSwitches.CloneDepth; }
  ~TCloneDepthScope() { --PacketSwitches.CloneDepth; }
  TCloneDepthScope(const TCloneDepthScope&) = delete;
  TCloneDepthScope& operator=(const TCloneDepthScope&) = delete;
};
