#include "shell/PrjUserInfoManager.h"

#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"

TPrjUserInfoManagertbl::TPrjUserInfoManagertbl(TDoc* doc) : TDataPageBase(doc) {
  SetTableType(kType);
  TableName = kTableName;
  Head.FileID = kFileID;
  Head.Name = kTableName;
  SetMinVersion(kFileVersion);
  Filter = kFilter;
  DefaultExt = kDefaultExt;
}

TObject* TPrjUserInfoManagertbl::CreateInstance(TObject* owner) {
  return new TPrjUserInfoManagertbl(ObjectAs<TDoc>(owner));
}

void TPrjUserInfoManagertbl::SaveToStream(TStream& stream) const {
  // The values live in the attribute lines of the page, which the base form writes.
  auto& self = const_cast<TPrjUserInfoManagertbl&>(*this);
  self.SetAttrib(kCurDocAttrib, CurDocGUID);
  self.SetAttrib(kCurTableAttrib, CurTableName);
  TDataPageBase::SaveToStream(stream);
}

void TPrjUserInfoManagertbl::LoadFromStream(TStream& stream) {
  TDataPageBase::LoadFromStream(stream);
  CurDocGUID = GetAttrib(kCurDocAttrib);
  CurTableName = GetAttrib(kCurTableAttrib);
}

void TPrjUserInfoManagertbl::ClearAll() {
  CurDocGUID.clear();
  CurTableName.clear();
  TDataPageBase::ClearAll();
}

void RegisterPrjUserInfoTable(TObjManager& registry) {
  registry.RegisterObj<TPrjUserInfoManagertbl>(TPrjUserInfoManagertbl::kType);
}
