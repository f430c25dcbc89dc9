#include "PrintMan/sources/PntQdModel.h"

namespace printman {

TPntClItem::TPntClItem() = default;
TPntClItem::~TPntClItem() = default;

void TPntClItem::AssignFrom(const TDataPacket* source) {
  TFieldRecord::AssignFrom(source);
  if (const auto* from = ObjectAs<TPntClItem>(source); from && from != this) VarList = from->VarList;
}

}  // namespace printman

template class TFieldRecord<printman::TPntFjfybItem>;
template class TFieldRecord<printman::TPntClItem>;
template class TFieldRecord<printman::TPntFbItem>;
template class TFieldRecord<printman::TPntEndItem>;
template class TFieldRecord<printman::TPntDeItem>;
template class TFieldRecord<printman::TPntQdItem>;
template class TFieldRecord<printman::TPntXmItem>;
template class TFieldRecord<printman::TPntQdTable>;
