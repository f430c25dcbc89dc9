// The spreadsheet server's own log: warnings about what it changed or dropped while writing a
// file, one file a day in $XDG_STATE_HOME/Velmoran/Tabulex/logs named "Tabulex" followed by the
// date ("yyyy-M-d") and ".log", each line "time, user, action, message". Logging never fails a
// call: a line that cannot be written is dropped.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sheetserver {

// The folder of the log files (read from the environment at each call).
std::string LogFolder();

// Appends one line; `action` says what was being done ("Close").
void LogWarning(std::string_view action, std::string_view message);

// What a reader left out of a workbook, counted by kind, for one line in the log.
class TReadNotes {
public:
  void Note(const std::string& what, size_t count = 1) { FCounts[what] += count; }
  // Logs "<file>: left out on reading: <kind> (<count>), ..." when anything was noted.
  void Log(std::string_view fileName) const;

private:
  std::map<std::string, size_t> FCounts;
};

}  // namespace sheetserver
