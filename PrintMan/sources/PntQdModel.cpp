#include "PrintMan/sources/PntQdModel.h"

#include <map>
#include <string>
#include <utility>

namespace printman {

namespace {

// The caption lists written so far by the model being written on this thread, by list and
// attribute name: the attribute that carries each, which the next element's copy shares.
struct TAliasSharing {
  std::map<std::pair<const void*, std::string>, platform::XmlAttribute> Written;
};
thread_local TAliasSharing* tAliasSharing = nullptr;

}  // namespace

void pntqd_forms::WritePntAlias(XmlNode e, std::string_view name, const TPntAlias& v) {
  if (!tAliasSharing) {
    e.SetAttribute(name, v.view());
    return;
  }
  platform::XmlAttribute& like = tAliasSharing->Written[{v.Identity(), std::string(name)}];
  like = e.SetSharedAttribute(name, v.view(), like);
}

void TPntQdTable::XMLEnCode(platform::XmlNode element) const {
  // The attributes shared are those of this document, written below `element` from here on;
  // nothing written here is removed while it is written.
  TAliasSharing sharing;
  struct TRestore {
    TAliasSharing* Outer;
    ~TRestore() { tAliasSharing = Outer; }
  } restore{std::exchange(tAliasSharing, &sharing)};
  TFieldRecord::XMLEnCode(element);
}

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
