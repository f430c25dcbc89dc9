// TSupperMacro: the fullest interpreter of the system, the one macro hosts, the macro editor
// and data pages create. To its base's functions it adds automation objects by late binding,
// zip archives, the XML functions with the process-wide XML cache, HTTP requests, URL and form
// encoding and base64 (the libraries listed in SupperMacro.cpp). After every run it drops the
// macro variables that hold objects.
#pragma once

#include <string>

#include "macro/funcs/AdvMacro.h"
#include "macro/funcs/XmlManager.h"
#include "platform/com/Dispatch.h"

class TSupperMacro : public TAdvMacro {
public:
  // Constructs the base with the XML cache its owner hands in; without one, the process's cache
  // is found in the service container when an XML function first needs it (a page's
  // interpreter, made by the thousand in a load, mostly never does).
  explicit TSupperMacro(ComPtr<IXmlManager> xmlManager = {});
  ~TSupperMacro() override;

  // The base's functions first; then the libraries of this interpreter, by name and argument
  // count. A name with an argument count it does not answer leaves `value` empty.
  void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override;
  // The base's clean-up, then every variable holding an object (kind 9) is removed, from the
  // last to the first; other variables stay.
  void FreeRunObjects() override;
  // MsgBox with the text and an empty title.
  virtual void MsgBoxNoTitle(const std::string& text);

  // The argument block of the late-bound call in progress: zeroed before each call, its two
  // arrays freed after it.
  DISPPARAMS DispParams;
  // What a failing late-bound call reported; zeroed before each call.
  EXCEPINFO ExcepInfo;
  // The XML cache of the XML functions: the one handed in, else the process's (resolved once,
  // then held for the interpreter's life).
  IXmlManager& XmlMan();
  // Hands in the XML cache from now on; none: the process's, when first needed.
  void SetXmlMan(ComPtr<IXmlManager> xmlManager) { FXmlMan = std::move(xmlManager); }

private:
  ComPtr<IXmlManager> FXmlMan;
};

// Packs the files (names or wildcard masks, "\" or "/" separated) into the zip file, which is
// replaced when it exists. With `storePaths` the entries keep their folders, relative to
// `rootDir` for files below it; otherwise only their names. Raises for a missing file or a
// failed write. Returns true.
bool ZipFileList(const std::string& zipFile, const std::vector<std::string>& files, bool storePaths,
                 const std::string& rootDir);
// Unpacks every entry of the zip file below the folder, re-creating the entries' folders and
// overwriting existing files; entries that would land outside the folder and link entries are
// refused before anything is written. Raises on failure. Returns true.
bool UnZipAllFiles(const std::string& zipFile, const std::string& folder);
