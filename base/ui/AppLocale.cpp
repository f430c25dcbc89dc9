#include "base/ui/AppLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <utility>

QLocale ProgramLocale(const QLocale& system) {
  if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  return system;
}

namespace {

// The few texts of Qt's file dialog that Qt's own Chinese translation lacks (the file type
// column's kinds), for a Simplified Chinese program.
class TFileKindTexts : public QTranslator {
public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static const std::pair<const char*, const char*> kTexts[] = {
        {"Folder", "文件夹"}, {"File", "文件"}, {"%1 File", "%1 文件"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}};
    for (const auto& [english, chinese] : kTexts)
      if (qstrcmp(source, english) == 0) return QString::fromUtf8(chinese);
    return {};
  }
};

}  // namespace

bool LoadQtTranslations(const QLocale& locale, const QString& folder) {
  static std::unique_ptr<QTranslator> installed;
  static TFileKindTexts fileKinds;
  if (!QCoreApplication::instance()) return false;
  QCoreApplication::removeTranslator(&fileKinds);
  if (locale.language() == QLocale::Chinese && locale.script() != QLocale::TraditionalChineseScript)
    QCoreApplication::installTranslator(&fileKinds);
  auto translator = std::make_unique<QTranslator>();
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  const bool loaded = translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), from);
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed.reset();
  if (!loaded) return false;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

void SetProgramLocale() {
  const QLocale locale = ProgramLocale(QLocale::system());
  QLocale::setDefault(locale);
  LoadQtTranslations(locale);
}
