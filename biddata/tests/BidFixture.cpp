#include "biddata/tests/BidFixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <stdexcept>

#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysDir.h"
#include "biddata/load/BidLoader.h"
#include "platform/files/ZipArchive.h"
#include "platform/process/Bindings.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlDom.h"

namespace bid_fixture {
namespace {

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string RawDeflate(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A name as the producer stores it: code page 936 bytes, or UTF-8 with the flag.
TRawEntry Named(const std::string& utf8Name, std::string data, bool utf8) {
  TRawEntry e;
  e.Name = utf8 ? utf8Name : platform::Utf8ToCp936(utf8Name);
  e.Utf8Flag = utf8 && !platform::IsAscii(utf8Name);
  e.Data = std::move(data);
  return e;
}

std::string Encoded(const std::string& utf8Xml, bool utf8) {
  return utf8 ? utf8Xml : platform::Utf8ToCp936(utf8Xml);
}

std::string Declared(const std::string& body, bool utf8) {
  return std::string("<?xml version=\"1.0\" encoding=\"") + (utf8 ? "UTF-8" : "GB2312") + "\"?>\n" +
         body;
}

}  // namespace

std::string BuildZip(const std::vector<TRawEntry>& entries) {
  std::string out, central;
  for (const TRawEntry& e : entries) {
    uint32_t crc = e.PreDeflated ? e.InflatedCrc
                                 : crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size()));
    const uint32_t size = e.PreDeflated ? e.InflatedSize : static_cast<uint32_t>(e.Data.size());
    bool deflate = e.PreDeflated || (e.Deflate && !e.Symlink);
    std::string stored = deflate && !e.PreDeflated ? RawDeflate(e.Data) : e.Data;
    uint32_t flags = e.Utf8Flag ? 0x0800 : 0;
    uint32_t offset = static_cast<uint32_t>(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, deflate ? 8 : 0);
    Put16(out, 0);
    Put16(out, 0x5821);  // 2024-01-01
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(stored.size()));
    Put32(out, size);
    Put16(out, static_cast<uint32_t>(e.Name.size()));
    Put16(out, 0);
    out += e.Name;
    out += stored;

    Put32(central, 0x02014b50);
    Put16(central, (3u << 8) | 20);  // made by Unix, so the external attributes carry the mode
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, deflate ? 8 : 0);
    Put16(central, 0);
    Put16(central, 0x5821);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(stored.size()));
    Put32(central, size);
    Put16(central, static_cast<uint32_t>(e.Name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, (e.Symlink ? 0120777u : 0100644u) << 16);
    Put32(central, offset);
    central += e.Name;
  }
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

TBidOptions ThreeUnitProjects() {
  TBidOptions three;
  three.ProjectXml = ProjectXmlText();
  const std::string unit = R"(<单位工程 名称="1号楼土建" 文件名称="@_DW1.xml"/>)";
  three.ProjectXml.replace(three.ProjectXml.find(unit), unit.size(),
                           unit + R"(<单位工程 名称="1号楼安装" 文件名称="@_DW2.xml"/><单位工程 名称="1号楼给排水" 文件名称="@_DW3.xml"/>)");
  for (const char* entry : {"@_DW2.xml", "@_DW3.xml"}) three.Extra.push_back({entry, UnitXmlText()});
  return three;
}

std::string ProjectXmlText() {
  return R"(<建设项目 项目编号="XM-001" 项目名称="某综合楼" 标段名称="一标段" 建设单位="某公司" 工程地点="成都" 工程规模="5000m2" 标准名称="四川省建设工程造价电子数据标准" 版本号="1.0" 计价方式="清单计价" 计价标准="2015" 数据类型="4">
  <工程总信息 编制人="张三" 复核人="李四" 编制日期="2024-01-02">
    <招标信息 招标人="某公司" 招标控制价="1000000"/>
  </工程总信息>
  <系统信息><硬件信息 机器码="ABC" IP地址="10.0.0.1"/><软件信息 软件名称="计价软件" 软件版本="1.0" 创建时间="2024-01-02 10:00:00" 软件编号="001"/></系统信息>
  <招标参数 评标办法="综合评估法"/>
  <规费费率 养老保险费="3.5"/>
  <编制说明 内容="本工程说明"/>
  <工程造价汇总>
    <汇总行 序号="1" 名称="分部分项工程费" 金额="800000"/>
    <汇总行 序号="2" 名称="工程费合计" 金额="1000000"/>
  </工程造价汇总>
  <综合单价计算程序>
    <程序分类 编号="P1" 名称="建筑工程"><程序行 费用类别="1" 行代号="A" 项目名称="人工费" 计算基础="RGF" 费率="100"/></程序分类>
  </综合单价计算程序>
  <单项工程 名称="1号楼" 文件名称="@_DX1.xml">
    <单位工程 名称="1号楼土建" 文件名称="@_DW1.xml"/>
  </单项工程>
</建设项目>
)";
}

