#include "tables/grid/TableField.h"

#include <cstdlib>
#include <utility>

#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"

TTableField* TTableField::SetValue(const std::string& na, const std::string& lb, TDataAlign ag, int Wid) {
  name = na;
  Displaylabel = lb.empty() ? na : lb;
  Align = ag;
  Width = Wid;
  return this;
}

void TTableField::AssignFrom(const TTableField& source) {
  FShow = source.FShow;
  ID = source.ID;
  name = source.name;
  Displaylabel = source.Displaylabel;
  DisplayType = source.DisplayType;
  Align = source.Align;
  DecNum = source.DecNum;
  Edit = source.Edit;
  Width = source.Width;
  FrontColor = source.FrontColor;
  BackColor = source.BackColor;
  Status = source.Status;
  DataType = source.DataType;
}

void TTableField::SaveToStream(TStream& stream) const {
  StreamWriteInt(stream, ID);
  StreamWriteStr(stream, name);
  StreamWriteStr(stream, Displaylabel);
  StreamWriteByte(stream, DisplayType);
  StreamWriteByte(stream, Align);
  StreamWriteByte(stream, Edit);
  StreamWriteByte(stream, FShow);
  StreamWriteInt(stream, Width);
  StreamWriteWord(stream, static_cast<uint16_t>(DecNum));
  StreamWriteByte(stream, Status);
  StreamWriteByte(stream, DataType);
  StreamWriteInt(stream, static_cast<int32_t>(FrontColor));
  StreamWriteInt(stream, static_cast<int32_t>(BackColor));
}

// Reads into a copy, so a short stream leaves the column as it was.
void TTableField::LoadFromStream(TStream& stream) {
  TTableField read;
  read.ReadFrom(stream);
  AssignFrom(read);
}

void TTableField::ReadFrom(TStream& stream) {
  uint8_t b = 0;
  uint16_t w = 0;
  int32_t i = 0;
  StreamReadInt(stream, ID);
  StreamReadStr(stream, name);
  StreamReadStr(stream, Displaylabel);
  StreamReadByte(stream, b);
  DisplayType = static_cast<TDisplayType>(b);
  StreamReadByte(stream, b);
  Align = static_cast<TDataAlign>(b);
  StreamReadByte(stream, b);
  Edit = static_cast<TDataEdit>(b);
  StreamReadByte(stream, b);
  FShow = static_cast<TDataShow>(b);
  StreamReadInt(stream, Width);
  StreamReadWord(stream, w);
  DecNum = static_cast<int16_t>(w);
  StreamReadByte(stream, Status);
  StreamReadByte(stream, DataType);
  StreamReadInt(stream, i);
  FrontColor = static_cast<TColor>(i);
  StreamReadInt(stream, i);
  BackColor = static_cast<TColor>(i);
}

void TTableField::XMLEnCode(platform::XmlNode node) const {
  XmlWriteInt(node, "ID", ID);
  XmlWriteStr(node, "Name", name);
  XmlWriteStr(node, "Displaylabel", Displaylabel);
  XmlWriteInt(node, "DisplayType", DisplayType);
  XmlWriteInt(node, "Align", Align);
  XmlWriteInt(node, "DecNum", DecNum);
  XmlWriteInt(node, "Edit", Edit);
  XmlWriteInt(node, "Width", Width);
  XmlWriteInt(node, "FrontColor", static_cast<int32_t>(FrontColor));
  XmlWriteInt(node, "BackColor", static_cast<int32_t>(BackColor));
  XmlWriteByte(node, "DataStatus", Status);
  XmlWriteInt(node, "Show", FShow);
}

void TTableField::XMLDecode(platform::XmlNode node) {
  int32_t v = 0;
  XmlReadInt(node, "ID", ID);
  XmlReadStr(node, "Name", name);
  XmlReadStr(node, "Displaylabel", Displaylabel);
  XmlReadInt(node, "DisplayType", v);
  DisplayType = static_cast<TDisplayType>(uint8_t(v));
  XmlReadInt(node, "Align", v);
  Align = static_cast<TDataAlign>(uint8_t(v));
  XmlReadInt(node, "DecNum", v);
  DecNum = static_cast<int16_t>(v);
  XmlReadInt(node, "Edit", v);
  Edit = static_cast<TDataEdit>(uint8_t(v));
  XmlReadInt(node, "Width", Width);
  XmlReadInt(node, "FrontColor", v);
  FrontColor = static_cast<TColor>(v);
  XmlReadInt(node, "BackColor", v);
  BackColor = static_cast<TColor>(v);
  XmlReadByte(node, "DataStatus", Status);
  XmlReadInt(node, "Show", v);
  FShow = static_cast<TDataShow>(uint8_t(v));
}

// ---------------------------------------------------------------------------------------------
// TTableFieldList

TTableField* TTableFieldList::AddField(std::unique_ptr<TTableField> field, int Wid, const std::string& na,
                                       const std::string& lb, TDataAlign ag) {
  field->SetValue(na, lb, ag, Wid * 8);
  field->ID = Count();
  FItems.push_back(std::move(field));
  return FItems.back().get();
}

