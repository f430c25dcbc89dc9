// The events a frame or a table group takes over from its current sub-table: each is relayed to
// the owner's Sub... operation of that name (virtual, so descendants may change it).
#pragma once

#include <cstdint>
#include <string>

#include "doc/BaseTable.h"

template <class TOwner>
void RelaySubTableEvents(TOwner& owner, TBaseTable& t) {
  TOwner* o = &owner;
  t.OnTextChange = [o](TBaseTable* s, const std::string& v) { o->SubTextChange(s, v); };
  t.OnDisableEdit = [o](TBaseTable* s) { o->SubDisableEdit(s); };
  t.OnEnableEdit = [o](TBaseTable* s) { o->SubEnableEdit(s); };
  t.OnResetCell = [o](TBaseTable* s) { o->SubResetCell(s); };
  t.OnSelectCell = [o](TBaseTable* s, int32_t r, int32_t c) { o->SubSelectCell(s, r, c); };
  t.OnAfterPostCell = [o](TBaseTable* s, int32_t r, int32_t c, const std::string& v, const std::string& old) {
    o->SubAfterPostCell(s, r, c, v, old);
  };
  t.OnBeforeMenuClick = [o](TTableMenuItem* i, bool& done) { o->SubBeforeMenuClick(i, done); };
  t.OnPopMenuPopup = [o](TBaseTable* s) { o->SubPopMenuPopup(s); };
  t.OnFormKeyDown = [o](TBaseTable* s, uint16_t& key, uint32_t shift) { o->SubKeyDown(s, key, shift); };
  t.OnBeforeMenuClickEx = [o](TBaseTable* s, TTableMenuItem* i, bool& done) { o->SubBeforeMenuClickEx(s, i, done); };
  t.OnPopMenuPopupEx = [o](TBaseTable* s, TTablePopupMenu* m, bool& done) { o->SubPopMenuPopupEx(s, m, done); };
  t.OnChanged = [o](TDataPageBase* s) { o->SubChanged(s); };
  t.OnAfterReCalc = [o](TBaseTable* s) { o->SubAfterReCalc(s); };
}

// Takes the relayed events back from a sub-table that stops being current. OnChanged stays:
// a change of any sub-table that was ever current keeps reaching its owner.
inline void ClearSubTableEvents(TBaseTable& t) {
  t.OnTextChange = nullptr;
  t.OnEnableEdit = nullptr;
  t.OnDisableEdit = nullptr;
  t.OnResetCell = nullptr;
  t.OnAfterPostCell = nullptr;
  t.OnSelectCell = nullptr;
  t.OnBeforeMenuClick = nullptr;
  t.OnPopMenuPopup = nullptr;
  t.OnBeforeMenuClickEx = nullptr;
  t.OnPopMenuPopupEx = nullptr;
  t.OnFormKeyDown = nullptr;
  t.OnAfterReCalc = nullptr;
}
