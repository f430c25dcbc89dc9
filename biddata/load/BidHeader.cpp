#include "biddata/load/BidHeader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/core/text/TextHelpers.h"
#include "biddata/load/BidFuncs.h"
#include "platform/ScopeExit.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/AsciiCase.h"

namespace {

using platform::XmlNode;

// Project-tree element names.
constexpr std::string_view kHeaderTotalNode = "建设项目";
constexpr std::string_view kHeaderSingleNode = "单项工程";
constexpr std::string_view kHeaderUnitNode = "单位工程";

// Deep trees are walked without recursion, so a hostile file cannot exhaust the stack.
template <class F>
void ForEachInDocumentOrder(XmlNode root, F&& visit) {
  if (!root) return;
  XmlNode node = root;
  while (node) {
    visit(node);
    if (XmlNode child = node.FirstChild()) {
      node = child;
      continue;
    }
    while (node && node != root && !node.NextSibling()) node = node.Parent();
    if (!node || node == root) break;
    node = node.NextSibling();
  }
}

}  // namespace

// -- TZivGcTreeRec ------------------------------------------------------------------------------

std::string TZivGcTreeRec::GetValue(int32_t col) const {
  switch (col) {
    case 0: return GcName;
    case 1: return FileName;
    case 2: return BoolToStrEx(FileExists);
    default: return {};
  }
}

void TZivGcTreeRec::SetValue(int32_t col, const std::string& text) {
  switch (col) {
    case 0: GcName = text; break;
    case 1: FileName = text; break;
    case 2: FileExists = StrToBoolEx(text); break;
    default: break;
  }
}

bool TZivGcTreeRec::EnableEdit(int32_t) { return false; }

TZivGcTree::TZivGcTree() { SetNewRecordClass<TZivGcTreeRec>(); }

// -- TPrjInfoMgr --------------------------------------------------------------------------------

namespace {

// Which attribute of an information node fills which field, node by node in the order the
// header reads them (a later node overwrites an earlier one's field: "结算信息" after "招标信息").
struct TFieldOfAttr {
  std::string TPrjInfoMgr::*Field;
  const char* Attr;
};
using TFieldList = std::initializer_list<TFieldOfAttr>;
using M = TPrjInfoMgr;

const TFieldList kRootFields = {{&M::Xmbh, "项目编号"}, {&M::Xmmc, "项目名称"}, {&M::Bdmc, "标段名称"},
                                {&M::Jsdw, "建设单位"}, {&M::Gcdd, "工程地点"}, {&M::Gcgm, "工程规模"},
                                {&M::Bzmc, "标准名称"}, {&M::Bbh, "版本号"},   {&M::Jjbz, "计价标准"},
                                {&M::Jjlx, "数据类型"}};
const TFieldList kGeneralFields = {{&M::Qyzzjgdm, "企业组织机构代码"}, {&M::zjzxr, "造价咨询人"},
                                   {&M::Zjzxfr, "造价咨询法人"},       {&M::Bzr, "编制人"},
                                   {&M::Fhr, "复核人"},               {&M::Shry, "审核人"},
                                   {&M::Bzrq, "编制日期"}};
const TFieldList kTenderFields = {{&M::Zbr, "招标人"}, {&M::Zbfr, "招标法人"}, {&M::Zbdljg, "招标代理机构"},
                                  {&M::Zbgq, "招标工期"}, {&M::Zbkzj, "招标控制价"}};
const TFieldList kBidFields = {{&M::Tbr, "投标人"}, {&M::Tbfr, "投标人法定代表人或其授权人"},
                               {&M::Tbgq, "投标工期"}, {&M::Tbzj, "投标报价"}};
const TFieldList kSettlementFields = {{&M::Fbr, "发包人"}, {&M::Cbr, "承包人"}, {&M::Zbkzj, "招标控制价"},
                                      {&M::Tbzj, "合同总价"}, {&M::Jszj, "结算总价"}};
const TFieldList kHardwareFields = {{&M::Jqm, "机器码"}, {&M::IPdz, "IP地址"}};
const TFieldList kSoftwareFields = {{&M::Rjmc, "软件名称"}, {&M::Rjbb, "软件版本"}, {&M::Cjsj, "创建时间"},
                                    {&M::Rjbh, "软件编号"}};
const TFieldList kTenderParamFields = {
    {&M::PBBF, "评标办法"},
    {&M::DJYLBZ, "单价遗漏项总价最高百分比"},
    {&M::AFBFXBPHBZ, "A类分部分项为不平衡报价百分比"},
    {&M::BFBFXBPHBZ, "B类分部分项为不平衡报价百分比"},
    {&M::CSBPHBZ, "措施项目为不平衡报价百分比"},
    {&M::ZJBPHBZ, "不平衡报价总价最高百分比"},
    {&M::PCHDBZ, "超过偏差部分的分部分项工程量清单项目单价的偏差幅度"},
    {&M::ZCBFWJSBZ, "总承包服务费计取方式"},
    {&M::GFFLJSBZ, "规费计取方式"}};
const TFieldList kFeeRateFields = {{&M::YLBXFL, "养老保险费"}, {&M::SYeBXFL, "失业保险费"},
                                   {&M::YiLBXFL, "医疗保险费"}, {&M::GSBXFL, "工伤保险费"},
                                   {&M::SYuBXFL, "生育保险费"}, {&M::ZFGJJFL, "住房公积金"}};

// Fills the fields of the list from the node's attributes; a missing node changes nothing.
void TakeAll(TPrjInfoMgr& header, XmlNode node, const TFieldList& fields) {
  if (!node) return;
  for (const TFieldOfAttr& f : fields) header.*f.Field = GetAttrText(node, f.Attr);
}

}  // namespace

