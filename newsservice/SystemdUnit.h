// The systemd unit of a daemon: its text, and writing or removing it in a unit folder (the
// stand-in for installing and uninstalling a service with the service control manager).
#pragma once

#include <string>
#include <string_view>

// The folder of units the administrator installs.
inline constexpr std::string_view kSystemdUnitFolder = "/etc/systemd/system";

// A unit that starts `exePath` as a simple service, restarts it when it fails and is wanted by
// the multi-user target; `description` is the service's display name.
std::string SystemdUnitText(std::string_view exePath, std::string_view description);

// Writes `text` as `folder`/`unitFile` (the folder is created when missing), replacing an
// earlier unit only by a complete new one; returns the file's path. Raises EFOpenError
// "Cannot write <path>: <reason>".
std::string InstallSystemdUnit(std::string_view folder, std::string_view unitFile,
                               std::string_view text);

// Removes `folder`/`unitFile`; false when there was none. Raises EFOpenError
// "Cannot remove <path>: <reason>" when it exists and cannot be removed.
bool UninstallSystemdUnit(std::string_view folder, std::string_view unitFile);
