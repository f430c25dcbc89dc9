#include "base/ui/dialogs/FileNameFilter.h"

#include <QLineEdit>

namespace {

bool HasForbidden(std::string_view text) { return text.find_first_of(kFileNameForbidden) != std::string_view::npos; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

QValidator::State TFileNameValidator::validate(QString& input, int&) const {
  return HasForbidden(input.toStdString()) ? Invalid : Acceptable;
}

bool IsUsableFileName(std::string_view name) {
  name = Trimmed(name);
  return !name.empty() && name != "." && name != ".." && !HasForbidden(name);
}

void ApplyFileNameFilter(QLineEdit& edit) { edit.setValidator(new TFileNameValidator(&edit)); }
