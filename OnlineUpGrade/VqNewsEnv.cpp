#include "OnlineUpGrade/VqNewsEnv.h"

#include <exception>
#include <filesystem>

bool LoadVqNewsEnv(TVqNewsEnvRec& rec, const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  // Read into a fresh record so a damaged file leaves nothing half-read.
  TVqNewsEnvRec loaded;
  try {
    loaded.LoadFromXMLFile(fileName);
  } catch (const std::exception&) {
    rec.Clear();
    return false;
  }
  rec.AssignFrom(&loaded);
  return true;
}

bool SaveVqNewsEnv(const TVqNewsEnvRec& rec, const std::string& fileName) {
  try {
    rec.SaveToXmlFileEx(fileName, true, "gb2312");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
