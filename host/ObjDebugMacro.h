// TObjDebugMacro, the host through which the system runs macros against its data: it binds
// one interpreter to a page, a document or a project, answers the interpreter's questions
// about names the language does not know (values and functions of pages, documents and
// projects, the program's folders), resolves references of the form [project]{document}page$name,
// keeps the stacks of objects WITH blocks open, and holds page aliases and extra projects.
// Projects are seen through THostProjectLinks. What a host's runs need of the program (folders,
// links, host class, XML cache) comes in its TMacroHostEnv, handed in by whoever makes it, so a
// run reads none of it from the process; the debugger window and the error box still come from
// the UI bindings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "macro/funcs/XmlManager.h"
#include "macro/lang/Macro.h"
#include "platform/objects/ClassInfo.h"
#include "platform/objects/Interface.h"
#include "platform/process/Bindings.h"

// What the host asks of documents and projects beyond pages. A project is a TData. A link left
// empty is answered by the project class (TAllDoc) itself.
struct THostProjectLinks {
  std::function<bool(TData*)> IsProject;
  std::function<TData*(TDoc*)> ProjectOf;
  std::function<TDoc*(TData* project, const std::string& name)> DocByName;
  std::function<TDoc*(TData* project)> SysDoc;
  std::function<std::string(TDoc*)> DocName;  // the document's Head name
  std::function<std::string(TData* project, TDoc*, bool flag)> DocNameID;
  std::function<std::string(TData* project)> FileName;
  std::function<bool(TDoc*, const std::string&, TVarList&, Variant&)> DocFunc;
  std::function<bool(TData* project, const std::string&, TVarList&, Variant&)> ProjectFunc;
};
// The links the project layer binds, which a host environment filled from the process takes; by
// default every link is left empty.
struct BHostProjectLinks {
  using Type = THostProjectLinks;
  static constexpr std::string_view Name = "HostProjectLinks";
  static Type Default() { return {}; }
};

// The macro editor and debugger window as a host sees it. The window is a Qt form of a ui/
// target, which binds its factory at start-up; without one a host has no window and its
// debugger operations do nothing.
class IDebugForm {
public:
  virtual ~IDebugForm() = default;
  // Attaches the interpreter (the window then shows its runs); nullptr only detaches.
  virtual void SetMacro(TMacro* macro) = 0;
  virtual TMacro* Macro() const = 0;
  // Replaces the interpreter's breakpoints with the marks of every editor.
  virtual void SetBreak() = 0;
  // Loads a source file into the current editor; a failure is told to the user.
  virtual void LoadMasFromFile(const std::string& fileName) = 0;
  virtual void Show() = 0;
  // Hides the window (it keeps its editors).
  virtual void Close() = 0;
  virtual bool Visible() const = 0;
};
// Makes a new hidden window without owner; the caller owns it.
using TDebugFormFactory = std::function<std::unique_ptr<IDebugForm>()>;
// The window factory slot; by default none (hosts get no window).
struct BDebugFormFactory {
  using Type = TDebugFormFactory;
  static constexpr std::string_view Name = "DebugFormFactory";
  static Type Default() { return {}; }
};

class IMessageBoxService;
class TObjDebugMacro;
struct TMacroHostEnv;
// Makes a new host of a class with the environment it is handed.
using TMacroHostClass = std::function<std::unique_ptr<TObjDebugMacro>(std::shared_ptr<const TMacroHostEnv>)>;
// ObjMacroHostClass, the class of every macro host the program makes (TObjDebugMacro::CreateHost):
// the start-up binds the shell's host class; while nothing is bound hosts are plain
// TObjDebugMacro. Read where a host environment is filled from the process
// (host/MacroHostEnvStores.h), never by a host.
struct BObjMacroHostClass {
  using Type = TMacroHostClass;
  static constexpr std::string_view Name = "ObjMacroHostClass";
  static Type Default() { return {}; }
};

