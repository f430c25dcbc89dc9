// The main-window contract: documents, tables, report windows and macro functions reach the
// main window only through TMainFormIntf, whose base does nothing; the application shell
// binds its own object at start-up. Beside it: the OEM version text of the running system,
// the user command lists, and the registry of main-window panel classes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doc/model/DataPage.h"
#include "platform/process/Bindings.h"
#include "platform/objects/ClassInfo.h"

// -- User commands -----------------------------------------------------------------------------

// One user-defined command. Only MacroName, Hint and ImgNum are streamed.
class TUserCmdItem {
public:
  std::string MacroName;
  std::string Hint;
  int32_t ImgNum = 0;
  std::string Item;
  uint16_t ShortCut = 0;
  int32_t ival = 0;
  int32_t BtnType = 0;
  std::string ImgName;
  std::string RegCode;  // kept with the command, never streamed

  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream);
  // Copies MacroName, Hint, ImgNum, Item and ival.
  void AssignFrom(const TUserCmdItem& source);
};

// A page listing user commands: the page's own stream, int32 count, the items.
class TUserCmdDef : public TDataPageBase {
  LUMTREX_CLASS(TUserCmdDef, TDataPageBase)
public:
  explicit TUserCmdDef(TDoc* doc) : TDataPageBase(doc) {}
  static TObject* CreateInstance(TObject* owner);

  std::vector<std::unique_ptr<TUserCmdItem>>& Items() noexcept { return FList; }
  void SaveToStream(TStream& stream) const override;
  // Empties the list first; a count the stream cannot hold is refused.
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

private:
  std::vector<std::unique_ptr<TUserCmdItem>> FList;
};

// -- The main window ---------------------------------------------------------------------------

using TButtonTypes = std::set<uint8_t>;

class TMainFormIntf {
public:
  virtual ~TMainFormIntf() = default;
  virtual void SetEditJss(const std::string& s);
  virtual std::string GetEditJss();
  virtual void EnableEdit();
  virtual void DisableEdit();
  virtual void SetStatusLine(const std::string& s, int32_t id);
  virtual int32_t SetUserDefBtnImgNum(const std::string& id, const std::string& hint, int32_t img);
  virtual bool SetUserDefBtnEnabled(const std::string& id, bool en);
  virtual std::string GetSysOEMVersion();
  virtual void SetCaption(const std::string& s);
  virtual void EnabledBtn(int32_t btnNum, bool en);
  virtual void SetRedoUndoMsg(const std::string& redoMsg, const std::string& undoMsg);
  virtual void UpdataBtnStatus(const TButtonTypes& btns);
  virtual void AddHistroyFile(const std::string& fName);
  virtual void UpdataToolBarStatus();
  // The lists belong to the main window.
  virtual TUserCmdDef* GetUserItemDef();
  virtual TUserCmdDef* GetUserEvtDef();
  virtual TUserCmdDef* GetUserHotKeyDef();
  // Every main-form object gives these (the active document window and the main window are
  // the toolkit's widgets, seen here as opaque objects).
  virtual void* ActiveChild() = 0;
  virtual bool GetEditPanelVisible(int32_t n) = 0;
  virtual void SetEditPanelVisible(int32_t n, bool v) = 0;
  virtual void* SysMainForm() = 0;
  virtual void SetStatusProgress(const std::string& s, int32_t max);
  virtual void SetStatusProgressPos(int32_t pos);
  virtual bool SetSysBtnVisible(const std::string& btnName, bool vis);
  virtual void ReInitialEnvVar();
};

// The main-form slot: the shell's main window binds itself (not owned); none while the
// program starts.
struct BMainFormIntf {
  using Type = TMainFormIntf*;
  static constexpr std::string_view Name = "MainFormIntf";
  static Type Default() { return nullptr; }
};
TMainFormIntf* MainFormIntf();
// The view that receives the main window's messages (0: none); the main window binds it.
struct BBidMainWindow {
  using Type = TViewHandle;
  static constexpr std::string_view Name = "BidMainWindow";
  static Type Default() { return 0; }
};
TViewHandle BidMainWindow();
// The OEM version text the shell sets.
std::string SysOEMVersion();
void SetSysOEMVersion(std::string_view text);

// Forwarders that do nothing (or answer empty) without a main form.
void SetEditJss(const std::string& s);
std::string GetEditJss();
void EnableEdit();
void DisableEdit();
void SetStatusLine(const std::string& s);

// -- Panel registry ----------------------------------------------------------------------------

enum class TPanelDockAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TMainPanelRec {
  const TClassInfo* AClass = nullptr;
  std::string Hint;
  int32_t ImgIndex = 0;
  std::string BmpResName;
  std::string Caption;
  TPanelDockAlign align = TPanelDockAlign::alNone;
  int32_t Group = 0;
};
using PMainPanelRec = TMainPanelRec*;

class TMainPanelManager {
public:
  // Raises EFilerError "重复类注册 <name>" when a class of that name is registered.
  void RegisterClass(const TClassInfo& cls, const std::string& hint, const std::string& bmpResName,
                     const std::string& caption, int32_t imgIndex, TPanelDockAlign align, int32_t group);
  void UnRegisterClass(const TClassInfo& cls);
  void UnRegisterClasses(std::initializer_list<const TClassInfo*> classes);
  // The first record whose class name equals `className` ignoring case, or none.
  PMainPanelRec GetClass(std::string_view className);
  // As GetClass; raises EClassNotFound "未能找到对象 <name> 定义" when none.
  PMainPanelRec FindClass(std::string_view className);
  // The records whose class is `cls` or descends from it, in registration order.
  int32_t GetClassList(const TClassInfo& cls, std::vector<PMainPanelRec>& classList);
  int32_t Count();

private:
  std::mutex FLock;
  std::vector<std::unique_ptr<TMainPanelRec>> FClassList;
};

TMainPanelManager& MainPanelManager();