std::string SingleXmlText() { return R"(<单项工程 名称="1号楼" 结构类型="1" 建筑面积="3000"/>)"; }

std::string UnitXmlText() {
  return R"(<单位工程 名称="1号楼土建" 专业="土建">
  <分部分项清单 合计="250">
    <分部 编码="0101" 名称="土石方工程" 合价="250">
      <清单项目 项目编码="010101001001" 项目名称="平整场地" 单位="m2" 工程量="100" 综合单价="2.5" 综合合价="250" 主要清单="1">
        <清单特征><特征项 特征名称="土壤类别" 特征值="三类土"/><特征项 特征名称="弃土运距" 特征值="5km"/></清单特征>
        <清单工作内容><内容项 内容="场地找平"/></清单工作内容>
        <定额子目 定额编号="AA0001" 定额名称="平整场地" 单位="100m2" 工程量="1" 单价构成文件="P1">
          <定额材料 材料代码="C001" 消耗量="0.5" 数量="0.5"/>
        </定额子目>
      </清单项目>
    </分部>
  </分部分项清单>
  <工料机汇总>
    <工料机 材料代码="C001" 材料名称="水" 单位="m3" 数量="0.5" 定额价="3" 市场价="4.5"><配比明细 材料代码="C002" 数量="0.1"/></工料机>
  </工料机汇总>
  <规费税金 社会保险费="1200" 税金="900"/>
</单位工程>
)";
}

std::string DictionaryText() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<节点字典>
  <建设项目 TYPE="DOC" MBNAME="工程总项目"/>
  <单项工程 TYPE="DOC" MBNAME="单项工程"/>
  <单位工程 TYPE="DOC" MBNAME="单位工程"/>
  <编制说明 TYPE="BZSM" NAMEATTR="内容"/>
  <工程造价汇总 TYPE="TABLE" TABLENAME="Q_GCHZB">
    <汇总行 TYPE="TABLEMX"><ATTRIBUTES 序号="Xh" 名称="Mc1" 金额="Je"/></汇总行>
  </工程造价汇总>
  <综合单价计算程序 TYPE="TABLE" TABLENAME="Q_ZHDJJSB">
    <程序分类 TYPE="TABLEMX"><ATTRIBUTES 编号="FlId" 名称="Mc"/>
      <程序行 TYPE="CHILDMX"><ATTRIBUTES 费用类别="Fylb" 行代号="Hdh" 项目名称="Xmmc" 计算基础="Jsjc" 费率="Fl"/></程序行>
    </程序分类>
  </综合单价计算程序>
  <分部分项清单 TYPE="TABLE" TABLENAME="Q_JJB">
    <分部 TYPE="TABLEMX" MXTYPE="QDFB"><ATTRIBUTES 编码="Xmbm" 名称="Xmmc" 合价="Zhhj"/></分部>
    <清单项目 TYPE="TABLEMX" MXTYPE="QDXM"><ATTRIBUTES 项目编码="Xmbm" 项目名称="Xmmc" 单位="Dw" 工程量="Gcl" 综合单价="Zhdj" 综合合价="Zhhj" 主要清单="IsZy"/></清单项目>
    <定额子目 TYPE="TABLEMX" MXTYPE="DEZM"><ATTRIBUTES 定额编号="Xmbm" 定额名称="Xmmc" 单位="Dw" 工程量="Gcl" 单价构成文件="Djgcwj"/></定额子目>
    <定额材料 TYPE="TABLEMX" MXTYPE="DECL"><ATTRIBUTES 材料代码="Xmbm" 消耗量="Xhl" 数量="Gcl"/></定额材料>
    <清单特征 TYPE="ATTRIBUTES" PRONAME="项目特征"/>
    <特征项 TYPE="XMTZMX"><ATTRIBUTES 特征名称="-" 特征值="-"/></特征项>
    <清单工作内容 TYPE="ATTRIBUTES" PRONAME="工作内容"/>
    <内容项 TYPE="GZNRMX"><ATTRIBUTES 内容="-"/></内容项>
  </分部分项清单>
  <工料机汇总 TYPE="TABLE" TABLENAME="Q_CLB">
    <工料机 TYPE="TABLEMX"><ATTRIBUTES 材料代码="Cldm" 材料名称="Clmc" 规格型号="Gg" 单位="Dw" 数量="Sl" 定额价="Dej" 市场价="Scj" 主要材料="IsZy"/></工料机>
    <配比明细 TYPE="CHILDMX"><ATTRIBUTES 材料代码="Cldm" 数量="Sl"/></配比明细>
  </工料机汇总>
  <规费税金 TYPE="TABLE" TABLENAME="Q_GFB"><ATTRIBUTES 属性名="Mc1" 属性值="Je"/></规费税金>
