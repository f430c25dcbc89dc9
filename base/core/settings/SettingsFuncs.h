// Functions the print, report and shell modules share: the folder each file dialog used last,
// print-definition lists and print settings of INI files, the program's memory limits, and the
// packed text form of a stream.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/Bindings.h"

class TStream;

// The folder stored for the dialog id ("User\DialogPath\" of the current-user store); `def`
// (or the work folder when empty) when none is stored, or, with `checkExists`, when the stored
// folder is gone.
std::string GetDialogPath(const std::string& dialogId, bool checkExists, const std::string& def);
void SetDialogPath(const std::string& dialogId, const std::string& folder);

// Clears both lists and fills them with the keys and values of the section ("PRINTDEF" when
// empty) of the INI file, in order; with `skip`, keys starting "SUBMENU" or "ENDSUBM" (any
// case) are left out. Reads the file through an INI object of its own, so the shared store
// is not redirected and other threads are not disturbed.
void ReadPrintDefList(const std::string& iniFile, std::string section, std::vector<std::string>& keys,
                      std::vector<std::string>& values, bool skip);
// The values of section "FOOTER" of the program's INI file joined by line feeds.
std::string GetFooterText();
int32_t GetPrintLabelRight();
bool GetPrintLabel();
int32_t GetTbrRightWid();
std::string GetLclOwnerName();

// The working set in KB of the process whose executable name equals `exeName` (ASCII case
// ignored); only the running program itself is measured. -1 when it is another name or the
// figures cannot be read.
int64_t GetProcessWorkingSetKB(const std::string& exeName);
// The executable file name of the running program, without folder.
std::string OwnExecutableName();
// The measurement of the running program's working set in KB (tests bind their own); the
// default reads the process's resident size.
struct BWorkingSetProbe {
  using Type = std::function<int64_t()>;
  static constexpr std::string_view Name = "WorkingSetProbe";
  static Type Default();
};
// True when the working set reaches the limit (MB); 1000 takes "MaxMrySize" of
// "SYSTEM\MemoryMgr" (default 1000); a limit below 501 switches the check off.
bool IsMemoryOverLimit(int32_t limitMB);
// The same with 900 standing for "PrnMaxMrySize".
bool IsPrintMemoryOverLimit(int32_t limitMB);
// The two halves of those checks, for a pass over many documents that reads the setting once:
// the limit they compare with (0: switched off), and whether the working set reaches it.
int32_t MemoryLimitMB(int32_t limitMB);
int32_t PrintMemoryLimitMB(int32_t limitMB);
// MemoryLimitMB(1000) of another program (its file name without folder and extension): its
// user's setting, read without opening the settings for writing (a tool that loads as the
// program does).
int32_t ProgramMemoryLimitMB(std::string_view program);
bool WorkingSetReaches(int32_t limitMB);

// The stream's bytes as int32 count + zlib (fastest), in base64 with CR LF every 76 characters;
// "" for an empty stream.
std::string StreamToZipText(TStream& stream);
// Unpacks the text into the stream from its start; the stream then ends after the unpacked
// bytes. An empty text leaves the stream unchanged. A count the data does not fill raises the
// stream's read error.
void ZipTextToStream(const std::string& text, TStream& stream);