void TPrjInfoMgr::SetDataFromXmlNode(XmlNode R, const std::string& fileName, const platform::ZipArchive* archive) {
  FArchive = archive;
  auto forget = platform::ScopeExit([this] { FArchive = nullptr; });
  TakeAll(*this, R, kRootFields);
  if (XmlNode g = R.FindChild("工程总信息")) {
    TakeAll(*this, g, kGeneralFields);
    TakeAll(*this, g.FindChild("招标信息"), kTenderFields);
    TakeAll(*this, g.FindChild("投标信息"), kBidFields);
    TakeAll(*this, g.FindChild("结算信息"), kSettlementFields);
  }
  if (XmlNode s = R.FindChild("系统信息")) {
    TakeAll(*this, s.FindChild("硬件信息"), kHardwareFields);
    TakeAll(*this, s.FindChild("软件信息"), kSoftwareFields);
  }
  GetGcTreeFromXmlNode(R, fileName);
}

void TPrjInfoMgr::GetGcTreeFromXmlNode(XmlNode DataNode, const std::string& fileName) {
  GcTree.ClearItems();
  FEntriesOf.clear();
  FEntries.clear();
  CycleXmlNodeData(DataNode, fileName);
}

void TPrjInfoMgr::CycleXmlNodeData(XmlNode DataNode, const std::string& fileName) {
  ForEachInDocumentOrder(DataNode, [&](XmlNode n) { TransNodeData(n, fileName); });
}

void TPrjInfoMgr::TransNodeData(XmlNode N, const std::string& fileName) {
  if (!N.IsElement()) return;
  std::string_view name = N.Name();
  if (name == kHeaderTotalNode) {
    AddTreeEntry(N, fileName, 1, kGcTypeTotal, GetAttrText(N, "项目名称"), fileName, true);
  } else if (name == kHeaderSingleNode || name == kHeaderUnitNode) {
    std::string file = GetAttrText(N, "文件名称");
    bool exists = HasEntry(fileName, file);
    AddTreeEntry(N, fileName, GetDocLevel(N) + 1, name == kHeaderSingleNode ? kGcTypeSingle : kGcTypeUnit,
                 GetAttrText(N, "名称"), file, exists);
  } else if (name == "招标参数") {
    TakeAll(*this, N, kTenderParamFields);
    GetParam = true;
  } else if (name == "规费费率") {
    TakeAll(*this, N, kFeeRateFields);
    GetParam = true;
  }
}

int32_t TPrjInfoMgr::GetDocLevel(XmlNode DataNode) {
  int32_t level = 0;
  for (XmlNode p = DataNode.Parent(); p; p = p.Parent())
    if (p.IsElement() && (p.Name() == kHeaderTotalNode || p.Name() == kHeaderSingleNode || p.Name() == kHeaderUnitNode))
      ++level;
  return level;
}

void TPrjInfoMgr::AddTreeEntry(XmlNode, const std::string&, int32_t level, int32_t type,
                               const std::string& name, const std::string& file, bool exists) {
  auto rec = std::make_unique<TZivGcTreeRec>();
  rec->deep = level;
  rec->GcName = name;
  rec->FileName = file;
  rec->FileExists = exists;
  rec->GcType = type;
  rec->ImageIndex = exists ? kGcImageFilePresent : kGcImageFileMissing;
  GcTree.Add(std::move(rec));
}

// The same answer as ZipHasEntry, with the directory read once per tree instead of once per
// entry.
bool TPrjInfoMgr::HasEntry(const std::string& bidFile, std::string_view entry) {
  if (FEntriesOf != bidFile || FEntries.empty()) {
    std::optional<platform::ZipArchive> opened;
    if (!FArchive) opened.emplace(bidFile, platform::ZipOpenMode::ReadOnly);
    const platform::ZipArchive& zip = FArchive ? *FArchive : *opened;
    FEntries.clear();
    FEntries.reserve(zip.Count());
    for (size_t i = 0; i < zip.Count(); ++i) FEntries.push_back(platform::LowerCaseAscii(zip.Name(i)));
    std::sort(FEntries.begin(), FEntries.end());
    FEntriesOf = bidFile;
  }
  return std::binary_search(FEntries.begin(), FEntries.end(), platform::LowerCaseAscii(entry));
}

TPrjInfoMgr& PrjInfoMgr() {
  static TPrjInfoMgr header;
  return header;
}
