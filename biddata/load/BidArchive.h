// ZWQX archives: a zip holding the bid file «招标控制价.ZWQ». The program and the check tool
// open them the same way: the entry is copied into a fresh folder and that copy is loaded.
#pragma once

#include <atomic>
#include <string>

namespace platform {
class ZipArchive;
}

inline constexpr const char* kZwqxEntry = "招标控制价.ZWQ";

// The file to load for `file`: for a ".ZWQX" archive (any case) holding kZwqxEntry, the entry
// copied into a fresh sub-folder of `tempRoot`; otherwise `file` itself. A damaged archive
// raises the zip wrapper's error.
std::string UnpackBidArchive(const std::string& file, const std::string& tempRoot);

// Removes the folder UnpackBidArchive made for the copy `loaded` of the bid file in `opened`
// (a refused file's copy is not kept); nothing when `loaded` is `opened` itself or empty.
void RemoveUnpackedCopy(const std::string& loaded, const std::string& opened);

// `text`, a message about the file `loaded` for the one the user opened, with the copy of a
// ZWQX's bid file named as the user knows it ("<opened> 中的 招标控制价.ZWQ") instead of by its
// path in the program's temporary folder. Unchanged when `loaded` is `opened`.
std::string NamedAsOpened(std::string text, const std::string& loaded, const std::string& opened);

// Reads every file entry of a bid archive through, keeping nothing, with the caps and the
// ratio limit the archive has: a damaged entry (data that does not inflate, a checksum that
// does not match, more bytes than its directory declares) or one beyond a cap raises the zip
// wrapper's error, naming the entry. So a file that cannot be read whole is refused before
// anything of it is built. Answers false when `cancel` was set meanwhile.
bool VerifyBidEntries(const platform::ZipArchive& archive, const std::atomic<bool>* cancel = nullptr);

// The bid file the user opened last, as the user named it (the ZWQX itself, not the bid file
// copied out of it): what windows name and propose as the base of output file names. Set by
// the main window once a file passed the pre-check; empty before.
const std::string& OpenedBidFile();
void SetOpenedBidFile(std::string file);
