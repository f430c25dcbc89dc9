// The codes of the supplementary materials (labour, material and machine items a bid adds to
// its resource list): tables that show resources hide them unless the user asked to see them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The supplementary material codes used when the settings name none.
inline constexpr std::string_view kDefaultBcclCodes =
    "SC2015_BCJX,SC2015_BCCL,SC2015_BCRG,SC2009_BCJX,SC2009_BCCL,SC2009_BCRG";

class TSysIni;

// Every non-empty value of section "BCCLDM" of the settings file, in key order; the non-empty
// comma-separated parts of kDefaultBcclCodes when there is none.
std::vector<std::string> ReadBcclCodes(TSysIni& settings);
