// The folder of the PNGs tests write of what they draw (needs only Qt Core).
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

// Where tests write the PNGs of what they draw: the folder LUMTREX_PNG_DIR names, else
// "test-png" beside the test program in the build folder (a folder every user who builds can
// write, and a run from the source tree leaves nothing there).
inline QString PngPath(const QString& name) {
  QString folder = qEnvironmentVariable("LUMTREX_PNG_DIR");
  if (folder.isEmpty() && QCoreApplication::instance())
    folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test-png"));
  if (folder.isEmpty()) folder = QDir::temp().filePath(QStringLiteral("lumtrex-test-png-") + qEnvironmentVariable("USER"));
  QDir().mkpath(folder);
  return QDir(folder).filePath(name + QStringLiteral(".png"));
}
