// TSubTableHost: what table groups (TTrunTable) and frames (TFrameBase) share as pages that show
// one current table of their own: the current table's events come back out as the host's (each
// through a Sub... operation of the same name, virtual so descendants may change it), and the
// requests of the document window that concern the current table are passed to it. Which table
// is current, and how it is found, each host decides (ForwardTable).
#pragma once

#include <cstdint>
#include <string>

#include "doc/app/BaseTable.h"

class TSubTableHost : public TBaseTable {
public:
  explicit TSubTableHost(TDoc* doc) : TBaseTable(doc) {}

  // -- Relays of the current table's events: each fires the host's event of that name, when
  // assigned, with the arguments unchanged ----------------------------------------------------
  virtual void SubDisableEdit(TBaseTable* sender);
  virtual void SubEnableEdit(TBaseTable* sender);
  virtual void SubResetCell(TBaseTable* sender);
  virtual void SubSelectCell(TBaseTable* sender, int32_t row, int32_t col);
  virtual void SubAfterPostCell(TBaseTable* sender, int32_t row, int32_t col, const std::string& value,
                                const std::string& oldValue);
  virtual void SubBeforeMenuClick(TTableMenuItem* item, bool& done);
  virtual void SubPopMenuPopup(TBaseTable* sender);
  virtual void SubKeyDown(TBaseTable* sender, uint16_t& key, uint32_t shift);
  virtual void SubBeforeMenuClickEx(TBaseTable* sender, TTableMenuItem* item, bool& done);
  virtual void SubPopMenuPopupEx(TBaseTable* sender, TTablePopupMenu* menu, bool& done);
  virtual void SubChanged(TDataPageBase* sender);
  virtual void SubAfterReCalc(TBaseTable* sender);
  void SubTextChange(TBaseTable* sender, const std::string& value);

  // -- Passed to the current table (nothing, false, 0 or empty without one) --------------------
  // The page's own first, then the current table's.
  void OnPageChanged() override;
  bool BtnEnabled(uint8_t btn) override;
  void CopyClick() override;
  void PasteClick() override;
  void CutClick() override;
  void DelSelectClick() override;
  void CopyToClipboard() override;
  void SearchClick() override;
  int32_t SelectAll() override;
  int32_t UnSelectAll() override;
  void Undo() override;
  void ReDo() override;
  void UnChange() override;
  bool EnUnChange() override;
  bool Insert() override;
  bool Delete() override;
  bool HaveSelected() override;
  void PopMenuClick(TTableMenuItem* sender) override;
  void MenuPopup(TTablePopupMenu* sender) override;
  void EditCell(const std::string& txt) override;
  void PostCell() override;
  std::string GetStatusStr() override;
  void DoVerb(int32_t verb) override;
  bool DoPrint() override;
  bool DoPreView() override;
  // The current table's toolbar; without one none.
  ITableView* GetToolBarControl() override;
  // The current table's print file and number; without one the host's own.
  std::string GetPrintFile() const override;
  int32_t GetPrintNum() const override;

protected:
  // The table the requests go to; none when there is no current table.
  virtual TBaseTable* ForwardTable() const = 0;
  // Hooks the table's events to the host's Sub... operations.
  void RelaySubEvents(TBaseTable& table);
  // Takes the relayed events back from a table that stops being current. OnChanged stays: a
  // change of any table that was ever current keeps reaching its host.
  static void StopSubEvents(TBaseTable& table);
};
