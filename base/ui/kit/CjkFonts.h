// Chinese font names (宋体, 黑体, 仿宋, 楷体 and their "_GB2312" names) mapped to the CJK fonts
// installed with the program. The mapping is one fontconfig file, share/fonts/
// 65-lumtrex-cjk-aliases.conf: scripts/dev installs it for fontconfig (so `fc-match 宋体`
// names an installed font), and RegisterCjkFontAliases registers the same mapping as Qt font
// substitutions, so Qt resolves the names also where the file is not installed.
#pragma once

#include <QFont>
#include <QString>
#include <map>
#include <vector>

// The alias file of the program's installation (InstallPaths.h); empty when it does not exist.
QString CjkFontAliasFile();
// The aliases of a fontconfig file: each family with its preferred families, in order.
// Unreadable or malformed files give what was read before the fault.
std::map<QString, std::vector<QString>> ReadFontAliases(const QString& fileName);
// Registers the aliases of CjkFontAliasFile() with QFont (once per process; call after the
// QApplication exists). Returns the number of aliased names.
int RegisterCjkFontAliases();
// The font of the system's dialogs: "宋体" of 9 points.
QFont DialogFont();
