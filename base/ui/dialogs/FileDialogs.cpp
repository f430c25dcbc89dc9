#include "base/ui/dialogs/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLabel>
#include <utility>

#include "base/core/services/FileFilter.h"
#include "platform/files/FileLookup.h"

namespace {

QString CaseFreePattern(const QString& pattern) {
  QString out;
  for (QChar c : pattern) {
    if (c.isLetter() && c.unicode() < 128 && c.toLower() != c.toUpper())
      out += QStringLiteral("[%1%2]").arg(c.toLower()).arg(c.toUpper());
    else
      out += c;
  }
  return out;
}

QString LocalPath(const std::string& path) {
  return QString::fromStdString(platform::ToLocalPath(path));
}

void SetChineseLabels(QFileDialog& dialog, bool save) {
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围(&I):"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N):"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型(&T):"));
  dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存(&S)")
                                                : QStringLiteral("打开(&O)"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  // Qt's dialog gives only the file name's label a buddy: the other two would show their
  // "&I" and "&T" as they stand instead of underlining the access key.
  for (auto [label, buddy] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
    auto* text = dialog.findChild<QLabel*>(QLatin1String(label));
    auto* control = dialog.findChild<QWidget*>(QLatin1String(buddy));
    if (text && control) text->setBuddy(control);
  }
}

}  // namespace

QString QtMaskPatterns(const std::string& mask) {
  QStringList patterns;
  for (const std::string& one : SplitFilterMask(mask)) {
    QString pattern = QString::fromStdString(one);
    patterns << (pattern == u"*.*" ? QStringLiteral("*") : CaseFreePattern(pattern));
  }
  if (patterns.isEmpty()) patterns << QStringLiteral("*");
  return patterns.join(u' ');
}

QStringList QtNameFilters(const std::string& filter) {
  QStringList filters;
  for (const TFileFilterItem& item : ParseFileFilter(filter))
    filters << QString::fromStdString(item.Description) + QStringLiteral(" (") + QtMaskPatterns(item.Mask) +
                   u')';
  return filters;
}

std::unique_ptr<QFileDialog> CreateFileDialog(const TFileDialogOptions& options, bool save,
                                              QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  SetChineseLabels(*dialog, save);
  dialog->setWindowTitle(!options.Title.empty() ? QString::fromStdString(options.Title)
                         : save                 ? QStringLiteral("另存为")
                                                : QStringLiteral("打开"));
  if (save) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.MultiSelect ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
  }
  if (!options.DefaultExt.empty()) dialog->setDefaultSuffix(QString::fromStdString(options.DefaultExt));

  QStringList filters = QtNameFilters(options.Filter);
  dialog->setNameFilters(filters);
  int index = options.FilterIndex >= 1 && options.FilterIndex <= filters.size()
                  ? options.FilterIndex - 1
                  : 0;
  if (save) {
    // A name typed without extension takes the chosen filter's ("Excel2007(*.xlsx)" saves
    // ".xlsx"), and the overwrite question names that file; a filter without one of its own
    // ("*.*") leaves the default extension.
    QFileDialog* d = dialog.get();
    const std::string filter = options.Filter, defaultExt = options.DefaultExt;
    QObject::connect(d, &QFileDialog::filterSelected, d, [d, filter, defaultExt] {
      const std::string ext = AddFilterExtension("x", filter, SelectedFilterIndex(*d)).substr(1);
      const std::string suffix = !ext.empty() ? ext.substr(1) : defaultExt;
      d->setDefaultSuffix(QString::fromStdString(suffix));
    });
  }
  dialog->selectNameFilter(filters[index]);
  if (save) emit dialog->filterSelected(dialog->selectedNameFilter());

  QString fileName = LocalPath(options.FileName);
  QFileInfo info(fileName);
  QString folder = LocalPath(options.InitialDir);
  if (folder.isEmpty() && !fileName.isEmpty() && fileName.contains(u'/')) folder = info.path();
  if (!folder.isEmpty()) dialog->setDirectory(folder);
  if (!fileName.isEmpty() && !fileName.endsWith(u'/')) dialog->selectFile(info.fileName());
  return dialog;
}

// With the filter details hidden the dialog names the selected filter without its patterns.
int SelectedFilterIndex(const QFileDialog& dialog) {
  const QString selected = dialog.selectedNameFilter();
  const QStringList filters = dialog.nameFilters();
  for (int i = 0; i < filters.size(); ++i)
    if (filters[i] == selected || filters[i].startsWith(selected + QStringLiteral(" ("))) return i + 1;
  return 1;
}

TFileDialogResult RunFileDialog(QFileDialog& dialog) {
  TFileDialogResult result;
  result.FilterIndex = SelectedFilterIndex(dialog);
  if (dialog.exec() != QDialog::Accepted) return result;
  for (const QString& file : dialog.selectedFiles()) result.Files.push_back(file.toStdString());
  result.FilterIndex = SelectedFilterIndex(dialog);
  result.Ok = !result.Files.empty();
  return result;
}

std::string DocumentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder.toStdString();
}

std::unique_ptr<QFileDialog> CreateFolderDialog(const std::string& caption,
                                                const std::string& initialDir, QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  SetChineseLabels(*dialog, false);
  dialog->setLabelText(QFileDialog::Accept, QStringLiteral("确定"));
  dialog->setLabelText(QFileDialog::FileName, QStringLiteral("文件夹(&F):"));
  dialog->setWindowTitle(caption.empty() ? QStringLiteral("浏览文件夹")
                                         : QString::fromStdString(caption));
  if (!initialDir.empty()) dialog->setDirectory(LocalPath(initialDir));
  return dialog;
}
