// Reads the next document file of a bid load on a thread of its own while the load walks the
// current one: inflating, converting and scanning a file is about two fifths of a load, and the
// walk never needs the file before the load reaches it. One file at a time is read ahead; the
// archive is read by one thread at a time, since the loader waits for the read in flight
// before it reads the archive itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "platform/xml/XmlDom.h"

class TReadAhead {
public:
  // Reads entry `index` into `doc`, writing its text into the memory of `recycle`; raises what
  // the read raises. Once `stop` is set it may end early, raising anything.
  using TRead = std::function<void(size_t index, platform::XmlDocument& doc, platform::XmlDocument* recycle,
                                   const std::atomic<bool>& stop)>;

  explicit TReadAhead(TRead read);
  // Stops the read in flight and waits for it.
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // Starts reading `index` into the memory of `recycle`; what was read ahead before and not
  // taken is dropped. False when no thread could be had: nothing is read then.
  bool Start(size_t index, platform::XmlDocument&& recycle);
  // Returns once the read in flight, if any, is done.
  void Wait() noexcept;
  // Whether `index` is being read or was read and not taken.
  bool Holds(size_t index) const noexcept { return FIndex == index; }
  // The document read ahead, once its read is done; raises the read's failure. Holds nothing
  // afterwards.
  platform::XmlDocument Take();
  // The text the finished read holds, in bytes (0 when it failed or nothing is held). Waits
  // for the read in flight.
  size_t HeldTextBytes() noexcept;
  // Stops the read in flight and drops what it read.
  void Drop() noexcept;

private:
  TRead FRead;
  std::optional<size_t> FIndex;
  platform::XmlDocument FDoc;
  platform::XmlDocument FRecycle;
  std::exception_ptr FFailure;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};
