#include "biddata/frames/ZivGroup.h"

#include "doc/model/Doc.h"
#include "biddata/model/BidClassIDs.h"
#include "biddata/model/GenTblBase.h"

TZivGroup::TZivGroup(TDoc* doc) : TGroupTabSheet(doc) {
  // The filter's pattern is ".ZBGRP" while files are saved as ".ZTBGRP".
  Filter = "招投标接口组数据文件[*.ZBGRP]|*.ZBGRP";
  DefaultExt = ".ZTBGRP";
  Head.FileID = "ZTBGROUP";
  Head.Version = 101;
  Head.Name = "招投标页式组";
  SetTableName("ZTBGROUP");
  SetTableType(kTblZivGroup);
  SetTableTypeSub(kTblZivGroupSub);
  SetMinVersion(102);
}

TObject* TZivGroup::CreateInstance(TObject* owner) { return new TZivGroup(ObjectAs<TDoc>(owner)); }

void TZivGroup::MenuPopup(TTablePopupMenu* sender) {
  TGroupTabSheet::MenuPopup(sender);
  if (!IsOwnMenu(sender) || BidDevelopeMode()) return;
  sender->Items.ForEach([](TTableMenuItem& item) { item.Visible = false; });
}
