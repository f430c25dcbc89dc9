// Windows finds files ignoring letter case and the system relies on it ("OEM.PAK", ".MAC"):
// every lookup of a system file goes through these helpers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/AsciiCase.h"

namespace platform {

// Turns "\" into "/" so a stored Windows-style path can be used locally.
std::string ToLocalPath(std::string_view path);

// Finds `name` inside `folder` ignoring letter case. `name` may hold several parts separated
// by "/" or "\" (each part is matched ignoring case). An exact match wins over a case-folded
// one. Returns the real path, or nullopt when nothing matches.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// Resolves a whole path ignoring the letter case of each part that does not exist as written.
// Returns the path unchanged (with "/" separators) when nothing better is found, so it can be
// used for files about to be created.
std::filesystem::path ResolvePathNoCase(std::string_view path);

}  // namespace platform
