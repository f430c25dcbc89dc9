// The project a document window works on (TSjDoc): a project whose stream starts with a small
// header carrying the project's name, an open password, a modify password and a read-only flag;
// and the templates: a page, a document or a project saved with a description as ".MBT",
// ".MBD" or ".MBG" files that start with "GCMB100".
//
// The passwords are open and edit protection only, not security: they are kept scrambled, not
// enciphered, compared as given and cut at 20 bytes, and the open password is a gate of the user
// interface, not of the file's content.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doc/model/Project.h"
#include "platform/process/Bindings.h"

// Header magics: the one written and the older one still accepted.
inline constexpr int32_t kSjHeaderMagic = 0x19690215;
inline constexpr int32_t kSjHeaderMagicAlt = 0x19750425;
// The class ID of TSjDoc.
inline constexpr int32_t kSjDocClassID = 10001;
// The template tag and extensions.
inline constexpr const char* kTemplateTag = "GCMB100";
inline constexpr const char* kPageTemplateExt = ".MBT";
inline constexpr const char* kDocTemplateExt = ".MBD";
inline constexpr const char* kProjectTemplateExt = ".MBG";
// The template name that asks for an empty document.
inline constexpr const char* kNoTemplateName = "(无模板)";

// Whether the last project header read carried the older magic (the calling thread's packet
// switch of that name).
bool AltHeaderMagic();

// The page class a new empty document gets one page of (none by default).
struct BDefaultPageClass {
  using Type = const TClassInfo*;
  static constexpr std::string_view Name = "DefaultPageClass";
  static Type Default() { return nullptr; }
};
const TClassInfo* DefaultPageClass();

// The project file header.
class TGcSysInfo {
public:
  int32_t ID = kSjHeaderMagic;
  std::string gcmc;    // project name
  std::string pwd;     // open password, scrambled; empty = none
  std::string pwd1;    // modify password, scrambled; empty = none
  int32_t FStatus = 0; // bit 0: read only

  bool ReadOnly() const noexcept { return FStatus & 1; }
  void SetReadOnly(bool value) noexcept { FStatus = value ? (FStatus | 1) : (FStatus & ~1); }
  // Always writes the current magic.
  void SaveToStream(TStream& stream) const;
  // Reads the header when the stream starts with a magic; otherwise puts the stream back and
  // keeps the fields. Sets AltHeaderMagic either way.
  void LoadFromStream(TStream& stream);
  // Name, passwords and status; not the magic.
  void AssignFrom(const TGcSysInfo& source);
};

class TSjDoc : public TAllDoc {
  LUMTREX_CLASS(TSjDoc, TAllDoc)
public:
  TSjDoc();
  ~TSjDoc() override;
  static TObject* CreateInstance(TObject*) { return new TSjDoc(); }

  TGcSysInfo& gcsys() noexcept { return *FGcSys; }
  const TGcSysInfo& gcsys() const noexcept { return *FGcSys; }

  void SaveToStream(TStream& stream) const override;
  // The header (when there is one), the project; read only when a stored modify password
  // differs from the one offered (FPwd).
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TAllDoc& source) override;
  bool GetReadOnly() const override { return FGcSys->ReadOnly() || TAllDoc::GetReadOnly(); }
  void SetReadOnly(bool value) override { FGcSys->SetReadOnly(value); }

  // Sets both passwords (already scrambled); tells the user when one was removed.
  void SetPassWord(const std::string& openPwd, const std::string& modifyPwd);
  // Loads the file offering `pwd` as modify password; false on any failure, nothing shown.
  bool LoadFromAloneFilePwd(const std::string& fileName, const std::string& pwd);
  bool LoadFromAloneFilePwdEx(const std::string& fileName, const std::string& pwd, std::string& errMsg);
  // A document from a template file (UseMB) or a new empty one; the caller owns it.
  TDoc* CreateNewDoc(const std::string& fileName, bool useMB) override;

  // The modify password offered at the last load.
  std::string FPwd;
  // The class of new empty documents (TDoc by default).
  const TClassInfo* NewDocClass = &TDoc::StaticClass();
  std::function<void(TSjDoc* sender, TDoc* doc)> AfterCreateNewDocEnvent;

private:
  std::unique_ptr<TGcSysInfo> FGcSys;
};

// -- Passwords ---------------------------------------------------------------------------------
// The stored form of a password typed as `text` (UTF-8; scrambled as code page 936 bytes).
std::string ScramblePassword(const std::string& text);
// Asks for a password (the password box "输入口令" with the label "口令:"); the scrambled
// text, or empty when cancelled.
std::string InputPassword(const std::string& caption);
// The check before a project file is opened: the open password (given or asked) must match;
// a wrong modify password is reported and gives a read-only project. `modifyPwd` receives the
// modify password to offer to the load.
bool CheckDocPassword(const std::string& fileName, std::string& modifyPwd, const std::string& openPwd,
                      const std::string& givenModifyPwd);
// Opens a project file into `project` (templates of the project-template list by their
// header); with `loadDocs` a container file also gives the documents kept in it.
bool LoadSjDocFile(TSjDoc& project, const std::string& fileName, const std::string& openPwd,
                   bool loadDocs, const std::string& givenModifyPwd);

// -- Templates ---------------------------------------------------------------------------------
// The extensions opened as project templates (".MBG").
std::vector<std::string>& ProjectTemplateExts();
// ".MBT", ".MBD", ".MBG" for a page, a document, a project; empty otherwise.
std::string TemplateFileExt(const TObject* object);
// Asks for the template's name and description (the dialog "保存为模板"); false when
// cancelled. Bound by the user interface; without one every request is cancelled.
using TTemplateNameQuery = std::function<bool(std::string& name, std::string& description)>;
struct BTemplateNameQuery {
  using Type = TTemplateNameQuery;
  static constexpr std::string_view Name = "TemplateNameQuery";
  static Type Default() { return {}; }
};
// The entered template name made safe as a file name inside the template folder: blanks and
// control characters trimmed, folder separators and ".." removed.
std::string CleanTemplateName(const std::string& name);
// Asks for name and description and writes the template into the template folder.
bool SaveAsTemplate(TObject* object, const std::string& ext);
// Writes the template; a failure shows "保存模板 <file> 失败" and answers false. With a
// `uniqueId` (GUID text) the stored page or document carries that ID, so a template written
// over another keeps the other's ID; the object keeps its own.
bool SaveTemplateFile(TObject* object, const std::string& fileName, const std::string& description,
                      const std::string& uniqueId = {});
// The unique ID (GUID text) a template of a page or document carries; "" when the file is no
// such template.
std::string TemplateUniqID(const std::string& fileName);
// The object stored in the template; none on any failure, with the reason in `why` when given
// (no such file, a wrong file type, the system's reason, the data cut short or damaged). A
// document or project it gives is handed `settings` (those of the set it is loaded for) before
// its tables are made; without them its tables read the process's.
std::unique_ptr<TObject> LoadTemplateFile(const std::string& fileName, const TTableSettings* settings = nullptr,
                                          std::string* why = nullptr);
// Loads the template into `object` when the stored class fits; the object, or none. Failures
// while loading pass on.
TObject* LoadTemplateInto(TObject* object, const std::string& fileName, std::string& description);
// The stored class ID and description; 0 when the file is no template.
int32_t ReadTemplateHeader(const std::string& fileName, std::string& description);
