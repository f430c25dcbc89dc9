// Small helpers shared by the bid-file pre-check, the project header and the loader: an XML
// attribute as text, unpacking and probing bid archives, creating and deleting folder trees;
// and (ProjectTree.h) the parent and root of a document in the project tree.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/core/services/UiServices.h"
#include "biddata/model/ProjectTree.h"
#include "platform/xml/XmlDom.h"

class TDoc;
namespace platform {
class ZipArchive;
}

// The attribute's text; empty when `name` is empty or the element has no such attribute.
std::string GetAttrText(platform::XmlNode element, std::string_view name);

// Overwrite modes of UnZipToDir.
inline constexpr int32_t kUnzipOverwriteNever = 0;
inline constexpr int32_t kUnzipOverwriteAlways = 1;

// A real bid file's entries compress at most a few dozen times; an entry of more than 1 MiB that
// inflates more than this many times its stored size is refused as a hostile archive.
inline constexpr uint32_t kBidEntryRatioLimit = 200;

// A real bid file's elements carry a few attributes each; a tree node costs about 64 bytes, so
// an entry of mostly empty elements ("<a/>" is 4 bytes) would take 16 times its size or more in
// memory. Bid XML with more than kBidDenseElementCount elements and fewer than
// kBidMinBytesPerElement bytes for each is refused before it is parsed.
inline constexpr size_t kBidMinBytesPerElement = 12;
inline constexpr size_t kBidDenseElementCount = 100000;

// Raises platform::EXmlParseError when `xml` has too many elements for its size (above).
void RefuseDenseXml(std::string_view xml);

// Parses the archive's entry `index` into `doc`: inflated and converted piece by piece into the
// text the parser works in (see platform::XmlPieceReader, whose `recycle` document hands its
// memory on); XML far denser than bid data is refused before it is parsed. Raises
// platform::EZipError for a damaged entry or one beyond the caps, platform::EXmlParseError
// for XML that is refused or not well formed. With `partBytes` a large plain text is parsed a
// part at a time (platform::XmlDocument::InParts). Once `stop` is set the read ends early,
// raising TBidReadStopped.
void ReadBidXml(const platform::ZipArchive& archive, size_t index, platform::XmlDocument& doc,
                platform::XmlDocument* recycle = nullptr, size_t partBytes = 0,
                const std::atomic<bool>* stop = nullptr);
struct TBidReadStopped {};

// The same count over bid XML arriving in pieces (an archive entry as it is inflated).
class TDenseXmlCount {
public:
  void Add(std::string_view piece);
  // Raises as RefuseDenseXml for all the pieces added.
  void Check() const;

private:
  size_t FElements = 0;
  size_t FSize = 0;
  bool FOpen = false;  // the last piece ended with "<"
};

// The reason given for a folder that cannot be made.
inline constexpr const char* kForceDirFailedText = "创建目录出错，请确认输入的目录中无特殊字符！";

// Unpacks every entry of the archive below `Folder` (made first with ForceDirPath; when that
// fails false with the reason kForceDirFailedText). Entries that would land outside the
// folder (absolute names, "..", links) refuse the whole archive before anything is written.
// With kUnzipOverwriteNever existing files are kept. False when the archive cannot be read or
// is refused; the reason then goes to `error` when given. Archives with a password are not
// supported: a non-empty `Password` gives false. A `RatioLimit` above 0 refuses entries that
// inflate beyond it (see ZipArchive::SetRatioLimit).
bool UnZipToDir(const std::string& ZipFile, const std::string& Folder,
                const std::string& Password, int32_t OverwriteMode, std::string* error = nullptr,
                uint32_t RatioLimit = 0);

// True when an entry's name equals `EntryName` ignoring letter case. Reads the directory only;
// `Folder` and `Password` are accepted for the callers' sake and not needed. Raises
// platform::EZipError when the archive cannot be read.
bool ZipHasEntry(const std::string& ZipFile, std::string_view EntryName,
                 const std::string& Folder = {}, const std::string& Password = {});

// Makes the folder with its missing parents ("\" and "/" both separate); true when it exists
// afterwards.
bool ForceDirPath(const std::string& Path);

// Deletes the folder with everything in it. Links are removed as links and never followed, so
// nothing outside the folder is touched. False at once when the folder cannot be listed (it
// does not exist); else whether the folder itself was removed.
bool DeleteDirTree(const std::string& Folder);