</节点字典>
)";
}

std::string CaptionsIniBytes() {
  return platform::Utf8ToCp936("[结构类型]\r\n1=框架\r\n2=砖混\r\n[工程规模]\r\n5000m2=五千平方米\r\n");
}

std::string BuildBidFile(const TBidOptions& o) {
  std::vector<TRawEntry> entries;
  if (o.WithProject) {
    std::string body = o.ProjectXml.empty() ? ProjectXmlText() : o.ProjectXml;
    entries.push_back(Named("Project", Encoded(Declared(body, o.ProjectUtf8 || o.ProjectMislabelled), o.ProjectUtf8), o.Utf8Names));
  }
  entries.push_back(Named("@_DX1.xml", Encoded(Declared(SingleXmlText(), false), false), o.Utf8Names));
  entries.push_back(Named(o.UnitEntryName, Encoded(Declared(UnitXmlText(), false), false), o.Utf8Names));
  // A further entry with a Chinese name: unpacked too, and it shows how names are stored.
  entries.push_back(Named("附件说明.txt", Encoded("本文件由测试生成", false), o.Utf8Names));
  if (o.Stored)
    for (TRawEntry& e : entries) e.Deflate = false;
  for (const TRawEntry& e : o.Extra) entries.push_back(e);
  return BuildZip(entries);
}

void WriteSystemFolder(const std::string& sysFolder) {
  std::filesystem::create_directories(sysFolder);
  std::string dir = sysFolder;
  if (dir.back() != '/') dir += '/';
  WriteFile(dir + "LoadXmlDictionarySet_QD.xml", DictionaryText());
  WriteFile(dir + "XMLFileInfor.ini", CaptionsIniBytes());
  WriteFile(dir + "工程总项目.MBDX", "Q_XMXX=25012\nQ_GCHZB=25008\nQ_ZHDJJSB=25034\n");
  WriteFile(dir + "单项工程.MBDX", "Q_XMXX=25012\n");
  WriteFile(dir + "单位工程.MBDX", "Q_XMXX=25011\nQ_JJB=25002\nQ_CLB=25004\nQ_GFB=25008\n");
}

TInstalledSystem::TInstalledSystem(const std::string& folder, const std::string& templateFolder)
    : FSys(folder + "/sys/") {
  WriteSystemFolder(FSys);
  if (!templateFolder.empty())
    for (const char* name : {"工程总项目.MBDX", "单项工程.MBDX", "单位工程.MBDX"})
      std::filesystem::copy_file(std::filesystem::path(templateFolder) / name, FSys + name,
                                 std::filesystem::copy_options::overwrite_existing);
}

TBidAsk AskTheBoundBox() {
  return [](const TBidNotice& n) {
    TModalResult answer = DefaultMessageBoxAnswer(n.Buttons);
    SendToMainThread([&] { answer = MessageBoxService()->MessageBox(n.Text, n.Caption, n.Buttons, n.Type); });
    return answer;
  };
}

TBidLoadContext TInstalledSystem::Context(std::string file) const {
  return TBidLoadContext(std::move(file), FSys + kBidDictionaryName, FSys, AskTheBoundBox());
}

