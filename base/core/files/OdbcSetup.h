// ODBC data sources, set up through unixODBC's installer.
#pragma once

#include <string>
#include <string_view>

// Requests of the ODBC installer call.
inline constexpr int kOdbcAddDsn = 1;
inline constexpr int kOdbcConfigDsn = 2;
inline constexpr int kOdbcRemoveDsn = 3;
inline constexpr int kOdbcAddSysDsn = 4;
inline constexpr int kOdbcConfigSysDsn = 5;
inline constexpr int kOdbcRemoveSysDsn = 6;
// Adds, changes or removes a data source through unixODBC's installer (SQLConfigDataSource)
// with the attributes "DSN=" + name, a zero character, then `attributes` (zero-separated
// pairs); returns the call's result. `window` is accepted for the callers' sake and unused.
// A name holding a zero character is refused (false): it would add attributes of its own.
bool SetupOdbcDSN(void* window, int request, const std::string& driver, const std::string& name,
                  std::string_view attributes);
// Adds a data source of the driver "Microsoft Access Driver (*.mdb)" with DSN, DBQ, UID, PWD
// and "FIL=MS Access". That driver does not exist on Linux, so this answers false unless an
// installed driver of that name says otherwise. Values holding a zero character are refused.
bool SetupAccessDSN(const std::string& dsn, const std::string& databaseFile,
                    const std::string& user, const std::string& password);
