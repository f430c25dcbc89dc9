// TSearchFile walks a folder, optionally with all its sub-folders, and reports every file that
// matches a mask through OnFindFile; the table-type dialog lists the templates of the template
// folder with it.
//
// On Linux the names are reported as they lie on disk, also without CaseSensi (lower-cased
// paths would not exist on a case-sensitive file system), and masks match ignoring letter
// case. Hidden files and folders are those whose name starts with ".".
#pragma once

#include <functional>
#include <string>

class TSearchFile {
public:
  // Called for each file found, with its full path.
  using TFineFileEvent = std::function<void(TSearchFile* Sender, const std::string& FileName)>;
  using TNotifyEvent = std::function<void(TSearchFile* Sender)>;

  // True once a stop was asked for; stays so until the next StartSearch.
  bool Stop() const noexcept { return FStop; }
  // Asks for a stop, whatever the value (handlers run during a search may call it).
  void SetStop(bool) noexcept { FStop = true; }

  bool IncludeSub = false;  // sub-folders are searched too
  std::string FilePath;     // the folder to search ("/" or "\" separated)
  std::string FileName;     // the mask, such as "*.MBT"
  // Kept for the callers that set it; names are always reported as on disk (see above).
  bool CaseSensi = false;
  TNotifyEvent OnEndSearch;
  TFineFileEvent OnFindFile;

  // Runs a whole search on the calling thread, then fires OnEndSearch (also after a stop).
  // Pending events are processed before every entry, so other handlers run mid-search; a
  // StartSearch made by one of them while a search runs is refused: it returns false and does
  // nothing. A folder that cannot be listed yields no files and no error; an exception raised
  // by OnFindFile stops the search quietly.
  bool StartSearch();

  // True while a search runs.
  bool Searching() const noexcept { return FSearching; }

private:
  void SearchFolder(std::string folder, int depth);

  bool FStop = false;
  bool FSearching = false;
};
