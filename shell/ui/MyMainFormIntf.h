// TMyMainFormIntf, the main-form object of the program: the main window as documents and tables
// see it. Most operations do nothing here; it answers the document window and the main window.
#pragma once

#include "doc/app/MainFormIntf.h"

class TMainFormView;

class TMyMainFormIntf : public TMainFormIntf {
public:
  explicit TMyMainFormIntf(TMainFormView& view) : FView(view) {}
  void SetEditJss(const std::string&) override {}
  std::string GetEditJss() override { return {}; }
  void EnableEdit() override {}
  void DisableEdit() override {}
  void SetStatusLine(const std::string&, int32_t) override {}
  int32_t SetUserDefBtnImgNum(const std::string&, const std::string&, int32_t) override { return 0; }
  bool SetUserDefBtnEnabled(const std::string&, bool) override { return false; }
  void SetCaption(const std::string&) override {}
  void EnabledBtn(int32_t, bool) override {}
  void SetRedoUndoMsg(const std::string&, const std::string&) override {}
  void UpdataBtnStatus(const TButtonTypes&) override {}
  void AddHistroyFile(const std::string&) override {}
  void UpdataToolBarStatus() override {}
  TUserCmdDef* GetUserItemDef() override { return nullptr; }
  TUserCmdDef* GetUserEvtDef() override { return nullptr; }
  TUserCmdDef* GetUserHotKeyDef() override { return nullptr; }
  void* ActiveChild() override;
  bool GetEditPanelVisible(int32_t) override { return false; }
  void SetEditPanelVisible(int32_t, bool) override {}
  void* SysMainForm() override;
  void SetStatusProgress(const std::string&, int32_t) override {}
  void SetStatusProgressPos(int32_t) override {}
  bool SetSysBtnVisible(const std::string&, bool) override { return false; }

private:
  TMainFormView& FView;
};

