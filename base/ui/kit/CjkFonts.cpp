#include "base/ui/kit/CjkFonts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QXmlStreamReader>

#include "base/core/settings/InstallPaths.h"
#include "platform/files/AppPaths.h"

namespace {

constexpr const char* kAliasFileName = "fonts/65-lumtrex-cjk-aliases.conf";

// Reads one <alias>: its <family> and the families of its <prefer>.
void ReadAlias(QXmlStreamReader& xml, std::map<QString, std::vector<QString>>& aliases) {
  QString family;
  std::vector<QString> preferred;
  bool inPrefer = false;
  while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
    if (xml.isEndElement() && xml.name() == u"alias") break;
    if (xml.isEndElement() && xml.name() == u"prefer") inPrefer = false;
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"prefer") {
      inPrefer = true;
    } else if (xml.name() == u"family") {
      QString name = xml.readElementText().trimmed();
      if (inPrefer) preferred.push_back(name);
      else if (family.isEmpty()) family = name;
    }
  }
  if (!family.isEmpty() && !preferred.empty()) aliases[family] = std::move(preferred);
}

}  // namespace

QString CjkFontAliasFile() {
  QString path = QString::fromStdString(install_paths::ShareFolder(platform::ProgramFolder())) + kAliasFileName;
  return QFileInfo::exists(path) ? path : QString();
}

std::map<QString, std::vector<QString>> ReadFontAliases(const QString& fileName) {
  std::map<QString, std::vector<QString>> aliases;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return aliases;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd() && !xml.hasError()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"alias")
      ReadAlias(xml, aliases);
  }
  return aliases;
}

int RegisterCjkFontAliases() {
  static const int count = [] {
    auto aliases = ReadFontAliases(CjkFontAliasFile());
    for (const auto& [family, preferred] : aliases)
      QFont::insertSubstitutions(family, QStringList(preferred.begin(), preferred.end()));
    return static_cast<int>(aliases.size());
  }();
  return count;
}

QFont DialogFont() {
  QFont font(QStringLiteral("宋体"));
  font.setPointSize(9);
  return font;
}
