// Reading a configuration list of the system folder: the XML form of a packet list under
// "VqDataPacket". Shared by the environment configuration and the custom node checks.
#pragma once

#include <string>
#include <string_view>

class TDataPacket;

// The file `name` of the system folder (found ignoring case; the plain name when absent).
std::string SystemConfigFile(std::string_view name);

// Fills `list` from the XML file when it exists and answers true; a missing file leaves the
// list empty (false). A file that cannot be read or is not well-formed XML is logged, leaves
// the list empty and answers false: start-up goes on without that configuration.
bool LoadConfigList(TDataPacket& list, const std::string& fileName);