namespace {

// The values of a large file's rows: the plain text, or with `varied` names, codes, texts and
// numbers from a generator with a fixed seed, the same for every run.
class TLargeValues {
public:
  explicit TLargeValues(bool varied) : FVaried(varied) {}
  bool Varied() const noexcept { return FVaried; }
  std::string Amount(const char* plain, double low, double high) {
    if (!FVaried) return plain;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::uniform_real_distribution<double>(low, high)(FRandom));
    return text;
  }
  std::string Word(std::initializer_list<const char*> words) {
    return FVaried ? words.begin()[FRandom() % words.size()] : *words.begin();
  }
  // A code or name of its own per row: the plain text, or a prefix and a number.
  std::string Numbered(std::string plain, const char* prefix, uint32_t range) {
    return FVaried ? prefix + std::to_string(FRandom() % range) : plain;
  }

private:
  bool FVaried;
  std::mt19937 FRandom{20261215};
};

// The archive's "Project" and single project entries for `unitCount` unit files "@_DW<n>.xml".
std::vector<TRawEntry> LargeProjectEntries(int unitCount, bool shipped) {
  std::string project = R"(<建设项目 项目编号="XM-900" 项目名称="大型项目" 标准名称="四川省建设工程造价电子数据标准" 版本号="1.0" 计价方式="清单计价" 数据类型="4">)";
  if (shipped)
    project += R"(<工程总信息 编制人="张三" 复核人="李四" 编制日期="2024-01-02"><招标信息 招标人="某公司" 招标控制价="1000000"/></工程总信息>)";
  project += "<单项工程 名称=\"大楼\" 文件名称=\"@_DX1.xml\">";
  for (int u = 0; u < unitCount; ++u)
    project += "<单位工程 名称=\"单位" + std::to_string(u) + "\" 文件名称=\"@_DW" + std::to_string(u) + ".xml\"/>";
  project += "</单项工程></建设项目>";
  std::vector<TRawEntry> entries;
  entries.push_back(Named("Project", Encoded(Declared(project, false), false), false));
  entries.push_back(Named("@_DX1.xml", Encoded(Declared(SingleXmlText(), false), false), false));
  return entries;
}

