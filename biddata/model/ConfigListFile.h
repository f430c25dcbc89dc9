// The configuration lists of the system folder (environment, custom node checks, data
// dictionary, comparison configuration): reading one from its XML file, the one shared
// instance of each, and the lookup of a table's entry.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/core/records/DataList.h"
#include "platform/text/AsciiCase.h"

class TDataPacket;

// The file `name` of the system folder (found ignoring case; the plain name when absent).
std::string SystemConfigFile(std::string_view name);

// Fills `list` from the XML file when it exists and answers true; a missing file leaves the
// list empty (false). A file that cannot be read or is not well-formed XML is logged, leaves
// the list empty and answers false: start-up goes on without that configuration.
bool LoadConfigList(TDataPacket& list, const std::string& fileName);

// The slot of the shared instance of T (empty until made).
template <class T>
std::unique_ptr<T>& SharedConfigSlot() {
  static std::unique_ptr<T> slot;
  return slot;
}
// The shared instance of T; an empty one is made on first use when start-up did not make it.
template <class T>
T& SharedConfig() {
  auto& slot = SharedConfigSlot<T>();
  if (!slot) slot = std::make_unique<T>();
  return *slot;
}

// The first entry of `list` of class TRec whose TableName and TableTypeName equal the texts,
// ignoring letter case; none when absent.
template <class TRec>
TRec* FindTableEntry(const TDataList& list, std::string_view tableName, std::string_view typeName) {
  for (TDataPacket* item : list) {
    auto* rec = ObjectAs<TRec>(item);
    if (rec && platform::SameTextAscii(rec->TableName, tableName) &&
        platform::SameTextAscii(rec->TableTypeName, typeName))
      return rec;
  }
  return nullptr;
}
