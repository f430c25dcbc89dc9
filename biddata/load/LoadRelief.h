// How much memory relief a bid load needs at a document boundary. Unloading a finished document
// (writing it into its compressed memory copy) costs time in proportion to its size, and the
// memory it frees lowers the load's peak only where the rest of the load reuses it: freed heap
// stays with the process. So the relief frees what the rest of the load would otherwise add
// above the limit, and no more: nothing while the load's peak stays below the limit, nothing
// once nothing more is to come, and otherwise the oldest finished documents until their memory
// covers the excess.
//
// What a load holds at a boundary: the rows of the documents so far, and the text block of the
// file read last, which the next file's text is written into. So the peak still to come is
// estimated from the working set, the XML still to read and the memory the rows take per byte
// of XML, beside what the text block must grow by for a larger file to come. The rows' rate is
// measured from the first boundary after at least 1 MiB of document files was read (what a load
// takes once, the templates, the prototypes, the text block and the heap a file's parse leaves
// behind, is in the working set by then: counted per byte it would start the relief where the
// load stays far below the limit) once at least 1 MiB more was read, and while nothing was
// unloaded; then kept, as after a relief the working set no longer grows with what is read. A
// rate measured over a few files still carries some of what the load took once, and projected
// over many more files still to come it overstates the peak: the relief acts once the rate was
// measured over as much XML as is still to come, or earlier where the next two files could take
// the working set past the limit. The
// text block's growth is left out of it, and what the block holds per byte of XML is measured
// from the files read. The last file read gives its text back as it is walked (where the load
// says so), so the load ends with its rows and little of that text: at least the text of the
// smallest file still to come.
//
// A document unloaded frees its rows but keeps a compressed copy; what a copy takes per byte of
// its rows is measured from the copies made (half until one was). Memory freed and not yet taken
// again counts against what is to come: what the working set has grown less than the reading
// would have grown it was taken from the freed memory, the rest of that is still free. The plan
// keeps a margin for what it does not see: it starts once the peak comes within a sixty-fourth
// of the limit, and then unloads what keeps it a thirty-second below.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

class TDoc;

class TLoadRelief {
public:
  // The size of a document's memory copy, in bytes (TDoc::InnerDataBytes; a test's stand-in).
  using TCopyBytes = std::function<int64_t(const TDoc&)>;

  // `limitKb` 0 switches the relief off; `fileBytes` are the sizes of the document files the
  // load will read; `lastTextGoesBack` whether the last file read gives its text back as it is
  // walked.
  TLoadRelief(int64_t limitKb, const std::vector<int64_t>& fileBytes, bool lastTextGoesBack = true,
              TCopyBytes copyBytes = {});

  // A document's own XML file of `bytes` was read into a text of `textBytes`: `doc` holds what
  // it gave.
  void Read(TDoc* doc, int64_t bytes, int64_t textBytes = 0);
  // Groups of documents that go together, oldest first, each a document preceded by its related
  // document.
  using TCandidates = std::vector<std::vector<TDoc*>>;
  // Of the candidates, those to unload now, with the working set at `workingSetKb` (read at a
  // document boundary); `candidates` is asked only when something is to be unloaded. Documents
  // that are not loaded, or hold no XML of their own, are passed over.
  std::vector<TDoc*> Plan(int64_t workingSetKb, const std::function<TCandidates()>& candidates);
  std::vector<TDoc*> Plan(int64_t workingSetKb, const TCandidates& candidates) {
    return Plan(workingSetKb, [&] { return candidates; });
  }

  bool On() const noexcept { return FLimitKb > 0; }
  // Whether the rows of the largest file still to come (and its text) could take the working
  // set `workingSetKb` past the limit before memory unloaded now comes back (the unloading runs
  // beside the load): then the load waits for it.
  bool NearLimit(int64_t workingSetKb) const noexcept;
  // The memory the rows take per byte of XML, in KB (0 until measured).
  double KbPerXmlByte() const noexcept { return FKbPerByte; }
  // The peak the load would reach from `workingSetKb` at a boundary without more relief, in KB
  // (the working set itself until the rate is measured).
  double PeakToComeKb(int64_t workingSetKb) const { return Estimate(workingSetKb).PeakKb; }

private:
  struct TEstimate {
    double PeakKb;   // the peak still to come
    double TakesKb;  // what the rest of the load takes beyond the memory still free
  };
  TEstimate Estimate(int64_t workingSetKb) const;
  // The limit less a thirty-second, for what the plan does not see once it unloads documents
  // (their copies are made while their rows are still held, and the memory they free is not all
  // taken again): what a relief aims below.
  double PlannedLimitKb() const noexcept { return double(FLimitKb) - double(FLimitKb) / 32.0; }
  // Above this peak the relief starts: while nothing was unloaded, the limit less a sixty-fourth
  // (the rate, measured over as much XML as is still to come, sees the rest).
  double ActsAboveKb() const noexcept { return FRelieved ? PlannedLimitKb() : double(FLimitKb) - double(FLimitKb) / 64.0; }
  // Of the files still to come (no more than the XML still to come, where files were read in
  // pieces of other sizes).
  int64_t LargestToCome() const noexcept {
    return FToCome.empty() ? 0 : std::min(FToCome.rbegin()->first, FPendingBytes);
  }
  int64_t SmallestToCome() const noexcept { return FToCome.empty() ? 0 : std::min(FToCome.begin()->first, FPendingBytes); }
  double TextPerByte() const noexcept;
  // What the text block must grow by for the largest file to come, in KB.
  double TextGrowthKb() const noexcept;
  // What the largest file to come adds to the working set (its rows, the text block's growth).
  double NextFileKb() const noexcept;
  // Whether two such files could take the working set past the limit less its margin.
  bool WithinTwoFiles(int64_t workingSetKb) const noexcept;
  // What the documents unloaded so far freed, their copies taken off, in KB.
  double FreedKb() const;
  // What unloading `doc` would free, in KB.
  double FreesKb(const TDoc& doc, double copyShare) const;
  double CopyShare() const;

  int64_t FLimitKb;
  bool FLastTextGoesBack;
  TCopyBytes FCopyBytes;
  std::map<int64_t, int> FToCome;  // sizes of the files still to come, with their counts
  int64_t FPendingBytes = 0;
  int64_t FReadBytes = 0;
  int64_t FTextRead = 0;       // the texts of the files read, in bytes
  int64_t FBytesWithText = 0;  // the XML those texts came from
  int64_t FHeldText = 0;       // the text block: the largest text read
  int64_t FBaseKb = -1;        // the working set where the rate is measured from (-1: not yet)
  int64_t FBaseBytes = 0;      // the XML read by then
  int64_t FBaseText = 0;       // the text block then
  double FKbPerByte = 0;
  bool FRelieved = false;  // something was unloaded: the rate is kept from then on
  std::unordered_map<const TDoc*, int64_t> FDocBytes;
  std::vector<const TDoc*> FUnloaded;  // the documents planned for unloading, in order
};
