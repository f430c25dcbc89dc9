#include "biddata/load/LoadRelief.h"

#include <algorithm>

#include "doc/model/Doc.h"

namespace {
// Below this much XML read since the first boundary the memory a byte takes is not yet known: a
// small file's own tables would count as if every byte took as much.
constexpr int64_t kRateFromBytes = int64_t{1} << 20;
}  // namespace

TLoadRelief::TLoadRelief(int64_t limitKb, int64_t pendingXmlBytes, int64_t largestFileBytes) noexcept
    : FLimitKb(std::max<int64_t>(limitKb, 0)), FPendingBytes(std::max<int64_t>(pendingXmlBytes, 0)),
      FLargestBytes(std::clamp<int64_t>(largestFileBytes, 0, FPendingBytes)) {}

void TLoadRelief::Read(TDoc* doc, int64_t bytes) {
  if (bytes <= 0) return;
  FReadBytes += bytes;
  FPendingBytes = std::max<int64_t>(FPendingBytes - bytes, 0);
  if (doc) FDocBytes[doc] += bytes;
}

std::vector<TDoc*> TLoadRelief::Plan(int64_t workingSetKb, const std::vector<std::vector<TDoc*>>& candidates) {
  if (!On() || FReadBytes < kRateFromBytes) return {};
  if (FBaseKb < 0) {
    FBaseKb = workingSetKb;
    FBaseBytes = FReadBytes;
  }
  const int64_t measured = FReadBytes - FBaseBytes;
  if (!FRelieved) {
    if (measured < kRateFromBytes) return {};
    FKbPerByte = std::max(0.0, double(workingSetKb - FBaseKb) / double(measured));
  }
  // Without any relief the working set would stand at `unrelieved`; what it stands below that
  // was taken from freed memory.
  const double unrelieved = double(FBaseKb) + FKbPerByte * double(measured);
  const double taken = std::clamp(unrelieved - double(workingSetKb), 0.0, FFreedKb);
  const double stillFree = FFreedKb - taken;
  const double held = FPendingBytes > 0 ? FKbPerByte * double(std::min(FLargestBytes, FPendingBytes)) : 0.0;
  const double toCome = std::max(0.0, FKbPerByte * double(FPendingBytes) + held - stillFree);
  const double need = std::min(double(workingSetKb) + toCome - double(FLimitKb), toCome);
  if (need <= 0) return {};
  std::vector<TDoc*> docs;
  double freed = 0;
  for (const std::vector<TDoc*>& group : candidates) {
    if (freed >= need) break;
    for (TDoc* d : group) {
      if (!d || !d->LoadedTables()) continue;
      auto it = FDocBytes.find(d);
      if (it == FDocBytes.end()) continue;
      freed += FKbPerByte * double(it->second);
      docs.push_back(d);
    }
  }
  if (!docs.empty()) {
    FRelieved = true;
    FFreedKb += freed;
  }
  return docs;
}
