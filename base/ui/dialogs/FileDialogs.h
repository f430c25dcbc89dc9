// File and folder dialogs from the options the core passes (TFileDialogOptions). Filters come
// in the system's form "description|mask|description|mask" and become Qt name filters: the
// description is shown as written, the masks' ";" lists become Qt's blank-separated patterns,
// "*.*" becomes "*", and every letter of a pattern matches both cases ("*.MBT" lists
// model.mbt), as the system's masks do. The dialogs are Qt's own (not the desktop's native
// ones), so they look and behave the same everywhere, show Chinese captions, and can be
// driven in offscreen tests.
#pragma once

#include <QFileDialog>
#include <QStringList>
#include <memory>
#include <string>

#include "base/core/services/UiServices.h"

// The Qt name filters of a filter text, one per entry, in order.
QStringList QtNameFilters(const std::string& filter);
// The Qt pattern of one mask of the system ("*.xls;*.XLSX" gives "*.[xX][lL][sS] ...").
QString QtMaskPatterns(const std::string& mask);

// A dialog set up from `options`: open (existing files; several with MultiSelect) or save
// (AcceptSave; asks before overwriting only with OverwritePrompt). The initial folder is
// InitialDir, else the folder part of FileName; FileName's name part is proposed. The caller
// owns the dialog.
std::unique_ptr<QFileDialog> CreateFileDialog(const TFileDialogOptions& options, bool save,
                                              QWidget* parent = nullptr);
// The number (from 1) of the dialog's selected filter.
int SelectedFilterIndex(const QFileDialog& dialog);
// Shows the dialog modally and collects what was chosen (the selected filter's number from 1).
TFileDialogResult RunFileDialog(QFileDialog& dialog);
// A folder chooser that starts in `initialDir`; the caller owns it.
// Where file dialogs start when the user has no last folder for them: the desktop's documents
// folder, else the home folder; with a trailing "/".
std::string DocumentsFolder();

std::unique_ptr<QFileDialog> CreateFolderDialog(const std::string& caption,
                                                const std::string& initialDir,
                                                QWidget* parent = nullptr);
