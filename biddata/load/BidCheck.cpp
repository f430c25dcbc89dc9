#include "biddata/load/BidCheck.h"

#include <array>
#include <exception>

#include "base/core/services/UiServices.h"
#include "biddata/load/BidFuncs.h"
#include "biddata/load/BidHeader.h"
#include "platform/files/FileLookup.h"
#include "platform/text/NumberText.h"
#include "platform/ScopeExit.h"
#include "platform/xml/XmlDom.h"
#include "platform/process/ProcessReads.h"
#include "platform/files/ZipArchive.h"

namespace {

struct TDataTypeText {
  const char* Name;
  const char* Hint;
};

// Index = data-type code - 1.
constexpr std::array<TDataTypeText, 8> kDataTypes = {{
    {"设计概算", "请用“其他工程”功能打开！"},
    {"施工图预算", "请用“其他工程”功能打开！"},
    {"工程量清单", "请用“招标清单检查”功能打开！"},
    {"招标控制价", "请用“招标控制价检查”功能打开！"},
    {"招标控制价（不含综合单价计算表）", "请用“招标控制价检查”功能打开！"},
    {"投标报价", "请用“投标报价检查”功能打开！"},
    {"竣工结算", "请用“其他工程”功能打开！"},
    {"其它", "请用“其他工程”功能打开！"},
}};

const TDataTypeText* DataTypeOf(std::string_view code) {
  std::optional<int32_t> n = platform::TryStrToInt(code);
  if (!n || *n < 1 || *n > static_cast<int32_t>(kDataTypes.size())) return nullptr;
  return &kDataTypes[*n - 1];
}

int32_t DataTypeNumber(std::string_view code) { return platform::TryStrToInt(code).value_or(0); }

bool ModeAccepts(int32_t mode, int32_t type) {
  switch (mode) {
    case 1: return type == 3;
    case 2: return type == 4 || type == 5;
    case 3: return type == 6;
    case 4: return type != 3 && type != 4 && type != 5 && type != 6;
    default: return true;
  }
}

void ErrorBox(const TBidLoadContext& context, std::string text) {
  context.Tell(std::move(text), kCaptionError, TMsgDlgType::mtError);
}

void InfoBox(const TBidLoadContext& context, std::string text) {
  context.Tell(std::move(text), kCaptionTip, TMsgDlgType::mtInformation);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Steps 3 to 6 on the read header and root; false after telling the failure.
bool CheckHeader(TBidLoadContext& context, const std::string& name, platform::XmlNode R) {
  const std::string& fileName = context.FileName;
  const TPrjInfoMgr& header = context.Header;
  int32_t& openMode = context.OpenMode;
  std::string standard = GetAttrText(R, "标准名称");
  if (standard != kBidStandardName) {
    ErrorBox(context, fileName + "中标准名称《" + standard + "》与数据交换标准中规定的标准名称《" +
             kBidStandardName + "》不一致！\r\n请选择正确文件！");
    return false;
  }
  std::string version = GetAttrText(R, "版本号");
  if (version != kBidStandardVersion) {
    ErrorBox(context, fileName + "中标准版本号“" + version + "”与数据交换标准中规定的标准版本号“" +
             kBidStandardVersion + "”不一致！\r\n请选择正确文件！");
    return false;
  }
  if (GetAttrText(R, "计价方式") != kBidPricingMode) {
    InfoBox(context, "工程文件：“" + name + "\r\n”不是“清单计价”工程！" + "\r\n" + "请选择正确文件！");
    return false;
  }
  std::string typeText = GetAttrText(R, "数据类型");
  int32_t type = DataTypeNumber(typeText);
  const int32_t mode = openMode;
  if (mode == 0) {
    openMode = BidOpenModeOfDataType(DataTypeNumber(header.Jjlx));
  } else if (!ModeAccepts(mode, type)) {
    std::string code = std::to_string(type);
    std::string piece = mode == 4 && type == 5 ? "”，" : "”数据，";
    InfoBox(context, "工程文件：“" + name + "”\r\n是“" + DataTypeName(code) + piece + DataTypeOpenHint(code));
    return false;
  }
  for (int32_t i = 1; i < header.GcTree.Count(); ++i) {
    const TZivGcTreeRec* entry = header.GcTree.Item(i);
    if (!entry) continue;
    if (!entry->FileExists) {
      ErrorBox(context, "工程文件：“" + name + "\r\n”工程结构中“" + entry->FileName + "”缺失");
      return false;
    }
    if (entry->FileName.compare(0, 2, "@_") != 0) {
      ErrorBox(context, "工程文件：“" + name + "\r\n”内部文件名称命名不规范，请联系计价软件供应商！");
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t BidOpenModeOfDataType(int32_t dataType) {
  switch (dataType) {
    case 3: return 1;
    case 4:
    case 5: return 2;
    case 6: return 3;
    default: return 4;
  }
}

std::string DataTypeName(std::string_view CodeText) {
  const TDataTypeText* t = DataTypeOf(CodeText);
  return t ? t->Name : "";
}

std::string DataTypeOpenHint(std::string_view CodeText) {
  const TDataTypeText* t = DataTypeOf(CodeText);
  return t ? t->Hint : "";
}

bool CheckBidFile(TBidLoadContext& context) {
  const platform::TBelowEdge below("the pre-check of a bid file");
  const std::string& FileName = context.FileName;
  std::string name = BaseName(FileName);
  TPrjInfoMgr& header = context.Header;
  header.Clear();
  context.Project.Clear();
  // The archive stays open for the load; a file that is no archive raises the container's error.
  context.Archive = std::make_unique<platform::ZipArchive>(platform::ToLocalPath(FileName), platform::ZipOpenMode::ReadOnly);
  platform::ZipArchive& archive = *context.Archive;

  std::optional<size_t> index = archive.Find("Project", true);
  if (!index) {
    ErrorBox(context, "工程文件：“" + name +
             "\r\n”不是一个正确的ZWQ文件，缺少“Project”，请联系计价软件供应商！\r\n请选择正确文件！");
    return false;
  }
  platform::XmlNode root;
  try {
    archive.SetRatioLimit(kBidEntryRatioLimit);
    CountProjectXmlParse();
    ReadBidXml(archive, *index, context.Project);
    root = context.Project.DocumentElement();
    header.FileName = FileName;
    if (!root) throw platform::EXmlParseError("no document element", 0);
    header.SetDataFromXmlNode(root, FileName, &archive);
  } catch (const platform::EZipError& e) {
    context.Project.Clear();
    ErrorBox(context, e.what());  // a damaged or hostile archive says why
    return false;
  } catch (const std::exception&) {
    context.Project.Clear();
    ErrorBox(context, FileName + "中“Project”不是正确的Xml文件！");
    return false;
  }
  return CheckHeader(context, name, root);
}
