#include "biddata/load/LoadRelief.h"

#include <algorithm>

#include "doc/model/Doc.h"

namespace {
// Below this much XML read since the first boundary the memory a byte takes is not yet known: a
// small file's own tables would count as if every byte took as much.
constexpr int64_t kRateFromBytes = int64_t{1} << 20;
// What a memory copy takes of its document's rows until a copy was measured.
constexpr double kCopyShareUnmeasured = 0.5;
}  // namespace

TLoadRelief::TLoadRelief(int64_t limitKb, const std::vector<int64_t>& fileBytes, bool lastTextGoesBack,
                         TCopyBytes copyBytes)
    : FLimitKb(std::max<int64_t>(limitKb, 0)), FLastTextGoesBack(lastTextGoesBack), FCopyBytes(std::move(copyBytes)) {
  if (!FCopyBytes) FCopyBytes = [](const TDoc& doc) { return doc.InnerDataBytes(); };
  for (int64_t bytes : fileBytes)
    if (bytes > 0) {
      ++FToCome[bytes];
      FPendingBytes += bytes;
    }
}

void TLoadRelief::Read(TDoc* doc, int64_t bytes, int64_t textBytes) {
  if (bytes <= 0) return;
  FReadBytes += bytes;
  FPendingBytes = std::max<int64_t>(FPendingBytes - bytes, 0);
  if (auto it = FToCome.find(bytes); it != FToCome.end() && --it->second == 0) FToCome.erase(it);
  if (FPendingBytes == 0) FToCome.clear();
  if (textBytes > 0) {
    FTextRead += textBytes;
    FBytesWithText += bytes;
    FHeldText = std::max(FHeldText, textBytes);
  }
  if (doc) FDocBytes[doc] += bytes;
}

// Text bytes per byte of XML: as measured, else as much (a text already in UTF-8).
double TLoadRelief::TextPerByte() const noexcept {
  return FBytesWithText > 0 ? double(FTextRead) / double(FBytesWithText) : 1.0;
}

double TLoadRelief::TextGrowthKb() const noexcept {
  return std::max(0.0, TextPerByte() * double(LargestToCome()) - double(FHeldText)) / 1024.0;
}

// Of the rows of the documents whose copies were made, what the copies take.
double TLoadRelief::CopyShare() const {
  double rows = 0, copies = 0;
  for (const TDoc* d : FUnloaded) {
    if (d->LoadedTables()) continue;  // still being unloaded
    auto it = FDocBytes.find(d);
    if (it == FDocBytes.end()) continue;
    rows += FKbPerByte * double(it->second);
    copies += double(FCopyBytes(*d)) / 1024.0;
  }
  return rows > 0 ? std::clamp(copies / rows, 0.0, 1.0) : kCopyShareUnmeasured;
}

double TLoadRelief::FreesKb(const TDoc& doc, double copyShare) const {
  auto it = FDocBytes.find(&doc);
  return it == FDocBytes.end() ? 0.0 : FKbPerByte * double(it->second) * (1.0 - copyShare);
}

double TLoadRelief::FreedKb() const {
  const double share = CopyShare();
  double freed = 0;
  for (const TDoc* d : FUnloaded) {
    auto it = FDocBytes.find(d);
    if (it == FDocBytes.end()) continue;
    const double rows = FKbPerByte * double(it->second);
    freed += d->LoadedTables() ? rows * (1.0 - share) : std::max(0.0, rows - double(FCopyBytes(*d)) / 1024.0);
  }
  return freed;
}

TLoadRelief::TEstimate TLoadRelief::Estimate(int64_t workingSetKb) const {
  const double ws = double(workingSetKb);
  if (FBaseKb < 0 || FPendingBytes == 0) return {ws, 0.0};
  // Without any relief the working set would stand at `unrelieved`; what it stands below that
  // was taken from freed memory.
  const double unrelieved = double(FBaseKb) + FKbPerByte * double(FReadBytes - FBaseBytes) +
                            double(FHeldText - FBaseText) / 1024.0;
  const double freed = FreedKb();
  const double stillFree = freed - std::clamp(unrelieved - ws, 0.0, freed);
  const double growth = TextGrowthKb();
  // The rest of the load takes the rows of what is to come and the text block's growth, first
  // from memory still free. The peak comes at its end, with the text of the last file gone
  // back, or at the end of the file before it, with the text still there.
  const double takes = std::max(0.0, FKbPerByte * double(FPendingBytes) + growth - stillFree);
  const double backAtEnd = FLastTextGoesBack ? TextPerByte() * double(SmallestToCome()) / 1024.0 : 0.0;
  const double beforeLast =
      ws + std::max(0.0, FKbPerByte * double(FPendingBytes - SmallestToCome()) + growth - stillFree);
  return {std::max(ws + takes - backAtEnd, beforeLast), takes};
}

std::vector<TDoc*> TLoadRelief::Plan(int64_t workingSetKb, const std::function<TCandidates()>& candidates) {
  if (!On() || FReadBytes < kRateFromBytes) return {};
  if (FBaseKb < 0) {
    FBaseKb = workingSetKb;
    FBaseBytes = FReadBytes;
    FBaseText = FHeldText;
  }
  const int64_t measured = FReadBytes - FBaseBytes;
  if (!FRelieved) {
    if (measured < kRateFromBytes) return {};
    const double rows = double(workingSetKb - FBaseKb) - double(FHeldText - FBaseText) / 1024.0;
    FKbPerByte = std::max(0.0, rows / double(measured));
  }
  if (FPendingBytes == 0) return {};  // nothing to come: nothing lowers the peak
  // Freeing more than the rest of the load takes cannot lower its peak.
  const TEstimate e = Estimate(workingSetKb);
  if (e.PeakKb <= ActsAboveKb()) return {};
  const double need = std::min(e.PeakKb - PlannedLimitKb(), e.TakesKb);
  if (need <= 0) return {};
  // A rate measured over a few files still carries what the load took once (the first files'
  // pages, the heap's growth): projected over many more files to come it overstates the peak.
  // Until it was measured over as much XML as is still to come, the relief waits, unless the
  // next two files could take the working set past the limit.
  if (!FRelieved && measured < FPendingBytes && !WithinTwoFiles(workingSetKb)) return {};
  const double share = CopyShare();
  std::vector<TDoc*> docs;
  double freed = 0;
  for (const std::vector<TDoc*>& group : candidates()) {
    if (freed >= need) break;
    for (TDoc* d : group) {
      if (!d || !d->LoadedTables() || !FDocBytes.count(d)) continue;
      if (std::find(FUnloaded.begin(), FUnloaded.end(), d) != FUnloaded.end()) continue;
      freed += FreesKb(*d, share);
      docs.push_back(d);
    }
  }
  if (!docs.empty()) FRelieved = true;
  FUnloaded.insert(FUnloaded.end(), docs.begin(), docs.end());
  return docs;
}

double TLoadRelief::NextFileKb() const noexcept {
  return FKbPerByte * double(std::min(LargestToCome(), FPendingBytes)) + TextGrowthKb();
}

bool TLoadRelief::WithinTwoFiles(int64_t workingSetKb) const noexcept {
  return double(workingSetKb) + 2 * NextFileKb() > PlannedLimitKb();
}

bool TLoadRelief::NearLimit(int64_t workingSetKb) const noexcept {
  if (!On() || FPendingBytes == 0) return false;
  return double(workingSetKb) + NextFileKb() > PlannedLimitKb();
}