// What a macro host works from beyond the objects it binds: the program's folders its folder
// functions answer (WORKDIR, SYSDIR, DBFDIR, MBDIR, TMPDIR, JGBDIR), the links to projects, the
// class of the hosts made with it, and the XML cache of the interpreters it makes. Whoever makes
// a host hands one in: the places that start an operation fill it from the process once
// (MacroHostEnvFromProcess) and hand it down, a print through its print environment. The
// default value has no folders, the project class's own links, the plain host class, and no
// cache (an interpreter then finds the process's on its first XML function).
struct TMacroHostEnv {
  std::string WorkDir;      // WORKDIR
  std::string SystemDir;    // SYSDIR; the library folder of the interpreters a host makes
  std::string DbfDir;       // DBFDIR
  std::string TemplateDir;  // MBDIR
  std::string TmpDir;       // TMPDIR, made when asked for
  std::string JgbDir;       // JGBDIR
  // Links left empty are answered by the project class (TAllDoc) itself.
  THostProjectLinks Links;
  // Makes the hosts of CreateHost; none: plain TObjDebugMacro.
  TMacroHostClass HostClass;
  // The XML cache of the interpreters a host makes; none: the process's, found when first used.
  ComPtr<IXmlManager> XmlManager;
  // The box a run's macro error is told in; none: the one bound when the error comes.
  std::shared_ptr<IMessageBoxService> ErrorBox;
};

// The one shared environment of built-in defaults (never null).
const std::shared_ptr<const TMacroHostEnv>& DefaultMacroHostEnv();

// A macro host seen as an interface: its one operation answers the host's bound interpreter.
class IObjectMacro : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IObjectMacro, IInterface, "{5D34E894-EA25-4307-9392-24189EEF865A}")
public:
  // The bound interpreter, or none.
  virtual TMacro* GetMacro() = 0;

protected:
  ~IObjectMacro() = default;
};

// Interface queries on a host count no references: whoever made the host frees it.
class TObjDebugMacro : public TObject, public IObjectMacro {
  LUMTREX_CLASS(TObjDebugMacro, TObject, IObjectMacro)
public:
  using TGetFuncValueEvent =
      std::function<void(TMacro* sender, const std::string& funName, TVarList& para, Variant& value, bool& exist)>;
  // A host with the built-in environment (DefaultMacroHostEnv).
  TObjDebugMacro();
  // A host working from `env` (null: the built-in one).
  explicit TObjDebugMacro(std::shared_ptr<const TMacroHostEnv> env);
  virtual ~TObjDebugMacro();
  TObjDebugMacro(const TObjDebugMacro&) = delete;
  TObjDebugMacro& operator=(const TObjDebugMacro&) = delete;

  // -- Virtual operations, in slot order ------------------------------------------------------
  virtual void DoWith(TMacro& sender, const std::string& objName, bool& sucess);
  virtual void DoEndWith(TMacro& sender, bool& sucess);
  virtual void DoGetFuncValue(TExpress& sender, const std::string& funName, TVarList& para,
                              Variant& value, bool& exist);
  virtual void DoGetValue(TExpress& sender, const std::string& varName, Variant& value, bool& exist);
  virtual void DoMacError(TMacro& sender);
  virtual void DoRunEnd(TMacro& sender);
  virtual bool GetExtFunc(TMacro* sender, const std::string& funName, TVarList& para, Variant& value);
  virtual void AfterRunMacro();
  // The bound interpreter (also IObjectMacro's operation).
  TMacro* GetMacro() override;
  virtual void DoMessage(TMacro& sender, const std::string& msg, const std::string& buttons,
                         const std::string& title, int32_t helpCount, bool& done, std::string& retCode);
  // Binds a page, document or project (anything else binds nothing); false while a run is on.
  virtual bool SetObject(TData* object);
  // True when the function ran and answered 0.
  virtual bool RunMacro(const std::string& funcName);
  virtual bool CallFunc(const std::string& funcName, std::span<const Variant> args, Variant& result);

  // -- IInterface (no reference counting) ------------------------------------------------------
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  int32_t _AddRef() noexcept override { return -1; }
  int32_t _Release() noexcept override { return -1; }

  // -- Interpreter ----------------------------------------------------------------------------
  TMacro* Macro() const noexcept { return FMacro; }
  // Binds the interpreter (not owned) and routes its events to this host.
  void SetMacro(TMacro* macro);
  // Makes the host's own interpreter (the fullest, TSupperMacro, with the environment's system
  // folder as library folder and its XML cache), once.
  void CreateDefaultMacro();

  // -- Environment ------------------------------------------------------------------------------
  const TMacroHostEnv& Env() const noexcept { return *FEnv; }
  const std::shared_ptr<const TMacroHostEnv>& SharedEnv() const noexcept { return FEnv; }
  // The box this host tells a macro's error in: its environment's, else the bound one.
  std::shared_ptr<IMessageBoxService> ErrorBox() const;
  // Works from `env` from now on (null: the built-in one); an interpreter made already keeps
  // its library folder.
  void SetEnv(std::shared_ptr<const TMacroHostEnv> env);

