// What every settings store read and written as an INI file offers: INI files (IniFile) and the
// registry seen as one (RegIniFile). Numbers and switches are kept as text through the store's
// own ReadString/WriteString; each store says how it reads them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class CustomIniFile {
public:
  virtual ~CustomIniFile() = default;
  CustomIniFile(const CustomIniFile&) = default;
  CustomIniFile& operator=(const CustomIniFile&) = default;

  // The file, or the key path, the store was opened on.
  const std::string& FileName() const noexcept { return FFileName; }

  // The value, or `def` when the section or key is missing.
  virtual std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) = 0;
  // Writes the value at once; raises when the store cannot take it.
  virtual void WriteString(std::string_view section, std::string_view ident, std::string_view value) = 0;
  // The value as an integer; `def` when missing or not a number.
  virtual int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) = 0;
  // Writes the decimal text of `value`.
  void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  // ReadInteger with 1 or 0 as default, true when not 0.
  virtual bool ReadBool(std::string_view section, std::string_view ident, bool def);
  // Writes 1 or 0.
  void WriteBool(std::string_view section, std::string_view ident, bool value);
  // The key names of a section (each name once); empty when missing.
  virtual void ReadSection(std::string_view section, std::vector<std::string>& names) = 0;
  // The section names.
  virtual void ReadSections(std::vector<std::string>& names) = 0;
  // "Key=Value" per key of the section.
  virtual void ReadSectionValues(std::string_view section, std::vector<std::string>& lines) = 0;
  // Deletes the section with its keys.
  virtual void EraseSection(std::string_view section) = 0;
  // Deletes one key.
  virtual void DeleteKey(std::string_view section, std::string_view ident) = 0;
  virtual bool SectionExists(std::string_view section) = 0;
  virtual bool ValueExists(std::string_view section, std::string_view ident) = 0;

protected:
  explicit CustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

private:
  std::string FFileName;
};

}  // namespace platform
