// TTableField: one column of a grid table (its ID, the logical number the cells and the stored
// data use; name, title, alignment, width and the fields descendants interpret), with its
// stream and XML forms; TTableFieldList: the table's ordered column list, whose order is the
// display order, and the column operations over it (display position <-> ID, hide, show,
// move, relabel).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GdiTypes.h"
#include "platform/objects/ClassInfo.h"
#include "platform/xml/XmlDom.h"

class TStream;

// Visibility of a column or row.
enum TDataShow : uint8_t { dsNone, dsNormal, dsHide, dsDelete, dsClose, dsExpand };
enum TDisplayType : uint8_t { dstNormal, dstTree, dstGraphic, dstCheck };
enum TDataAlign : uint8_t { tdaLeft, tdaMid, tdaRight };
enum TDataEdit : uint8_t { deNone, deEdit, deCalc };

// Bit 0 of Status: the column cannot be hidden.
inline constexpr uint8_t kFieldNoHide = 0x01;

class TTableField : public TObject {
public:
  TTableField() = default;
  ~TTableField() override = default;

  // FShow, except that dsHide reads dsNormal while the column cannot be hidden.
  TDataShow Show() const noexcept {
    return FShow == dsHide && (Status & kFieldNoHide) ? dsNormal : FShow;
  }
  void SetShow(TDataShow value) noexcept { FShow = value; }

  // name := na; Displaylabel := lb, or na when lb is empty; Align; Width. Returns itself.
  TTableField* SetValue(const std::string& na, const std::string& lb, TDataAlign ag, int Wid);
  // Copies every field.
  virtual void AssignFrom(const TTableField& source);
  // ID, name, Displaylabel, DisplayType, Align, Edit, FShow, Width, DecNum, Status, DataType,
  // FrontColor, BackColor. A short stream raises EReadError and leaves the column unchanged.
  virtual void SaveToStream(TStream& stream) const;
  virtual void LoadFromStream(TStream& stream);
  // Child elements "ID", "Name", "Displaylabel", "DisplayType", "Align", "DecNum", "Edit",
  // "Width", "FrontColor", "BackColor", "DataStatus", "Show"; DataType is not written, and
  // reading keeps it.
  virtual void XMLEnCode(platform::XmlNode node) const;
  virtual void XMLDecode(platform::XmlNode node);

  TDataShow FShow = dsNormal;
  int32_t ID = 0;
  std::string name;
  std::string Displaylabel;
  TDisplayType DisplayType = dstNormal;
  TDataAlign Align = tdaLeft;
  int16_t DecNum = 2;
  TDataEdit Edit = deNone;
  int32_t Width = 0;  // pixels at zoom 100
  TColor FrontColor = 0;
  TColor BackColor = 0;
  uint8_t Status = 0;
  uint8_t DataType = 0;

private:
  void ReadFrom(TStream& stream);
};

// The columns of a table, in display order; owns them.
class TTableFieldList {
public:
  TTableFieldList() = default;
  TTableFieldList(const TTableFieldList&) = delete;
  TTableFieldList& operator=(const TTableFieldList&) = delete;

  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TTableField* Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  void Add(std::unique_ptr<TTableField> field) { FItems.push_back(std::move(field)); }
  // Frees the column at list position `index`.
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  void Clear() noexcept { FItems.clear(); }
  // Exchanges the columns of two lists (loaders read into a temporary list and swap).
  void Swap(TTableFieldList& other) noexcept { FItems.swap(other.FItems); }

  // Appends `field` (made by the table's NewField) with SetValue(na, lb, ag, Wid * 8) and the
  // number of columns before it as its ID.
  TTableField* AddField(std::unique_ptr<TTableField> field, int Wid, const std::string& na,
                        const std::string& lb, TDataAlign ag);
  // The columns whose Show reads dsHide (Hide true) or dsNormal (Hide false), in list order.
  int GetFields(std::vector<TTableField*>& List, bool Hide) const;
  int CountFields(bool Hide) const;
  // The visible column at display position col; nullptr when there is none.
  TTableField* VisibleField(int col) const;
  // The ID of the visible column at display position col; |col| when there is none.
  int TransDisplayCol(int col) const;
  // The display position of the column with ID n, counting the columns not reading dsHide;
  // -n when that column is hidden or absent.
  int GetDisplayNum(int n) const;
  // The column at display position col counting the columns not reading dsHide (alignment
  // and style lookups); nullptr when there is none.
  TTableField* ShownField(int col) const;
  // Moves the visible column at display position col to the list index of the one at col1.
  void MoveField(int col, int col1);
  // Moves the column with ID col to the list index of the column with ID col1.
  bool MoveLogicField(int col, int col1);
  bool HideField(int col);
  // The col-th hidden column becomes shown.
  bool ShowHideField(int col);
  TTableField* GetFieldByID(int ID) const;
  TTableField* GetFieldByNum(int ID) const { return GetFieldByID(ID); }
  bool HideOrgField(int ID);
  bool ShowOrgField(int ID);
  bool DisHideOrgField(int ID);
  bool EnHideOrgField(int ID);
  // Old values; -1 (width, decimals), empty (label) or tdaLeft (alignment) when absent.
  int SetFieldWidth(int ID, int width);
  std::string GetFieldLabel(int ID) const;
  std::string SetFieldLabel(int ID, const std::string& label);
  TDataAlign SetFieldAlign(int ID, TDataAlign align);
  // "M" (any case) gives tdaMid, "R" tdaRight, anything else tdaLeft.
  TDataAlign SetFieldAlignText(int ID, const std::string& text);
  int SetFieldDec(int ID, int n);

private:
  int IndexOfID(int ID) const;
  int IndexOfVisible(int col) const;
  void MoveIndex(int from, int to);
  std::vector<std::unique_ptr<TTableField>> FItems;
};
