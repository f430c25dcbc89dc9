#include "biddata/load/ReadAhead.h"

#include <system_error>
#include <utility>

TReadAhead::TReadAhead(TRead read) : FRead(std::move(read)) {}

TReadAhead::~TReadAhead() { Drop(); }

bool TReadAhead::Start(size_t index, platform::XmlDocument&& recycle) {
  Drop();
  FRecycle = std::move(recycle);
  FStop.store(false, std::memory_order_relaxed);
  FIndex = index;
  try {
    FThread = std::thread([this, index] {
      try {
        FRead(index, FDoc, &FRecycle, FStop);
      } catch (...) {
        FFailure = std::current_exception();
      }
      FRecycle.Clear();
    });
  } catch (const std::system_error&) {
    FIndex.reset();
    FRecycle.Clear();
    return false;
  }
  return true;
}

void TReadAhead::Wait() noexcept {
  if (FThread.joinable()) FThread.join();
}

platform::XmlDocument TReadAhead::Take() {
  Wait();
  FIndex.reset();
  if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
  return std::exchange(FDoc, platform::XmlDocument());
}

size_t TReadAhead::HeldTextBytes() noexcept {
  Wait();
  return FIndex && !FFailure ? FDoc.TextBytes() : 0;
}

void TReadAhead::Drop() noexcept {
  FStop.store(true, std::memory_order_relaxed);
  Wait();
  FIndex.reset();
  FFailure = nullptr;
  FDoc.Clear();
}
