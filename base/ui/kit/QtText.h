#pragma once
// Text between the program's UTF-8 std::string and Qt's QString.

#include <QString>

#include <string>
#include <string_view>

// The UTF-8 text as a QString.
inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The QString as UTF-8 text.
inline std::string S(const QString& text) { return text.toStdString(); }
