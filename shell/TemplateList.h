// What the template choice dialog ("选用模板") lists: the template files of the template folder
// for an extension or a list of masks, shown by their names in lower case (with "(无模板)" on
// top), each with the description of its template header. The dialog itself is in shell/ui.
#pragma once

#include <string>
#include <vector>

// One listed entry: the text shown and the file's real name in the folder.
struct TTemplateEntry {
  std::string Display;
  std::string FileName;
};

// "(无模板)", then the files of `folder` whose names end with "." + `ext` (or, with masks, match
// "*" + a mask), compared ignoring case, sorted by their lower-case names. Folders are left
// out; a missing folder lists only "(无模板)".
std::vector<TTemplateEntry> ListTemplates(const std::string& folder, const std::string& ext,
                                          const std::vector<std::string>& masks);
// The path of an entry: the folder (given with or without a trailing "/") joined with the real
// file name; "(无模板)" joins its own text, which the project recognises by name.
std::string TemplateEntryPath(const std::string& folder, const TTemplateEntry& entry);
// The description of a template file's header; empty when the file is missing or no template.
std::string TemplateDescription(const std::string& path);