  // -- The host class ----------------------------------------------------------------------------
  // A new host of the environment's host class (the shell's host class, as the start-up bound
  // it), else a plain TObjDebugMacro, working from `env` (null: the built-in one); without
  // interpreter (creators call CreateDefaultMacro or set one).
  static std::unique_ptr<TObjDebugMacro> CreateHost(std::shared_ptr<const TMacroHostEnv> env);
  // Replaces the libraries with the file and calls its "Initial" when it has one.
  bool SetLibary(const std::string& fileName);
  // Lends this host's resolver: the upper-cased name through DoGetFuncValue.
  bool GetFuncValue(TMacro& macro, const std::string& funName, Variant& value, TVarList& para);
  TGetFuncValueEvent OnGetFunc;

  // -- Debugger window ------------------------------------------------------------------------
  // The window, or none before the first ActiveSourceDebug or ShowDebugForm.
  IDebugForm* ActiveDebugForm() const noexcept { return FDebugForm.get(); }
  // Makes the window when there is none; when no run is in progress hides it and attaches the
  // bound interpreter (during a run the window is made but not attached).
  void ActiveSourceDebug();
  // Shows the window (made first when needed) with the source file, when one is named, in its
  // current editor.
  void ShowDebugForm(const std::string& fileName);
  // After a run: a run that ended in error leaves the window visible, otherwise it is hidden.
  void HideDebugForm();
  // Detaches the interpreter from the window and frees it; nothing during a run.
  void CloseSourceDebug();

  // -- Aliases and extra projects -------------------------------------------------------------
  void AddAlias(const std::string& alias, TDataPageBase* page);
  void ClearAlias() { FAlias.clear(); }
  void AddAllDoc(TData* project, const std::string& name);
  void RemoveAllDoc(const std::string& name);
  void ClearAllDocs() { FAddAllDocList.clear(); }
  TData* GetAddAllDoc(int index) const;
  // Exact (case-sensitive) name.
  TData* FindAddAllDoc(const std::string& name) const;
  int AddAlldocCount() const noexcept { return static_cast<int>(FAddAllDocList.size()); }
  void RemoveDocRef(TDoc* doc);
  void RemoveTableRef(TDataPageBase* page);

  // -- Bound and current objects --------------------------------------------------------------
  TData* OriAllDoc() const noexcept { return FAllDoc; }
  TDoc* OriDoc() const noexcept { return FDoc; }
  TDataPageBase* OriTable() const noexcept { return FTable; }
  TData* CurAllDoc() const;
  TDoc* CurDoc() const;
  TDataPageBase* CurTable() const;
  // The parts of the reference parsed last.
  const std::string& AllDocName() const noexcept { return FAllDocName; }
  const std::string& DocName() const noexcept { return FDocName; }
  const std::string& TableName() const noexcept { return FTableName; }
  const std::string& VarName() const noexcept { return FVarName; }
  // Splits "[P]{D}T$X"; a WITH reference's page is the whole rest when there is no "$".
  void ParseReference(const std::string& text, bool forWith);

protected:
  TData* ProjectByName() const;
  TDataPageBase* PageByReference(const std::string& text);
  TDataPageBase* AliasPage(const std::string& name) const;
  static TDataPageBase* PageOfDoc(TDoc* doc, const std::string& name);
  bool HostFunc(const std::string& name, TVarList& para, Variant& value);

  // Arms the window's breakpoints before a call.
  void ArmBreakpoints();
  bool Running() const noexcept { return FMacro && FMacro->Runing(); }

  std::shared_ptr<const TMacroHostEnv> FEnv;
  THostProjectLinks FLinks;  // the environment's links, each empty one the project class's own
  TMacro* FMacro = nullptr;
  std::unique_ptr<TMacro> FDefaultMacro;
  std::unique_ptr<IDebugForm> FDebugForm;
  TData* FAllDoc = nullptr;
  TDoc* FDoc = nullptr;
  TDataPageBase* FTable = nullptr;
  TData* FCurAllDoc = nullptr;
  TDoc* FCurDoc = nullptr;
  TDataPageBase* FCurTable = nullptr;
  std::string FAllDocName, FDocName, FTableName, FVarName;
  std::vector<std::pair<std::string, TDataPageBase*>> FAlias;
  std::vector<std::pair<std::string, TData*>> FAddAllDocList;
  std::vector<TData*> FAllDocStack;
  std::vector<TDoc*> FDocStack;
  std::vector<TDataPageBase*> FTableStack;
};