// A unit file in the layout the shipped node dictionary reads (its element and attribute names,
// code page 936 as the producers write it) of about `targetBytes` bytes as stored: a division
// of four bill items, each with its features, work content and two quota items of one material,
// row after row; then a resource summary of 500 resources with a mix each. Adds the rows to `rows`.
std::string ShippedUnitXml(int unit, int64_t targetBytes, TLargeValues& v, int64_t& rows) {
  std::string stored = platform::Utf8ToCp936(Declared(
      "<单位工程 名称=\"单位" + std::to_string(unit) + "\" 专业=\"建筑工程\" 工程类别=\"2\" 计税方式=\"一般计税法\">"
      "<工程特征><特征项 编码=\"01\" 名称=\"基础类型\" 内容=\"钢筋混凝土独立基础\"/><特征项 编码=\"02\" 名称=\"结构类型\" 内容=\"框架剪力墙结构\"/></工程特征>"
      "<分部分项工程量清单 合计=\"0\">",
      false));
  std::string xml = "</分部分项工程量清单><单位工程造价汇总>";
  const char* kSummary[] = {"分部分项工程费", "措施项目费", "其他项目费", "规费", "税金", "工程造价"};
  for (int r = 0; r < 6; ++r)
    xml += "<费用项 序号=\"" + std::to_string(r + 1) + "\" 费用代号=\"F" + std::to_string(r + 1) + "\" 名称=\"" + kSummary[r] +
           "\" 金额=\"" + v.Amount("100000.00", 1000, 9000000) + "\"/>";
  xml += "</单位工程造价汇总><人材机汇总>";
  for (int r = 0; r < 500; ++r) {
    xml += "<人材机 序号=\"" + std::to_string(r + 1) + "\" 材料代码=\"C" + std::to_string(r) + "\" 材料名称=\"材料" + std::to_string(r) +
           "\" 规格型号=\"" + v.Word({"P.O 42.5", "P.S 32.5", "Φ10", "Φ12", "MU10", "C30"}) + "\" 单位=\"t\" 数量=\"" + v.Amount("12.5", 0.1, 900) +
           "\" 定额价=\"" + v.Amount("300", 1, 5000) + "\" 市场价=\"" + v.Amount("420", 1, 5000) + "\" 合价=\"" + v.Amount("5250", 1, 90000) +
           "\" 类别=\"材料\" 供应方式=\"自行采购\" 主要材料=\"1\" 暂估材料=\"0\" 评审材料=\"0\" 甲供材料=\"0\">"
           "<配合比明细 材料代码=\"C0\" 材料名称=\"材料0\" 单位=\"t\" 单价=\"300\" 数量=\"0.1\"/></人材机>";
    rows += 1;
  }
  xml += "</人材机汇总></单位工程>";
  const std::string tail = platform::Utf8ToCp936(xml);
  // The bill up to the size less the summaries, a division at a time (UTF-8, then converted).
  int item = 0, serial = 0;
  while (static_cast<int64_t>(stored.size() + tail.size()) < targetBytes) {
    std::string n = std::to_string(item++);
    xml = "<分部 编码=\"01" + n + "\" 名称=\"" + v.Word({"土石方工程", "砌筑工程", "混凝土及钢筋混凝土工程", "屋面及防水工程", "装饰工程"}) + n +
          "\" 金额=\"" + v.Amount("2500.00", 1000, 900000) + "\">";
    rows += 1;
    for (int q = 0; q < 4; ++q) {
      std::string code = v.Numbered("01010100" + std::to_string(1000 + item % 1000) + std::to_string(q), "0101", 100000000);
      xml += "<清单项目 序号=\"" + std::to_string(++serial) + "\" 项目编码=\"" + code + "\" 项目名称=\"" +
             v.Word({"挖一般土方", "挖沟槽土方", "回填方", "余方弃置", "砖基础", "现浇构件钢筋", "矩形柱", "有梁板"}) + v.Numbered("", "", 1000) +
             "\" 计量单位=\"" + v.Word({"m3", "m2", "t", "m"}) + "\" 工程量=\"" + v.Amount("1523.45", 1, 5000) + "\" 综合单价=\"" +
             v.Amount("25.37", 10, 900) + "\" 综合合价=\"" + v.Amount("38649.93", 100, 900000) + "\" 人工费=\"" + v.Amount("8.04", 1, 300) +
             "\" 材料费=\"" + v.Amount("0.05", 0, 500) + "\" 机械费=\"" + v.Amount("11.21", 0, 80) + "\" 管理费=\"" + v.Amount("3.47", 0, 40) +
             "\" 利润=\"" + v.Amount("2.31", 0, 30) + "\" 人工费合价=\"" + v.Amount("6956.21", 10, 90000) + "\" 机械费合价=\"" +
             v.Amount("9698.89", 0, 90000) + "\" 主要清单=\"" + v.Word({"0", "1"}) + "\" 评审清单=\"0\" 暂估清单=\"0\">"
             "<项目特征><特征 特征名称=\"土壤类别\" 特征值=\"" + v.Word({"三类土", "二类土", "四类土"}) + "\"/>"
             "<特征 特征名称=\"挖土深度\" 特征值=\"" + v.Word({"2m以内", "4m以内", "6m以内"}) + "\"/>"
             "<特征 特征名称=\"弃土运距\" 特征值=\"" + v.Numbered("由投标人根据施工现场实际情况自行考虑", "运距", 50) + (v.Varied() ? "km\"/>" : "\"/>") +
             "</项目特征><工作内容><内容项 内容=\"排地表水；\"/><内容项 内容=\"土方开挖；\"/><内容项 内容=\"场内运输；\"/></工作内容>";
      rows += 1;
      for (int d = 0; d < 2; ++d) {
        xml += "<定额子目 定额编号=\"" + v.Numbered("AA000" + std::to_string(d + 1), "A", 99999) + "\" 定额名称=\"" +
               v.Word({"挖一般土方", "挖沟槽土方", "人工挖基坑", "现浇混凝土", "钢筋制作安装"}) + v.Numbered(" 机械", " ", 100) +
               "\" 单位=\"100m3\" 工程量=\"" + v.Amount("15.2345", 0.1, 50) + "\" 综合单价=\"" + v.Amount("1268.50", 100, 9000) +
               "\" 综合合价=\"" + v.Amount("19324.97", 100, 90000) + "\" 人工费=\"" + v.Amount("512.30", 10, 5000) + "\" 材料费=\"" +
               v.Amount("120.00", 0, 5000) + "\" 机械费=\"" + v.Amount("380.40", 0, 5000) + "\" 管理费=\"" + v.Amount("89.10", 0, 900) +
               "\" 利润=\"" + v.Amount("59.40", 0, 600) + "\" 单价构成文件=\"JZ\">"
               "<定额材料 材料代码=\"" + v.Numbered("C00013", "C", 99999) + "\" 材料名称=\"" +
               v.Word({"水", "中砂", "碎石", "水泥 32.5", "标准砖"}) + "\" 单位=\"m3\" 消耗量=\"" + v.Amount("0.125", 0.01, 20) +
               "\" 数量=\"" + v.Amount("1.904", 0.01, 99) + "\" 单价=\"" + v.Amount("4.50", 0.1, 900) + "\" 合价=\"" +
               v.Amount("8.57", 0.1, 9000) + "\"/></定额子目>";
        rows += 2;
      }
      xml += "</清单项目>";
    }
    xml += "</分部>";
    stored += platform::Utf8ToCp936(xml);
  }
  stored += tail;
  return stored;
}

}  // namespace

