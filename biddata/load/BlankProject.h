// The standard documents of a bid project: an empty project of one total-project document, one
// single-project document under it and one unit-project document under that, each holding the
// standard tables of its level with their captions, column labels, widths and shown columns.
// The template maintenance command builds it so that the documents can be saved as the
// ".MBDX" templates the loader copies (share/ holds the three made by MakeBidTemplates).
#pragma once

#include <string>

class TAllDoc;
class TDoc;

// The documents' names and their "MBLB" attribute values.
inline constexpr const char* kTotalProjectDocName = "工程总项目";
inline constexpr const char* kSingleProjectDocName = "单项工程";
inline constexpr const char* kUnitProjectDocName = "单位工程";
inline constexpr const char* kTotalProjectKind = "ZGC";
inline constexpr const char* kSingleProjectKind = "DXGC";
inline constexpr const char* kUnitProjectKind = "DWGC";
// The template extension of the standard documents.
inline constexpr const char* kBidDocTemplateExt = ".MBDX";

// Empties the set, then adds the three documents in order (levels 0, 1, 2); true.
bool CreateBlankProject(TAllDoc& SjDoc);
// Each makes one new document of the set's document class (without a file), adds it to the
// set, names it, gives it its "MBLB" and its tables in the listed order, and answers it. The
// level is the parent's plus one (0 for the total project). Tables whose class is not
// registered are left out.
TDoc* CreateTotalProjectDoc(TAllDoc& SjDoc);
TDoc* CreateSingleProjectDoc(TAllDoc& SjDoc, TDoc* Parent);
TDoc* CreateUnitProjectDoc(TAllDoc& SjDoc, TDoc* Parent);

// Writes the three standard documents of a blank project as "<name>.MBDX" templates into the
// folder (made when missing); false, with the reason in `error`, when one cannot be written.
bool WriteBidDocTemplates(const std::string& folder, std::string* error = nullptr);
