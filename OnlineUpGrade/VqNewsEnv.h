// The news panel's small settings file "VqNews.Env" in the user's work folder: the XML form of
// TVqNewsEnvRec, written with the gb2312 declaration.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/records/RecordFields.h"

// The name of the settings file inside the work folder.
inline constexpr const char* kVqNewsEnvFileName = "VqNews.Env";

class TVqNewsEnvRec : public TFieldRecord<TVqNewsEnvRec> {
  LUMTREX_CLASS(TVqNewsEnvRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("AreaCode", &Self::AreaCode);
    v.Attr("AreaName", &Self::AreaName);
    v.Attr("CurNewsClassify", &Self::CurNewsClassify);
    v.Attr("CurNewsType", &Self::CurNewsType);
  }

  std::string AreaCode;        // news area sent with the newer-news check and with searches
  std::string AreaName;        // display name of the area
  int32_t CurNewsClassify = 0; // stored and reloaded
  int32_t CurNewsType = 0;     // stored and reloaded
};

// Loads `rec` from the file when it exists. A missing, unreadable or damaged file leaves the
// empty defaults (the record is cleared); returns whether the file was read.
bool LoadVqNewsEnv(TVqNewsEnvRec& rec, const std::string& fileName);
// Writes the file aside and renames it over the old one; false when it could not be written
// (the old file is then as it was).
bool SaveVqNewsEnv(const TVqNewsEnvRec& rec, const std::string& fileName);