int ManyUnitsOf(int64_t targetBytes) {
  constexpr int64_t kUnitBytes = (int64_t{23} << 20) / 10;  // 2.3 MiB
  return static_cast<int>(std::clamp<int64_t>((targetBytes + kUnitBytes - 1) / kUnitBytes, 1, 100000));
}

int64_t BuildLargeBidFile(const std::string& path, int64_t targetBytes, int unitCount, bool varied, TLargeLayout layout) {
  const bool shipped = layout == TLargeLayout::Shipped;
  std::vector<TRawEntry> entries = LargeProjectEntries(unitCount, shipped);
  TLargeValues v(varied);
  int64_t rows = 0;
  int64_t perUnit = targetBytes / std::max(unitCount, 1);
  // Rows as the producing programs write them: every amount of the price build-up on the bill
  // items and quota items (most of them not in the node dictionary), features and work content
  // in words, two quota items of one material each, and a resource summary.
  const std::string money = R"( 人工费="1234.56" 材料费="2345.67" 机械费="345.78" 管理费="123.45" 利润="98.76" 风险费="12.34" 暂估价="0" 规费="45.67" 税金="89.01")";
  for (int u = 0; u < unitCount; ++u) {
    if (shipped) {
      entries.push_back(Named("@_DW" + std::to_string(u) + ".xml", ShippedUnitXml(u, perUnit, v, rows), false));
      continue;
    }
    std::string xml = "<单位工程 名称=\"单位" + std::to_string(u) + "\" 专业=\"土建\"><分部分项清单 合计=\"0\">";
    int item = 0;
    while (static_cast<int64_t>(xml.size()) < perUnit) {
      std::string n = std::to_string(item++);
      xml += "<分部 编码=\"01" + n + "\" 名称=\"" + v.Word({"土石方工程", "砌筑工程", "混凝土及钢筋混凝土工程", "屋面及防水工程", "装饰工程"}) +
             n + "\" 合价=\"" + v.Amount("2500.00", 1000, 900000) + "\" 备注=\"\">";
      rows += 1;
      for (int q = 0; q < 4; ++q) {
        std::string code = v.Numbered("01010100" + std::to_string(1000 + item % 1000) + std::to_string(q), "0101", 100000000);
        xml += "<清单项目 项目编码=\"" + code + "\" 项目名称=\"" +
               v.Word({"挖一般土方", "挖沟槽土方", "回填方", "余方弃置", "砖基础", "现浇构件钢筋", "矩形柱", "有梁板"}) +
               v.Numbered("", "", 1000) + "\" 单位=\"m3\" 工程量=\"" + v.Amount("1523.45", 1, 5000) + "\" 综合单价=\"" + v.Amount("25.37", 10, 900) +
               "\" 综合合价=\"" + v.Amount("38649.93", 100, 900000) + "\" "
               "主要清单=\"1\" 最高限价=\"26.00\" 计量规则=\"按设计图示尺寸以体积计算\"" + money + ">"
               "<清单特征><特征项 特征名称=\"土壤类别\" 特征值=\"" + v.Word({"三类土", "二类土", "四类土"}) + "\"/>"
               "<特征项 特征名称=\"挖土深度\" 特征值=\"" + v.Word({"2m以内", "4m以内", "6m以内"}) + "\"/>"
               "<特征项 特征名称=\"弃土运距\" 特征值=\"" + v.Numbered("由投标人根据施工现场实际情况自行考虑", "运距", 50) + (v.Varied() ? "km\"/>" : "\"/>") + "</清单特征>"
               "<清单工作内容><内容项 内容=\"排地表水\"/><内容项 内容=\"土方开挖\"/><内容项 内容=\"场内运输\"/></清单工作内容>";
        rows += 1;
        for (int d = 0; d < 2; ++d) {
          xml += "<定额子目 定额编号=\"" + v.Numbered("AA000" + std::to_string(d + 1), "A", 99999) +
                 "\" 定额名称=\"" + v.Word({"挖一般土方", "挖沟槽土方", "人工挖基坑", "现浇混凝土", "钢筋制作安装"}) + v.Numbered(" 机械", " ", 100) +
                 "\" 单位=\"100m3\" 工程量=\"" + v.Amount("15.2345", 0.1, 50) +
                 "\" 单价构成文件=\"P1\" 综合单价=\"" + v.Amount("1268.50", 100, 9000) + "\" 综合合价=\"" + v.Amount("19324.97", 100, 90000) + "\""
                 " 取费专业=\"建筑工程\" 换算信息=\"\" 调整系数=\"1.00\" 定额人工费=\"512.30\" 定额材料费=\"120.00\" 定额机械费=\"380.40\"" +
                 money + ">";
          rows += 1;
          for (int m = 0; m < 1; ++m) {
            xml += "<定额材料 材料代码=\"" + v.Numbered("C00" + std::to_string(m + 1), "C", 9999) +
                   "\" 材料名称=\"" + v.Word({"水", "中砂", "碎石", "水泥 32.5", "标准砖"}) + "\" 规格型号=\"综合\" 单位=\"m3\" 材料类别=\"材料\" 消耗量=\"0.125\" 数量=\"" + v.Amount("1.904", 0.01, 99) + "\" "
                   "定额价=\"4.00\" 单价=\"4.50\" 合价=\"" + v.Amount("8.57", 0.1, 9000) + "\" 暂估标志=\"0\" 主材标志=\"0\" 甲供标志=\"0\" 损耗率=\"0\"/>";
            rows += 1;
          }
          xml += "</定额子目>";
        }
        xml += "</清单项目>";
      }
      xml += "</分部>";
    }
    xml += "</分部分项清单><工料机汇总>";
    for (int r = 0; r < 500; ++r) {
      xml += "<工料机 材料代码=\"C" + std::to_string(r) + "\" 材料名称=\"材料" + std::to_string(r) +
             "\" 规格型号=\"" + v.Word({"P.O 42.5", "P.S 32.5", "Φ10", "Φ12", "MU10", "C30"}) + "\" 单位=\"t\" 数量=\"" + v.Amount("12.5", 0.1, 900) +
             "\" 定额价=\"" + v.Amount("300", 1, 5000) + "\" 市场价=\"" + v.Amount("420", 1, 5000) + "\" 主要材料=\"1\">"
             "<配比明细 材料代码=\"C0\" 数量=\"0.1\"/></工料机>";
      rows += 1;
    }
    xml += "</工料机汇总></单位工程>";
    entries.push_back(Named("@_DW" + std::to_string(u) + ".xml", Encoded(Declared(xml, false), false), false));
  }
  WriteFile(path, BuildZip(entries));
  return rows;
}

