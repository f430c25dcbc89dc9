/*
 * Copies and clears the attached-data pointer along with the fields, without owning what it points
 * to.
 */
#include "base/core/settings/SettingsRecords.h"

void TLclFileRec::AssignFrom(const TDataPacket* source) {
  TFieldRecord::AssignFrom(source);
  if (const auto* from = ObjectAs<TLclFileRec>(source); from && from != this) RefData = from->RefData;
}

void TLclFileRec::Clear() {
  TFieldRecord::Clear();
  RefData = nullptr;
}
