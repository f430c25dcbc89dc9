// The reader of dialog files (".Dlg"): a counted header string, then the form in the platform's
// binary component stream ("TPF0"). The file comes from outside: every length is checked
// against the bytes left, nesting and counts are capped, and an unknown value type or control
// class refuses the whole file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/core/services/CustomDlgService.h"

// The header every dialog file starts with, exactly (letter case included).
inline constexpr std::string_view kDlgHeader = "Vermolan MiniMacro-Dialog V1.0";
// The signature of the component stream after the header.
inline constexpr std::string_view kDlgStreamSignature = "TPF0";
// The largest dialog file read.
inline constexpr size_t kMaxDlgFileSize = 16u << 20;
// How deep components may nest inside the form, and values (lists) inside a property.
inline constexpr int kMaxDlgComponentDepth = 32;
inline constexpr int kMaxDlgValueDepth = 16;
// How many components and values one file may hold in all.
inline constexpr size_t kMaxDlgComponents = 10000;
inline constexpr size_t kMaxDlgValues = 200000;

// Reads the bytes of a dialog file into the form's component tree (the root is the form).
// Raises Exception naming the fault and its offset when the header differs, the stream is
// truncated or broken, a limit is passed, or a class other than the 18 registered ones is
// used below the form.
TDlgComponent ReadDlgBytes(std::string_view bytes);

// Reads a dialog file (see ReadDlgBytes); raises Exception when it cannot be read.
TDlgComponent ReadDlgFile(const std::string& fileName);