std::string FlipByteInEntry(std::string zip, const std::string& entryName) {
  auto u16 = [&](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  for (size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4)) {
    if (at + 30 > zip.size()) break;
    const size_t nameLength = u16(at + 26), extraLength = u16(at + 28), stored = u32(at + 18);
    if (zip.compare(at + 30, nameLength, entryName) != 0 || stored == 0) continue;
    zip[at + 30 + nameLength + extraLength + stored / 2] ^= 0x5A;
    return zip;
  }
  return zip;
}

std::vector<TBrokenBidFile> BrokenBidFiles() {
  const std::string good = BuildBidFile();
  auto spoiled = [](auto spoil) {
    TBidOptions o;
    spoil(o);
    return BuildBidFile(o);
  };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string project = ProjectXmlText();
  return {
      {"not-a-zip.ZWQ", "this is not a zip archive at all", "不是压缩文件"},
      {"empty.ZWQ", "", "不是压缩文件"},
      {"garbage-after-pk.ZWQX", "PK\x03\x04garbage", "不是压缩文件"},
      {"first-half.ZWQ", good.substr(0, good.size() / 2), "不是压缩文件"},
      {"tail-cut.ZWQ", good.substr(0, good.size() - 10), "不是压缩文件"},
      {"inner-not-a-zip.ZWQX", BuildZip({{"招标控制价.ZWQ", "this is not a zip archive at all", true}}), "不是压缩文件"},
      {"zwqx-without-bid-file.ZWQX", BuildZip({{"readme.txt", "no bid file here"}}), "缺少“Project”"},
      {"no-project.ZWQ", spoiled([](TBidOptions& o) { o.WithProject = false; }), "缺少“Project”"},
      {"malformed-xml.ZWQ", spoiled([&](TBidOptions& o) { o.ProjectXml = project.substr(0, project.size() / 2); }),
       "不是正确的Xml文件"},
      {"wrong-standard.ZWQ",
       spoiled([&](TBidOptions& o) { o.ProjectXml = replaced(project, "四川省建设工程造价电子数据标准", "某省标准"); }),
       "与数据交换标准中规定的标准名称"},
      {"entry-outside.ZWQ", spoiled([](TBidOptions& o) { o.Extra.push_back({"../outside.txt", "x"}); }), "解压失败"},
      {"entry-link.ZWQ", spoiled([](TBidOptions& o) { o.Extra.push_back({"evil", "/etc", false, true}); }), "解压失败"},
      // "Project" reads well; one byte of the unit project's file is damaged.
      {"damaged-unit.ZWQ", FlipByteInEntry(good, "@_DW1.xml"), "解压失败"},
      // The same damage inside a ZWQX: the refusal names the ZWQX, not the copy of its bid file.
      {"zwqx-damaged-unit.ZWQX", BuildZip({{"招标控制价.ZWQ", FlipByteInEntry(good, "@_DW1.xml"), true}}), "解压失败"},
  };
}