int TTableFieldList::GetFields(std::vector<TTableField*>& List, bool Hide) const {
  List.clear();
  const TDataShow wanted = Hide ? dsHide : dsNormal;
  for (const auto& f : FItems)
    if (f->Show() == wanted) List.push_back(f.get());
  return static_cast<int>(List.size());
}

int TTableFieldList::CountFields(bool Hide) const {
  const TDataShow wanted = Hide ? dsHide : dsNormal;
  int n = 0;
  for (const auto& f : FItems) n += f->Show() == wanted;
  return n;
}

int TTableFieldList::IndexOfVisible(int col) const {
  if (col < 0) return -1;
  for (int i = 0; i < Count(); ++i) {
    if (FItems[i]->Show() != dsNormal) continue;
    if (col-- == 0) return i;
  }
  return -1;
}

int TTableFieldList::IndexOfID(int ID) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[i]->ID == ID) return i;
  return -1;
}

TTableField* TTableFieldList::VisibleField(int col) const {
  const int i = IndexOfVisible(col);
  return i < 0 ? nullptr : FItems[i].get();
}

int TTableFieldList::TransDisplayCol(int col) const {
  const TTableField* f = VisibleField(col);
  return f ? f->ID : std::abs(col);
}

int TTableFieldList::GetDisplayNum(int n) const {
  int position = 0;
  for (const auto& f : FItems) {
    if (f->Show() == dsHide) {
      if (f->ID == n) return -n;
      continue;
    }
    if (f->ID == n) return position;
    ++position;
  }
  return -n;
}

TTableField* TTableFieldList::ShownField(int col) const {
  if (col < 0) return nullptr;
  for (const auto& f : FItems) {
    if (f->Show() == dsHide) continue;
    if (col-- == 0) return f.get();
  }
  return nullptr;
}

void TTableFieldList::MoveIndex(int from, int to) {
  if (from == to) return;
  std::unique_ptr<TTableField> moved = std::move(FItems[from]);
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, std::move(moved));
}

void TTableFieldList::MoveField(int col, int col1) {
  const int from = IndexOfVisible(col), to = IndexOfVisible(col1);
  if (from >= 0 && to >= 0) MoveIndex(from, to);
}

bool TTableFieldList::MoveLogicField(int col, int col1) {
  const int from = IndexOfID(col), to = IndexOfID(col1);
  if (from < 0 || to < 0) return false;
  MoveIndex(from, to);
  return true;
}

bool TTableFieldList::HideField(int col) {
  TTableField* f = VisibleField(col);
  if (!f) return false;
  f->SetShow(dsHide);
  return true;
}

bool TTableFieldList::ShowHideField(int col) {
  if (col < 0) return false;
  for (const auto& f : FItems) {
    if (f->Show() != dsHide) continue;
    if (col-- == 0) {
      f->SetShow(dsNormal);
      return true;
    }
  }
  return false;
}

TTableField* TTableFieldList::GetFieldByID(int ID) const {
  const int i = IndexOfID(ID);
  return i < 0 ? nullptr : FItems[i].get();
}

bool TTableFieldList::HideOrgField(int ID) {
  TTableField* f = GetFieldByID(ID);
  if (f) f->SetShow(dsHide);
  return f != nullptr;
}

bool TTableFieldList::ShowOrgField(int ID) {
  TTableField* f = GetFieldByID(ID);
  if (f) f->SetShow(dsNormal);
  return f != nullptr;
}

bool TTableFieldList::DisHideOrgField(int ID) {
  TTableField* f = GetFieldByID(ID);
  if (f) f->Status |= kFieldNoHide;
  return f != nullptr;
}

bool TTableFieldList::EnHideOrgField(int ID) {
  TTableField* f = GetFieldByID(ID);
  if (f) f->Status &= static_cast<uint8_t>(~kFieldNoHide);
  return f != nullptr;
}

int TTableFieldList::SetFieldWidth(int ID, int width) {
  TTableField* f = GetFieldByID(ID);
  if (!f) return -1;
  return std::exchange(f->Width, width);
}

std::string TTableFieldList::GetFieldLabel(int ID) const {
  const TTableField* f = GetFieldByID(ID);
  return f ? f->Displaylabel : std::string();
}

std::string TTableFieldList::SetFieldLabel(int ID, const std::string& label) {
  TTableField* f = GetFieldByID(ID);
  if (!f) return {};
  return std::exchange(f->Displaylabel, label);
}

TDataAlign TTableFieldList::SetFieldAlign(int ID, TDataAlign align) {
  TTableField* f = GetFieldByID(ID);
  if (!f) return tdaLeft;
  return std::exchange(f->Align, align);
}

TDataAlign TTableFieldList::SetFieldAlignText(int ID, const std::string& text) {
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const TDataAlign align = upper == "M" ? tdaMid : upper == "R" ? tdaRight : tdaLeft;
  return SetFieldAlign(ID, align);
}

int TTableFieldList::SetFieldDec(int ID, int n) {
  TTableField* f = GetFieldByID(ID);
  if (!f) return -1;
  return std::exchange(f->DecNum, static_cast<int16_t>(n));
}
