// A zip package being written: parts given whole or produced piece by piece. Commit writes the
// parts in the order they were added, and a produced part is made only when its turn comes, so
// at most one is in memory: one up to a limit is made whole and deflated in one call of
// libdeflate (about twice as fast as zlib at the same level, and no smaller); a larger one is
// compressed by libzip while it is produced, so it never sits in memory whole. The archive is
// written aside and renamed over the file at Commit; a package dropped before (or a failed
// Commit) leaves no file and an existing file untouched.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

namespace sheetserver {

// Makes the text of one part in pieces.
class TPartProducer {
public:
  virtual ~TPartProducer() = default;
  // Appends the next piece to `out` (at least some bytes unless the part is complete); false
  // once the whole part has been produced. May raise; the package then fails.
  virtual bool Produce(std::string& out) = 0;
};

class TZipPackage {
public:
  // The bytes up to which a produced part is made whole before it is deflated.
  static constexpr size_t kWholePartLimit = size_t(32) << 20;

  // Raises ESheetError when the archive cannot be started.
  explicit TZipPackage(const std::string& fileName, size_t wholePartLimit = kWholePartLimit);
  ~TZipPackage();
  TZipPackage(const TZipPackage&) = delete;
  TZipPackage& operator=(const TZipPackage&) = delete;

  void AddPart(const std::string& name, std::string content);
  void AddPart(const std::string& name, std::unique_ptr<TPartProducer> producer);
  // Writes the archive; raises ESheetError (naming the cause) when it cannot be completed.
  void Commit();

  // The deflate level of every part.
  static constexpr int kDeflateLevel = 6;

  struct TStream;
  struct TShared;

private:
  void Add(const std::string& name, zip_source_t* source);

  std::string FFileName;
  std::shared_ptr<TShared> FShared;
  zip_t* FZip = nullptr;
  std::deque<std::string> FTexts;                // kept until the archive is written
  std::vector<std::shared_ptr<TStream>> FStreams;  // their failures are read after Commit
};

}  // namespace sheetserver
