// Names the user types that become file names (definition names, resource names): the
// characters / \ * ? : " | < > cannot be typed, and a name that names no file of its own (empty
// after trimming, "." or "..") is refused by the caller.
#pragma once

#include <QValidator>
#include <string>
#include <string_view>

class QLineEdit;

// The characters no typed file name may hold.
inline constexpr std::string_view kFileNameForbidden = "/\\*?:\"|<>";

// Refuses every text holding a forbidden character, so keys and pastes with one change nothing.
class TFileNameValidator : public QValidator {
  Q_OBJECT
public:
  explicit TFileNameValidator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& pos) const override;
};

// True when `name` (trimmed) is not empty, not "." or "..", and holds no forbidden character.
bool IsUsableFileName(std::string_view name);
// Puts the filter on an edit.
void ApplyFileNameFilter(QLineEdit& edit);
