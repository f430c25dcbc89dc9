// Versions, file lists and sizes, folder and system-path helpers. Paths may use "\" or "/";
// paths these helpers return use "/". ODBC data sources: OdbcSetup.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The four 16-bit parts of a file's version. Our own program (no file given, or a path of the
// running executable) has the version of this build; every other file reads 0.0.0.0, since
// Linux executables carry no version resource.
void GetFileVersionEx(int& major, int& minor, int& release, int& build,
                      const std::string& fileName = {});
// The four parts in decimal joined by ".".
std::string GetFileVersionStr(const std::string& fileName = {});
// Compares the file's version with a text cut at "." into four numbers (missing or
// non-numeric parts are 0): 1 when the file's is higher, -1 when lower, 0 when equal.
int CompareFileVersion(const std::string& fileName, std::string_view version);
// Compares two version texts: four numbers as 16-bit values, then the rest after the fourth
// point as an integer; 1, -1 or 0.
int CompareVersionStr(std::string_view a, std::string_view b);

// The size (its low 32 bits) of the first entry matching a path or mask ("*" and "?" in the
// last part, letter case ignored); 0 for a folder and when nothing matches.
uint32_t GetFileSizeByName(const std::string& pathOrMask);
// Empties `list`, then adds every file matching the mask that is not a folder or hidden (a
// name starting with "."), sorted by name: the mask's folder + name, or with `namesOnly` the
// name alone (`withoutExt`: without its extension); `lowerCase` lower-cases the names.
void ListFilesByMask(const std::string& mask, std::vector<std::string>& list, bool namesOnly,
                     bool withoutExt, bool lowerCase);

// A non-empty path that ends with neither "/" nor "\" gets a "/".
std::string IncludeBackslash(std::string_view path);
// The folder as a full path with a trailing "/"; the empty text stays empty.
std::string ExpandDirName(std::string_view dir);
// `dir` with a trailing "/"; a relative name with a base given becomes base + "/" + name (not
// expanded), otherwise the expanded full path.
std::string ExpandDirNameEx(std::string_view dir, std::string_view base);

// The system folders. On Linux: the temporary folder is $TMPDIR when set, else "/tmp/"; the
// "Windows folder" is "/etc/" (the machine's own settings, as win.ini lived there) and the
// "system folder" is "/usr/lib/" (the system's shared libraries). Each has a trailing "/".
// When the folder does not exist they raise Exception("Error in GetSysTempPath" /
// "Error in GetWindowsDirectory" / "Error in GetSystemDirectory", CR LF, the system's reason).
std::string GetSysTempPath();
std::string GetWindowsDir();
std::string GetSystemDir();
// Creates a new empty file named prefix + a unique part + ".tmp" in the temporary folder and
// returns its path; failure raises Exception("Error in GetTempFileName", CR LF, the reason).
std::string GetTempFileNameEx(std::string_view prefix);
