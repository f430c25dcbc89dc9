// The pre-check of a ZWQ bid file: the archive must hold the project XML ("Project"), which
// must name the provincial data standard and its version, be priced by bill of quantities, have
// a data type that fits the open mode, and list only projects whose internal files are present
// under well-formed names. The pre-check reads the project header into the load context on the
// way. Runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "biddata/load/BidLoadContext.h"
#include "doc/model/Data.h"

// The message the busy form accepts and ignores.
inline constexpr int32_t DOWM_SETIMGPROGRASS = 0x2B1D;

// The data standard a bid file must name, and its version.
inline constexpr const char* kBidStandardName = "四川省建设工程造价电子数据标准";
inline constexpr const char* kBidStandardVersion = "1.0";
inline constexpr const char* kBidPricingMode = "清单计价";

// The open mode a data type gives: 3 -> 1, 4 or 5 -> 2, 6 -> 3, anything else -> 4.
int32_t BidOpenModeOfDataType(int32_t dataType);

// The name of a data-type code ("1" to "8"); empty for others.
std::string DataTypeName(std::string_view CodeText);
// The hint that names the command to open such a file; empty for other codes.
std::string DataTypeOpenHint(std::string_view CodeText);

// Runs the pre-check on the context's file with its open mode; true when the file may be
// loaded. The context keeps the open archive, the parsed "Project" and the header (read as far
// as the file allowed, also when it is refused), and the open mode a mode of 0 derives.
// Failures are told through the context's Ask (caption "错误" with the error icon, or "提示"
// with the information icon, OK only) and give false. A file that is no zip archive raises the
// container's error.
bool CheckBidFile(TBidLoadContext& context);
