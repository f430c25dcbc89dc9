// The machine-wide settings of a service program: text values under HKEY_LOCAL_MACHINE, key
// "Software\Velmoran\" + the program's name + "\" + section (on the system's original
// platform a 32-bit process on 64-bit Windows reads them below "Software\WOW6432Node\").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// True when the process is a 32-bit process under 64-bit Windows. A Linux process always runs
// natively, so this is false.
bool IsWow64Native();

// The key of a program's section: "Software\Velmoran\" (or "Software\WOW6432Node\Velmoran\"
// with `wow64`) + the file name of `ExeName` without folder and extension + "\" + `Section`.
std::string ServiceRegKey(std::string_view ExeName, std::string_view Section, bool wow64);

// The text value `ValueName` of the key ServiceRegKey(ExeName, Section, IsWow64Native()),
// opened read-only; `Default` when the key or value is missing, the value is not of the text
// type, or the store cannot be read.
void ReadServiceRegString(std::string_view ExeName, std::string_view Section,
                          std::string_view ValueName, std::string& Value, std::string_view Default);

// ReadServiceRegString read as a whole number (decimal, or "$"/"0x" hexadecimal). Raises
// EConvertError "'<text>' is not a valid integer value" when it is not one.
int32_t ReadServiceRegInteger(std::string_view ExeName, std::string_view Section,
                              std::string_view ValueName, std::string_view Default);
