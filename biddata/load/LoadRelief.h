// How much memory relief a bid load needs at a document boundary. Unloading a finished document
// (writing it into its compressed memory copy) costs time in proportion to its size, and the
// memory it frees lowers the load's peak only where the rest of the load reuses it: freed heap
// stays with the process. So the relief frees what the rest of the load would otherwise add
// above the limit, and no more: nothing while the working set and the memory still to come
// stay below the limit, nothing once nothing more is to come, and otherwise the oldest finished
// documents until their memory covers the excess.
//
// The memory still to come is estimated from the XML still to read and the memory the load has
// taken per byte of XML: measured from the first boundary after at least 1 MiB of document files
// was read (what a load takes once, the templates, the prototypes, the text buffer the files
// share and the heap a file's parse leaves behind, is in the working set by then: counted per
// byte it would start the relief where the load stays far below the limit) once at least 1 MiB
// more was read, and while nothing was unloaded;
// then kept, as after a relief the working set no longer grows with what is read. Memory freed and
// not yet taken again counts against it: what the working set has grown less than the reading
// would have grown it was taken from the freed memory, the rest of that is still free. While a
// file is still to come, the peak stands above the working set of its boundary by what the
// largest file takes as it is read (its text and parse beside the rows already loaded), counted
// at the same rate: more than a file read a part at a time takes, which leaves room for what
// the estimate does not see (the compressed copies of the documents unloaded, freed memory the
// heap cannot hand out again).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class TDoc;

class TLoadRelief {
public:
  // `limitKb` 0 switches the relief off; `pendingXmlBytes` is the XML the load will read (its
  // document files), `largestFileBytes` that of the largest of them.
  TLoadRelief(int64_t limitKb, int64_t pendingXmlBytes, int64_t largestFileBytes = 0) noexcept;

  // A document's own XML file of `bytes` was read: `doc` holds what it gave.
  void Read(TDoc* doc, int64_t bytes);
  // Of the candidates (groups that go together, oldest first, each a document preceded by its
  // related document), those to unload now, with the working set at `workingSetKb` (read at a
  // document boundary). Documents that are not loaded, or hold no XML of their own, are passed
  // over.
  std::vector<TDoc*> Plan(int64_t workingSetKb, const std::vector<std::vector<TDoc*>>& candidates);

  bool On() const noexcept { return FLimitKb > 0; }
  // Whether the rows of the largest file still to come could take the working set
  // `workingSetKb` past the limit before memory unloaded now comes back (the unloading runs
  // beside the load): then the load waits for it.
  bool NearLimit(int64_t workingSetKb) const noexcept {
    return On() && double(workingSetKb) + FKbPerByte * double(std::min(FLargestBytes, FPendingBytes)) > double(FLimitKb);
  }
  // The memory the load takes per byte of XML, in KB (0 until a document was read).
  double KbPerXmlByte() const noexcept { return FKbPerByte; }

private:
  int64_t FLimitKb;
  int64_t FBaseKb = -1;      // the working set where the rate is measured from (-1: not yet)
  int64_t FBaseBytes = 0;    // the XML read by then
  int64_t FPendingBytes;
  int64_t FLargestBytes;
  int64_t FReadBytes = 0;
  double FKbPerByte = 0;
  bool FRelieved = false;  // something was unloaded: the rate is kept from then on
  double FFreedKb = 0;     // what the documents unloaded so far held
  std::unordered_map<const TDoc*, int64_t> FDocBytes;
};