int64_t SelfStatusKb(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(key)) return std::stoll(line.substr(key.size()));
  return -1;
}

std::vector<std::string> TmpNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(SysDir().Tmp(), ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::function<int64_t()> TReliefWatch::Probe() const {
  return [seen = FSeen, own = BWorkingSetProbe::Default()] {
    const int64_t kb = own();
    seen->Checks.fetch_add(1);
    int64_t highest = seen->HighestKb.load();
    while (kb > highest && !seen->HighestKb.compare_exchange_weak(highest, kb)) {
    }
    return kb;
  };
}

size_t ReadBidFileFloor(const std::string& path) {
  platform::ZipArchive zip(path, platform::ZipOpenMode::ReadOnly);
  size_t touched = 0;
  // Each entry inflated and converted piece by piece into the text the parser works in place,
  // in the memory of the entry before: no whole copy of raw bytes or text is made.
  platform::XmlDocument doc;
  for (size_t i = 0; i < zip.Count(); ++i) {
    platform::XmlPieceReader reader(static_cast<size_t>(zip.Info(i).Size), &doc);
    zip.Read(i, [&reader](const char* data, size_t size) { reader.Add({data, size}); });
    reader.LoadInto(doc);
    platform::XmlNode root = doc.Node();
    for (platform::XmlNode n = root; n;) {
      for (auto a = n.FirstAttribute(); a; a = a.Next()) touched += a.Name().size() + a.Value().size();
      if (platform::XmlNode c = n.FirstChild()) {
        n = c;
        continue;
      }
      while (n && n != root && !n.NextSibling()) n = n.Parent();
      if (!n || n == root) break;
      n = n.NextSibling();
    }
  }
  return touched;
}

}  // namespace bid_fixture
