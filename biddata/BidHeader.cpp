#include "biddata/BidHeader.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/core/text/TextHelpers.h"
#include "biddata/BidFuncs.h"
#include "platform/AsciiCase.h"
#include "platform/ZipArchive.h"

namespace {

using platform::XmlNode;

// Project-tree element names.
constexpr std::string_view kTotalNode = "建设项目";
constexpr std::string_view kSingleNode = "单项工程";
constexpr std::string_view kUnitNode = "单位工程";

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

void Take(std::string& field, XmlNode node, std::string_view attr) {
  field = GetAttrText(node, attr);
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

void TPrjInfoMgr::SetDataFromXmlNode(XmlNode R, const std::string& fileName) {
  Take(Xmbh, R, "项目编号");
  Take(Xmmc, R, "项目名称");
  Take(Bdmc, R, "标段名称");
  Take(Jsdw, R, "建设单位");
  Take(Gcdd, R, "工程地点");
  Take(Gcgm, R, "工程规模");
  Take(Bzmc, R, "标准名称");
  Take(Bbh, R, "版本号");
  Take(Jjbz, R, "计价标准");
  Take(Jjlx, R, "数据类型");
  if (XmlNode g = R.FindChild("工程总信息")) {
    Take(Qyzzjgdm, g, "企业组织机构代码");
    Take(zjzxr, g, "造价咨询人");
    Take(Zjzxfr, g, "造价咨询法人");
    Take(Bzr, g, "编制人");
    Take(Fhr, g, "复核人");
    Take(Shry, g, "审核人");
    Take(Bzrq, g, "编制日期");
    if (XmlNode n = g.FindChild("招标信息")) {
      Take(Zbr, n, "招标人");
      Take(Zbfr, n, "招标法人");
      Take(Zbdljg, n, "招标代理机构");
      Take(Zbgq, n, "招标工期");
      Take(Zbkzj, n, "招标控制价");
    }
    if (XmlNode n = g.FindChild("投标信息")) {
      Take(Tbr, n, "投标人");
      Take(Tbfr, n, "投标人法定代表人或其授权人");
      Take(Tbgq, n, "投标工期");
      Take(Tbzj, n, "投标报价");
    }
    if (XmlNode n = g.FindChild("结算信息")) {
      Take(Fbr, n, "发包人");
      Take(Cbr, n, "承包人");
      Take(Zbkzj, n, "招标控制价");
      Take(Tbzj, n, "合同总价");
      Take(Jszj, n, "结算总价");
    }
  }
  if (XmlNode s = R.FindChild("系统信息")) {
    if (XmlNode n = s.FindChild("硬件信息")) {
      Take(Jqm, n, "机器码");
      Take(IPdz, n, "IP地址");
    }
    if (XmlNode n = s.FindChild("软件信息")) {
      Take(Rjmc, n, "软件名称");
      Take(Rjbb, n, "软件版本");
      Take(Cjsj, n, "创建时间");
      Take(Rjbh, n, "软件编号");
    }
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
  if (name == kTotalNode) {
    AddTreeEntry(N, fileName, 1, kGcTypeTotal, GetAttrText(N, "项目名称"), fileName, true);
  } else if (name == kSingleNode || name == kUnitNode) {
    std::string file = GetAttrText(N, "文件名称");
    bool exists = HasEntry(fileName, file);
    AddTreeEntry(N, fileName, GetDocLevel(N) + 1, name == kSingleNode ? kGcTypeSingle : kGcTypeUnit,
                 GetAttrText(N, "名称"), file, exists);
  } else if (name == "招标参数") {
    Take(PBBF, N, "评标办法");
    Take(DJYLBZ, N, "单价遗漏项总价最高百分比");
    Take(AFBFXBPHBZ, N, "A类分部分项为不平衡报价百分比");
    Take(BFBFXBPHBZ, N, "B类分部分项为不平衡报价百分比");
    Take(CSBPHBZ, N, "措施项目为不平衡报价百分比");
    Take(ZJBPHBZ, N, "不平衡报价总价最高百分比");
    Take(PCHDBZ, N, "超过偏差部分的分部分项工程量清单项目单价的偏差幅度");
    Take(ZCBFWJSBZ, N, "总承包服务费计取方式");
    Take(GFFLJSBZ, N, "规费计取方式");
    GetParam = true;
  } else if (name == "规费费率") {
    Take(YLBXFL, N, "养老保险费");
    Take(SYeBXFL, N, "失业保险费");
    Take(YiLBXFL, N, "医疗保险费");
    Take(GSBXFL, N, "工伤保险费");
    Take(SYuBXFL, N, "生育保险费");
    Take(ZFGJJFL, N, "住房公积金");
    GetParam = true;
  }
}

int32_t TPrjInfoMgr::GetDocLevel(XmlNode DataNode) {
  int32_t level = 0;
  for (XmlNode p = DataNode.Parent(); p; p = p.Parent())
    if (p.IsElement() && (p.Name() == kTotalNode || p.Name() == kSingleNode || p.Name() == kUnitNode))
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
    platform::ZipArchive zip(bidFile, platform::ZipOpenMode::ReadOnly);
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
