#include "base/core/files/OdbcSetup.h"

#include <odbcinst.h>

#include <utility>

namespace {

constexpr const char* kAccessDriver = "Microsoft Access Driver (*.mdb)";

bool ConfigDataSource(int request, const std::string& driver, std::string attributes) {
  if (attributes.empty() || attributes.back() != '\0') attributes += '\0';
  // c_str() adds the second zero that ends the list.
  return SQLConfigDataSource(nullptr, static_cast<WORD>(request), driver.c_str(),
                             attributes.c_str()) != 0;
}

bool HasZero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

bool SetupOdbcDSN(void*, int request, const std::string& driver, const std::string& name,
                  std::string_view attributes) {
  if (HasZero(name)) return false;
  std::string list = "DSN=" + name;
  list += '\0';
  list.append(attributes);
  return ConfigDataSource(request, driver, std::move(list));
}

bool SetupAccessDSN(const std::string& dsn, const std::string& databaseFile,
                    const std::string& user, const std::string& password) {
  if (HasZero(dsn) || HasZero(databaseFile) || HasZero(user) || HasZero(password)) return false;
  std::string list;
  for (const std::string& pair : {"DSN=" + dsn, "DBQ=" + databaseFile, "UID=" + user,
                                  "PWD=" + password, std::string("FIL=MS Access")}) {
    list += pair;
    list += '\0';
  }
  return ConfigDataSource(kOdbcAddDsn, kAccessDriver, std::move(list));
}
