/*
 * Builds a complete sample construction bid as GB2312 XML entries in memory and packs them into a
 * zip archive. Static tables hold the resources, bills, rates and long texts; TSampleWriter prices
 * the resources once, then works out each unit project in whole-number units and writes it through
 * TXmlText. Totals flow upward: units are written before their single project, and the project
 * entry last, although it stands first in the result. Writing a unit's bills fills the shared
 * FUsed map, which its later resource tables read, so that order must hold.
 */
#include "biddata/tests/SampleBid.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/files/ZipArchive.h"
#include "platform/xml/XmlDom.h"

namespace sample_bid {
namespace {

// -- Figures ------------------------------------------------------------------------------------
// Money is in cents, quantities and consumptions in thousandths, rates in hundredths of a per
// cent. Every product is rounded half up to the unit of its result (all figures are positive).

using TCents = int64_t;
using TMilli = int64_t;

// Adding half the divisor before the truncating division rounds half up: RoundDiv(1485, 10) is 149
// and RoundDiv(1484, 10) is 148. This holds for a figure of zero or more and a positive divisor.
int64_t RoundDiv(int64_t a, int64_t b) { return (a + b / 2) / b; }

// Cents as "1234.50".
std::string Money(TCents cents) {
  char buf[32];
  // The width of two keeps the leading zero of the cents: 1205 becomes "12.05".
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
  return buf;
}

// Thousandths with two decimals at least and three at most: "1420.50", "3.857".
std::string Qty(TMilli milli) {
  char buf[32];
  // A last digit of 0 allows two decimals: 1420500 gives "1420.50", the division by 10 turning 500
  // thousandths into 50 hundredths. 3857 takes the other branch and stays "3.857".
  if (milli % 10 == 0) std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(milli / 1000),
                                     static_cast<long long>(milli % 1000 / 10));
  else std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(milli / 1000), static_cast<long long>(milli % 1000));
  return buf;
}

// Ten-thousandths as Qty writes thousandths when they are whole thousandths, else with four
// decimals: "1420.50", "2767.5803".
using TDeciMilli = int64_t;
std::string Qty4(TDeciMilli units) {
  // 468770 is a whole number of thousandths and goes to Qty as 46877, giving "46.877"; 468765 is
  // not, and is written as "46.8765".
  if (units % 10 == 0) return Qty(units / 10);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%04lld", static_cast<long long>(units / 10000), static_cast<long long>(units % 10000));
  return buf;
}

// A quota item's quantity in billionths: the bill item's quantity (thousandths) times a ratio
// (thousandths) over the quota unit (1 to 1000 bill units), without rounding, so that the
// quota quantity per bill unit is the short decimal ratio / unit.
using TNano = int64_t;

// a * b / d rounded half up, through a wider product.
int64_t MulDiv(int64_t a, int64_t b, int64_t d) {
  // The product is formed in 128 bits, since a price in cents times a quantity in billionths
  // leaves little room in 64. Only the quotient has to fit int64_t.
  return static_cast<int64_t>((static_cast<__int128>(a) * b + d / 2) / d);
}

// Billionths with two decimals at least and as many as they need: "14.205", "1.16802".
std::string QuotaQty(TNano nano) {
  // Adding 1000000000 and cutting off the first digit keeps the leading zeros of the fraction: a
  // rest of 5000000 becomes "005000000". The loop then removes trailing zeros until two decimals
  // are left, so 14205000000 ends as "14.205" and 2000000000 as "2.00".
  std::string text = std::to_string(nano / 1000000000) + "." + std::to_string(1000000000 + nano % 1000000000).substr(1);
  while (text.size() > text.find('.') + 3 && text.back() == '0') text.pop_back();
  return text;
}

// Hundredths of a per cent as "10.50".
std::string Rate(int64_t rate) { return Money(rate); }

// A number of at least `digits` digits after a prefix: Code("ZG", 1, 3) is "ZG001".
std::string Code(const char* prefix, int n, int digits) {
  std::string number = std::to_string(n);
  // The sizes are compared first because the subtraction is unsigned and would wrap for a number
  // longer than asked for. Such a number is written in full: Code("ZG", 1234, 3) is "ZG1234".
  return prefix + std::string(number.size() < static_cast<size_t>(digits) ? digits - number.size() : 0, '0') + number;
}

// -- The catalogue of resources -----------------------------------------------------------------

enum TResKind { kLabour, kMaterial, kMachine };
// Single bits, so that one resource can carry several: C00016 has four. Together with actual use
// in the unit they decide which of the material tables in WriteResources a resource enters.
enum TResFlag : unsigned {
  kMain = 1,           // 主要材料
  kProvisional = 2,    // 暂估材料
  kReviewed = 4,       // 评审材料
  kOwnerSupplied = 8,  // 甲供材料 (发包人提供)
  kPriceAdjust = 16,   // 造价信息差额调整
};

// The texts point at string literals, so the writer can copy the rows and swap a name for a longer
// one without managing memory. Code is the key of the writer's maps.
struct TResDef {
  const char* Code;
  const char* Name;
  const char* SizeModel;
  const char* Unit;
  TResKind Kind;
  TCents Base;   // 定额价
  TCents Price;  // 市场价 (a mix: worked out from its parts)
  unsigned Flags;
  const char* Source;  // 价格来源
};

// The order here is the order in which the resource tables list their rows. A code named by a
// quota or a mix needs a row, because the writer looks it up with at(), which throws
// std::out_of_range for a missing key. C00018 stands at price 0 since the constructor adds the
// cost of its parts to whatever stands here.
const TResDef kResources[] = {
    {"R00001", "综合工日", "建筑装饰", "工日", kLabour, 10000, 15000, 0, "成都市2024年第3期"},
    {"R00002", "综合工日", "安装", "工日", kLabour, 11000, 16500, 0, "成都市2024年第3期"},
    {"C00013", "水", "", "m3", kMaterial, 280, 450, 0, "成都市2024年第3期"},
    {"C00010", "水泥", "P.O 42.5", "t", kMaterial, 42000, 48000, 0, "成都市2024年第3期"},
    {"C00011", "中砂", "", "m3", kMaterial, 11000, 15000, 0, "成都市2024年第3期"},
    {"C00014", "商品混凝土", "C30", "m3", kMaterial, 46000, 52000, kMain | kReviewed | kPriceAdjust, "成都市2024年第3期"},
    {"C00015", "商品混凝土", "C15", "m3", kMaterial, 41000, 46000, kMain, "成都市2024年第3期"},
    {"C00016", "钢筋", "HRB400 Φ12～25", "t", kMaterial, 390000, 420000,
     kMain | kReviewed | kOwnerSupplied | kPriceAdjust, "成都市2024年第3期"},
    {"C00017", "页岩多孔砖", "240×115×90", "千块", kMaterial, 62000, 68000, kMain, "成都市2024年第3期"},
    {"C00018", "水泥砂浆", "M5", "m3", kMaterial, 0, 0, 0, "配合比"},
    {"C00019", "地砖", "600×600", "m2", kMaterial, 5800, 6500, kMain | kProvisional, "暂估价"},
    {"C00020", "乳胶漆", "内墙", "kg", kMaterial, 1500, 1800, 0, "市场询价"},
    {"C00021", "胶合板模板", "18mm", "m2", kMaterial, 3200, 3800, 0, "市场询价"},
    {"C00022", "脚手架钢管", "Φ48×3.5", "kg", kMaterial, 520, 560, 0, "市场询价"},
    {"C00023", "镀锌铁丝", "22#", "kg", kMaterial, 620, 700, 0, "市场询价"},
    {"C10001", "照明配电箱", "AL 500×400×160", "台", kMaterial, 250000, 280000, kMain | kReviewed, "市场询价"},
    {"C10002", "刚性阻燃管", "PC20", "m", kMaterial, 280, 320, 0, "成都市2024年第3期"},
    {"C10003", "铜芯电线", "BV-2.5mm2", "m", kMaterial, 230, 260, kMain, "成都市2024年第3期"},
    {"C10004", "铜芯电线", "BV-4mm2", "m", kMaterial, 370, 410, kMain, "成都市2024年第3期"},
    {"C10005", "LED吸顶灯", "22W", "套", kMaterial, 7500, 8500, kProvisional, "暂估价"},
    {"C10006", "单联单控开关", "10A", "个", kMaterial, 1050, 1200, 0, "市场询价"},
    {"C10007", "五孔插座", "10A", "个", kMaterial, 1250, 1400, 0, "市场询价"},
    {"C10008", "镀锌扁钢", "-40×4", "m", kMaterial, 1100, 1250, 0, "成都市2024年第3期"},
    {"C20001", "PP-R给水管", "De25", "m", kMaterial, 860, 980, kMain | kReviewed, "成都市2024年第3期"},
    {"C20002", "UPVC排水管", "De110", "m", kMaterial, 2500, 2800, kMain, "成都市2024年第3期"},
    {"C20003", "截止阀", "DN25", "个", kMaterial, 4000, 4500, 0, "市场询价"},
    {"C20004", "坐式大便器", "连体式", "套", kMaterial, 60000, 68000, kProvisional, "暂估价"},
    {"C20005", "洗脸盆", "台下式", "套", kMaterial, 28000, 32000, 0, "市场询价"},
    {"C20006", "地漏", "DN50", "个", kMaterial, 3300, 3800, 0, "市场询价"},
    {"J00001", "履带式单斗挖掘机", "1m3", "台班", kMachine, 98000, 115000, 0, "台班定额"},
    {"J00002", "电动夯实机", "250N·m", "台班", kMachine, 2600, 2800, 0, "台班定额"},
    {"J00003", "混凝土振捣器", "插入式", "台班", kMachine, 1100, 1200, 0, "台班定额"},
    {"J00004", "交流弧焊机", "32kVA", "台班", kMachine, 8800, 9500, 0, "台班定额"},
    {"J00005", "载重汽车", "6t", "台班", kMachine, 48000, 52000, 0, "台班定额"},
    {"J00006", "施工电梯", "单笼 75m", "台班", kMachine, 42000, 46000, 0, "台班定额"},
};

// The parts of one cubic metre of each mix.
struct TMixPart {
  const char* Mix;
  const char* Part;
  // In thousandths of the part's own unit: 220 of cement is 0.220 t.
  TMilli PerUnit;
};
// At the prices above, one cubic metre of C00018 costs 0.220 x 480.00 + 1.020 x 150.00 + 0.220 x
// 4.50 = 259.59. The rows are worked through from top to bottom, so a part that is itself a mix
// would need its own rows before this one's.
const TMixPart kMixParts[] = {
    {"C00018", "C00010", 220},
    {"C00018", "C00011", 1020},
    {"C00018", "C00013", 220},
};

// -- The bill ----------------------------------------------------------------------------------

// Quota items whose quantity is not the bill item's in the quota unit (an excavation priced with
// its working space): the ratio of the two quantities, in thousandths.
struct TQuotaRatio {
  const char* Quota;
  TMilli Ratio;
};
// 1350 makes the excavated volume 1.35 times the bill's: 865.20 m3 become 1168.02 m3, which is
// 1.16802 quota units of 1000 m3. RatioOf answers 1000 for a quota that is not listed.
const TQuotaRatio kQuotaRatios[] = {{"AA0015", 1350}};

// One resource consumed by a quota item: the 3300 of R00001 in AA0001 stands for 3.300 工日 per 100
// m2.
struct TUse {
  const char* Res;
  TMilli PerUnit;  // per quota unit
};
struct TQuotaDef {
  const char* Code;
  const char* Name;
  const char* Unit;
  // It has to divide 1000, as 1, 10, 100 and 1000 do, for QuotaQuantity to stay exact at seed 0.
  int Factor;  // bill units per quota unit
  std::vector<TUse> Uses;
};
// A bill item and what is printed beneath it. No money is stored here: Figures derives it from the
// quotas, so a changed consumption moves the totals all the way up to the project. Main sets the
// 主要清单 mark and brings extra features when long names or long texts are asked for.
struct TItemDef {
  const char* Code;
  const char* Name;
  const char* Unit;
  TMilli Qty;
  std::vector<std::pair<const char*, const char*>> Features;
  std::vector<const char*> Work;
  std::vector<TQuotaDef> Quotas;
  bool Main = false;
};
struct TDivisionDef {
  const char* Code;
  const char* Name;
  std::vector<TItemDef> Items;
};

// Quantities are in thousandths, so 1420500 is 1420.50 m2. The last three digits of an item's code
// are a serial that CodeOf raises for further copies. Long names are found by the exact short
// name, so an item renamed here loses its long form unless kLongNames follows.
const std::vector<TDivisionDef> kBuildingBill = {
    {"0101", "土石方工程",
     {{"010101001001", "平整场地", "m2", 1420500, {{"土壤类别", "三类土"}, {"弃土运距", "场内平衡"}},
       {"土方挖填", "场地找平", "运输"},
       {{"AA0001", "平整场地", "100m2", 100, {{"R00001", 3300}}}}},
      {"010101004001", "挖基坑土方", "m3", 865200, {{"土壤类别", "三类土"}, {"挖土深度", "2m以内"}, {"弃土运距", "5km"}},
       {"排地表水", "土方开挖", "基底钎探", "运输"},
       {{"AA0015", "挖掘机挖基坑土方", "1000m3", 1000, {{"R00001", 36000}, {"J00001", 3200}}},
        {"AA0040", "自卸汽车运土方 运距5km", "1000m3", 1000, {{"R00001", 5000}, {"J00005", 12000}, {"C00013", 12000}}}}},
      {"010103001001", "回填方", "m3", 512600, {{"密实度要求", "压实系数≥0.94"}, {"填方材料品种", "原土"}},
       {"运输", "回填", "压实"},
       {{"AA0080", "基坑回填 夯实", "100m3", 100, {{"R00001", 22500}, {"J00002", 9400}, {"C00013", 1500}}}}}}},
    {"0104", "砌筑工程",
     {{"010401004001", "多孔砖墙", "m3", 612400,
       {{"砖品种、规格、强度等级", "页岩多孔砖 240×115×90 MU10"}, {"墙体类型", "内外墙"}, {"砂浆强度等级、配合比", "M5水泥砂浆"}},
       {"砂浆制作、运输", "砌砖", "刮缝", "材料运输"},
       {{"AD0018", "多孔砖墙 M5水泥砂浆", "10m3", 10, {{"R00001", 11800}, {"C00017", 3350}, {"C00018", 1900}, {"C00013", 1100}}}},
       true}}},
    {"0105", "混凝土及钢筋混凝土工程",
     {{"010501001001", "垫层", "m3", 68300, {{"混凝土种类", "商品混凝土"}, {"混凝土强度等级", "C15"}},
       {"模板及支撑制作、安装、拆除", "混凝土制作、运输、浇筑、振捣、养护"},
       {{"AE0001", "垫层 商品混凝土C15", "10m3", 10, {{"R00001", 6000}, {"C00015", 10100}, {"C00013", 3900}, {"J00003", 700}}}}},
      {"010501003001", "独立基础", "m3", 236800, {{"混凝土种类", "商品混凝土"}, {"混凝土强度等级", "C30"}},
       {"模板及支撑制作、安装、拆除", "混凝土制作、运输、浇筑、振捣、养护"},
       {{"AE0010", "独立基础 商品混凝土C30", "10m3", 10, {{"R00001", 5200}, {"C00014", 10100}, {"C00013", 1100}, {"J00003", 770}}}},
       true},
      {"010502001001", "矩形柱", "m3", 184500, {{"混凝土种类", "商品混凝土"}, {"混凝土强度等级", "C30"}, {"柱截面", "500×500"}},
       {"模板及支撑制作、安装、拆除", "混凝土制作、运输、浇筑、振捣、养护"},
       {{"AE0033", "矩形柱 商品混凝土C30", "10m3", 10, {{"R00001", 9500}, {"C00014", 10100}, {"C00013", 900}, {"J00003", 1000}}}},
       true},
      {"010505001001", "有梁板", "m3", 612700, {{"混凝土种类", "商品混凝土"}, {"混凝土强度等级", "C30"}, {"板厚度", "120mm"}},
       {"模板及支撑制作、安装、拆除", "混凝土制作、运输、浇筑、振捣、养护"},
       {{"AE0072", "有梁板 商品混凝土C30", "10m3", 10, {{"R00001", 7300}, {"C00014", 10100}, {"C00013", 2100}, {"J00003", 900}}}},
       true},
      {"010515001001", "现浇构件钢筋", "t", 96420, {{"钢筋种类、规格", "HRB400 Φ12～25"}},
       {"钢筋制作、运输", "钢筋安装", "焊接（绑扎）"},
       {{"AE0145", "现浇构件钢筋 HRB400", "t", 1, {{"R00001", 6800}, {"C00016", 1025}, {"C00023", 5600}, {"J00004", 450}}}},
       true}}},
    {"0111", "楼地面装饰工程",
     {{"011102003001", "块料楼地面", "m2", 5120000,
       {{"找平层厚度、砂浆配合比", "20厚1:3水泥砂浆"}, {"面层材料品种、规格、颜色", "600×600地砖 米白色"}},
       {"基层清理", "抹找平层", "面层铺设、磨边", "嵌缝", "材料运输"},
       {{"AL0052", "地砖楼地面 600×600", "100m2", 100, {{"R00001", 19800}, {"C00019", 102000}, {"C00018", 2050}, {"C00013", 2600}}}}}}},
    {"0112", "墙、柱面装饰与隔断、幕墙工程",
     {{"011201001001", "墙面一般抹灰", "m2", 9860000,
       {{"墙体类型", "砖墙"}, {"底层厚度、砂浆配合比", "15厚1:3水泥砂浆"}, {"面层厚度、砂浆配合比", "5厚1:2.5水泥砂浆"}},
       {"基层清理", "砂浆制作、运输", "底层抹灰", "抹面层"},
       {{"AM0004", "墙面一般抹灰 砖墙", "100m2", 100, {{"R00001", 12900}, {"C00018", 2320}, {"C00013", 700}}}}}}},
    {"0114", "油漆、涂料、裱糊工程",
     {{"011407001001", "墙面喷刷涂料", "m2", 9860000, {{"涂料品种、喷刷遍数", "乳胶漆 底漆一遍 面漆两遍"}},
       {"基层清理", "刮腻子", "刷、喷涂料"},
       {{"AP0224", "内墙乳胶漆 三遍", "100m2", 100, {{"R00001", 4600}, {"C00020", 28000}}}}}}},
};

// These measures are priced by their own quotas just like the bill's items. WriteBill handles both
// lists, and the labour and machine cost found here also counts in the base of the lump-sum
// measures and fees.
const std::vector<TDivisionDef> kBuildingMeasures = {
    {"0117", "措施项目",
     {{"011701001001", "综合脚手架", "m2", 6850000, {{"建筑结构形式", "框架剪力墙"}, {"檐口高度", "19.80m"}},
       {"场内、场外材料搬运", "搭、拆脚手架、斜道、上料平台", "安全网的铺设"},
       {{"AS0002", "综合脚手架 檐高20m以内", "100m2", 100, {{"R00001", 11200}, {"C00022", 82000}, {"J00005", 180}}}}},
      {"011702001001", "基础模板", "m2", 412600, {{"基础类型", "独立基础"}},
       {"模板制作", "模板安装、拆除、整理堆放"},
       {{"AS0035", "独立基础模板 胶合板", "100m2", 100, {{"R00001", 24400}, {"C00021", 24700}, {"C00023", 8000}}}}},
      {"011702002001", "矩形柱模板", "m2", 1476000, {{"柱截面尺寸", "500×500"}},
       {"模板制作", "模板安装、拆除、整理堆放"},
       {{"AS0042", "矩形柱模板 胶合板", "100m2", 100, {{"R00001", 31600}, {"C00021", 26500}, {"C00023", 10500}}}}},
      {"011703001001", "垂直运输", "m2", 6850000, {{"建筑物建筑类型及结构形式", "框架剪力墙"}, {"檐口高度、层数", "19.80m 5层"}},
       {"垂直运输机械的固定装置、基础制作、安装", "行走式垂直运输机械轨道的铺设、拆除、摊销"},
       {{"AS0101", "垂直运输 檐高20m以内", "100m2", 100, {{"R00001", 800}, {"J00006", 4150}}}}}}},
};

// None of the materials used here is owner-supplied, so a unit with this bill and no specialist
// work gets no 总承包服务费 table.
const std::vector<TDivisionDef> kElectricalBill = {
    {"0304", "电气设备安装工程",
     {{"030404017001", "配电箱", "台", 12000, {{"名称", "照明配电箱AL"}, {"规格", "500×400×160"}, {"安装方式", "嵌墙暗装"}},
       {"本体安装", "焊、压接线端子", "补刷（喷）油漆", "接地"},
       {{"CD0303", "成套配电箱安装 嵌入式", "台", 1, {{"R00002", 2100}, {"C10001", 1000}, {"J00004", 50}}}},
       true},
      {"030411001001", "配管", "m", 3860000, {{"名称", "刚性阻燃管"}, {"规格", "PC20"}, {"配置形式", "暗配"}},
       {"电线管路敷设", "预留沟槽", "接地"},
       {{"CD1581", "刚性阻燃管暗配 PC20", "100m", 100, {{"R00002", 7200}, {"C10002", 106000}}}}},
      {"030411004001", "配线", "m", 11250000, {{"配线形式", "管内穿线"}, {"型号", "BV"}, {"规格", "2.5mm2"}},
       {"配线", "钢索架设", "支持体安装"},
       {{"CD1803", "管内穿线 照明线路 2.5mm2", "100m", 100, {{"R00002", 1050}, {"C10003", 116000}}}},
       true},
      {"030411004002", "配线", "m", 2480000, {{"配线形式", "管内穿线"}, {"型号", "BV"}, {"规格", "4mm2"}},
       {"配线", "钢索架设", "支持体安装"},
       {{"CD1804", "管内穿线 动力线路 4mm2", "100m", 100, {{"R00002", 1120}, {"C10004", 110000}}}}},
      {"030412001001", "普通灯具", "套", 486000, {{"名称", "LED吸顶灯"}, {"规格", "22W"}},
       {"本体安装"},
       {{"CD2001", "吸顶灯具安装", "10套", 10, {{"R00002", 2300}, {"C10005", 10100}}}}},
      {"030404034001", "照明开关", "个", 312000, {{"名称", "单联单控开关"}, {"安装方式", "暗装"}},
       {"本体安装", "接线"},
       {{"CD0465", "照明开关安装 暗装", "10个", 10, {{"R00002", 850}, {"C10006", 10200}}}}},
      {"030404035001", "插座", "个", 428000, {{"名称", "五孔插座"}, {"安装方式", "暗装"}},
       {"本体安装", "接线"},
       {{"CD0480", "插座安装 暗装", "10个", 10, {{"R00002", 1080}, {"C10007", 10200}}}}},
      {"030409002001", "接地母线", "m", 540000, {{"名称", "户内接地母线"}, {"材质、规格", "镀锌扁钢 -40×4"}},
       {"母线制作、安装", "补刷（喷）油漆"},
       {{"CD0911", "户内接地母线敷设", "10m", 10, {{"R00002", 1860}, {"C10008", 10500}, {"J00004", 120}}}}}}},
};

// WriteResources recognises the plumbing unit by the address of this table when
// WeightsWithoutFixed is set, so a unit given a copy of the table would get the ordinary weights.
const std::vector<TDivisionDef> kPlumbingBill = {
    {"0310", "给排水、采暖、燃气工程",
     {{"031001006001", "塑料管", "m", 1260000,
       {{"安装部位", "室内"}, {"介质", "给水"}, {"材质、规格", "PP-R De25"}, {"连接形式", "热熔连接"}},
       {"管道安装", "管件安装", "压力试验", "吹扫、冲洗"},
       {{"CK0233", "室内PP-R给水管 热熔 De25", "10m", 10, {{"R00002", 980}, {"C20001", 10160}}}},
       true},
      {"031001006002", "塑料管", "m", 845000,
       {{"安装部位", "室内"}, {"介质", "排水"}, {"材质、规格", "UPVC De110"}, {"连接形式", "粘接"}},
       {"管道安装", "管件安装", "灌水试验"},
       {{"CK0311", "室内UPVC排水管 粘接 De110", "10m", 10, {{"R00002", 1350}, {"C20002", 9670}}}}},
      {"031003001001", "螺纹阀门", "个", 96000, {{"类型", "截止阀"}, {"规格、压力等级", "DN25 1.0MPa"}, {"连接形式", "螺纹连接"}},
       {"安装", "调试"},
       {{"CK0612", "螺纹阀门安装 DN25", "个", 1, {{"R00002", 90}, {"C20003", 1010}}}}},
      {"031004006001", "大便器", "组", 64000, {{"材质", "陶瓷"}, {"规格、类型", "坐式 连体"}},
       {"器具安装", "附件安装"},
       {{"CK0731", "坐式大便器安装", "10组", 10, {{"R00002", 6600}, {"C20004", 10100}}}}},
      {"031004003001", "洗脸盆", "组", 58000, {{"材质", "陶瓷"}, {"规格、类型", "台下式"}},
       {"器具安装", "附件安装"},
       {{"CK0712", "洗脸盆安装 台下式", "10组", 10, {{"R00002", 5200}, {"C20005", 10100}}}}},
      {"031004014001", "给、排水附(配)件", "个", 72000, {{"材质", "不锈钢"}, {"型号、规格", "地漏 DN50"}},
       {"安装"},
       {{"CK0820", "地漏安装 DN50", "10个", 10, {{"R00002", 750}, {"C20006", 10000}}}}}}},
};

// Shared by the electrical and the plumbing unit. The unit 项 makes ItemQty answer 1.000 whatever
// the scale, the seed or the copy.
const std::vector<TDivisionDef> kInstallMeasures = {
    {"0313", "措施项目",
     {{"031301017001", "脚手架搭拆", "项", 1000, {{"适用范围", "室内安装"}},
       {"场内、场外材料搬运", "搭、拆脚手架", "拆除脚手架后材料的堆放"},
       {{"CM0001", "脚手架搭拆", "项", 1, {{"R00002", 12000}, {"C00022", 120000}}}}}}},
};

// A lump-sum measure: its share of the labour and machine cost of the bill and the unit-price
// measures.
struct TTotalMeasure {
  const char* Code;
  const char* Name;
  int64_t Rate;
};
// Rates are in hundredths of a per cent, so 1050 is 10.50%. 安全文明施工 has to stay the first row: with
// SafetySubItems, WriteUnit splits the measure at index 0 into the parts of kSafetyParts.
const TTotalMeasure kBuildingTotalMeasures[] = {
    {"011707001001", "安全文明施工", 1050},
    {"011707002001", "夜间施工", 80},
    {"011707004001", "二次搬运", 60},
    {"011707005001", "冬雨季施工", 50},
};
const TTotalMeasure kInstallTotalMeasures[] = {
    {"031302001001", "安全文明施工", 1120},
    {"031302002001", "夜间施工增加", 70},
    {"031302004001", "二次搬运", 50},
};

// The sub-items of 安全文明施工费 with their shares of its rate, in thousandths (the last takes
// what the others leave).
struct TSafetyPart {
  const char* Name;
  int64_t Share;
};
// On a rate of 1050 the first three parts take 105, 263 (262.5 rounded up) and 315, and the last
// gets the remaining 367. Its own 350 is not multiplied out; it documents the intended share.
const TSafetyPart kSafetyParts[] = {{"环境保护", 100}, {"文明施工", 250}, {"安全施工", 300}, {"临时设施", 350}};

// Day work: the heading ("人工", "材料", "施工机械") and its lines.
struct TDayWork {
  // Has to be exactly one of the three headings that WriteUnit loops over. A line under another
  // word would count in the day-work total but be printed nowhere.
  const char* Group;
  const char* Code;
  const char* Name;
  const char* Unit;
  TMilli Qty;
  TCents Price;
};
const TDayWork kBuildingDayWork[] = {
    {"人工", "LX001", "普工", "工日", 20000, 18000},
    {"人工", "LX002", "技工", "工日", 10000, 26000},
    {"材料", "LX003", "水泥 P.O 42.5", "t", 2000, 48000},
    {"材料", "LX004", "中砂", "m3", 5000, 15000},
    {"施工机械", "LX005", "载重汽车 6t", "台班", 2000, 65000},
};
// These lines are labour only, so a unit that uses them has no 材料 or 施工机械 heading. The gatehouse
// takes them as well as the two installation units.
const TDayWork kInstallDayWork[] = {
    {"人工", "LX001", "普工", "工日", 8000, 18000},
    {"人工", "LX002", "安装技工", "工日", 6000, 28000},
};

// Rates of the fees and taxes.
constexpr int64_t kOverheadRate = 1800;  // 管理费: of labour and machine cost
constexpr int64_t kProfitRate = 1200;    // 利润: of labour and machine cost
constexpr int64_t kSocialRate = 580;     // 社会保险费: of labour cost
// The parts of 社会保险费 as the project's 规费费率 lists them; the fee is the sum of their
// amounts, each rounded to the cent.
struct TFeePart {
  const char* Name;
  int64_t Rate;
};
constexpr TFeePart kSocialParts[] = {
    {"养老保险费", 360}, {"失业保险费", 40}, {"医疗保险费", 120}, {"工伤保险费", 40}, {"生育保险费", 20}};
// 360 + 40 + 120 + 40 + 20 = 580. The printed rate is kSocialRate while the amount is summed from
// the parts, so the build stops if the two drift apart.
static_assert(kSocialParts[0].Rate + kSocialParts[1].Rate + kSocialParts[2].Rate + kSocialParts[3].Rate +
                  kSocialParts[4].Rate == kSocialRate);
constexpr int64_t kHousingRate = 130;    // 住房公积金: of labour cost
constexpr int64_t kTaxRate = 900;        // 增值税
constexpr int64_t kContractorServiceRate = 150;  // 总承包服务费 of the specialist work
// Applied to the market-price cost of the owner-supplied materials the unit uses; 100 is 1.00%.
constexpr int64_t kOwnerMaterialServiceRate = 100;  // 总承包服务费 of the owner's materials

// The claims (索赔计价) and site instructions (现场签证) a final account settles for a building.
struct TClaimDef {
  // Table and Row are used as XML element names, one for the table and one for each of its lines.
  // Table has to be 索赔计价 or 现场签证, the two that WriteUnit writes, or the claim would add to the
  // total without being shown.
  const char* Table;
  const char* Row;
  const char* Code;
  const char* Name;
  const char* Unit;
  TMilli Qty;
  TCents Price;
  const char* Basis;  // 依据
};
// The amounts are 36 x 128.00 = 4608.00, 48.5 x 46.50 = 2255.25 and 6 x 235.00 = 1410.00, together
// 8273.25.
const TClaimDef kBuildingClaims[] = {
    {"索赔计价", "索赔项", "SP001", "发包人原因停工造成的窝工损失", "工日", 36000, 12800, "索赔核准表第1号"},
    {"现场签证", "签证项", "QZ001", "基础土方超挖及回填", "m3", 48500, 4650, "现场签证表第3号"},
    {"现场签证", "签证项", "QZ002", "基坑临时排水", "台班", 6000, 23500, "现场签证表第5号"},
};

// -- Names and texts as long as real projects have (LongTexts) ---------------------------------

const char* const kLongProjectName =
    "四川省成都市郫都区某职业技术学院新校区一期实训楼、门卫室及室外配套附属设施（含地下停车场、体育馆、学生公寓、"
    "道路管网、绿化景观及泛光照明）建设项目施工总承包（第一标段：房屋建筑、安装及室外管网等工程）";
// Taken by position, so the order has to follow the single projects of SampleProject. The same
// goes for the unit names below: the first three belong to the units of the first project and the
// fourth to the gatehouse.
const char* const kLongSingleNames[] = {"1#实训楼及连廊（含地下室人防工程、屋面光伏发电系统及室外消防水池）",
                                        "2#门卫室及大门、围墙工程（含室外总体、道路管网、景观绿化及泛光照明）"};
// The unit projects: the building's, the electrical, the plumbing and the gatehouse's.
const char* const kLongUnitNames[] = {"建筑与装饰工程（含地下室人防、屋面光伏支架基础及室外总体工程）",
                                      "电气工程（含照明、动力配电、防雷接地及弱电系统预埋管线工程）",
                                      "给排水工程（含室内给水、排水、雨水系统及卫生洁具安装调试工程）",
                                      "门卫室建筑与装饰工程（含大门、围墙、岗亭及室外道路铺装工程）"};

// The parties and people of the project information, by their attribute.
struct TLongText {
  // Compared as a whole; a text that merely contains it is left alone.
  std::string_view Short;
  const char* Long;
};
// Short holds the name of an attribute here and not its value: Parties replaces by key, so 编制人
// gets this text whatever short value the caller gave. Long searches the table too, which is how
// Long("招标人") yields the owner's full name.
const TLongText kLongParties[] = {
    {"招标人", "四川省成都市某职业技术学院新校区建设工程项目管理办公室（基建处）"},
    {"招标法人", "刘明（院长，法定代表人授权委托代理人：基建处副处长王志刚）"},
    {"招标代理机构", "四川某某建设工程招标代理有限责任公司成都高新技术产业开发区分公司"},
    {"造价咨询人", "四川某某建设工程造价咨询事务所有限责任公司成都高新技术产业开发区分公司"},
    {"造价咨询法人", "王建国（总经理，法定代表人授权委托代理人：技术负责人周文涛）"},
    {"编制人", "李晓梅（二级注册造价工程师，注册证号：川151200123456）"},
    {"复核人", "张志强（一级注册造价工程师，注册证号：建［造］15120009876）"},
    {"审核人", "陈立（一级注册造价工程师，注册证号：建［造］15120004321）"},
    {"投标人", "四川省某建设集团有限公司第三工程分公司（施工总承包特级资质企业）"},
    {"投标人法定代表人或其授权人", "赵建业（董事长，法定代表人授权委托代理人：项目经理孙海涛工程师）"},
    {"发包人", "四川省成都市某职业技术学院新校区建设工程项目管理办公室（基建处）"},
    {"承包人", "四川省某建设集团有限公司第三工程分公司（施工总承包特级资质企业）"},
};

// Names of bill items, day work, provisional sums, services, the specialist work and claims.
const TLongText kLongNames[] = {
    {"多孔砖墙", "多孔砖墙（含构造柱、圈梁、过梁部位拉结筋及墙体与混凝土结构交接处钢丝网片）"},
    {"矩形柱", "矩形柱（含地下室人防区域临空墙、防护密闭门框墙及门框柱）"},
    {"配电箱", "照明配电箱（嵌墙暗装，含箱内断路器、剩余电流保护器及端子排配线）"},
    {"塑料管", "塑料管（室内给排水管道，含管件、支吊架、套管及管道消毒冲洗）"},
    {"普工", "普工（土石方开挖、场地清理、材料场内二次搬运等零星用工）"},
    {"技工", "技工（钢筋、模板、混凝土及砌筑等专业工种的零星用工）"},
    {"安装技工", "安装技工（电工、管工、焊工等持证上岗专业工种的零星用工）"},
    {"水泥 P.O 42.5", "水泥 P.O 42.5（袋装，含运至施工现场指定地点堆放及苫盖）"},
    {"中砂", "中砂（细度模数2.3～3.0，含泥量符合规范要求，含运输及堆放）"},
    {"载重汽车 6t", "载重汽车 6t（含司机及燃油，用于场内外零星材料及垃圾运输）"},
    {"工程量清单中工程量偏差和设计变更",
     "工程量清单中工程量偏差和设计变更（含施工图纸深化设计、现场条件变化及发包人要求变更引起的工程量增减）"},
    {"政策性调整和材料价格风险", "政策性调整和材料价格风险（含人工费调整、主要材料价格超出约定风险幅度的调整）"},
    {"发包人发包专业工程", "发包人发包专业工程（外立面玻璃幕墙、铝合金门窗及室内精装修专业工程）"},
    {"总承包管理、协调及竣工资料汇总",
     "对发包人发包的专业工程提供总承包管理和协调，并提供现场垂直运输、脚手架、临时水电及施工场地，负责竣工资料的汇总整理"},
    {"发包人提供材料", "发包人提供材料（钢筋、商品混凝土等甲供材料的接收、保管及发放）"},
    {"材料的接收、保管", "对发包人提供的材料进行验收、保管和使用发放，承担保管期间的损耗及丢失责任"},
    {"玻璃幕墙工程", "外立面隐框玻璃幕墙工程（含预埋件、龙骨、面板、开启扇及防雷连接）"},
    {"外立面玻璃幕墙的设计、制作、安装",
     "外立面玻璃幕墙的深化设计、制作、运输、安装、调试及三性试验，含预埋件、后置埋件及防火封堵"},
    {"发包人原因停工造成的窝工损失", "发包人原因（设计变更图纸未按期提供）停工造成的人员窝工及机械停置损失"},
    {"基础土方超挖及回填", "基础土方超挖及回填（地勘报告未揭示的软弱下卧层换填级配砂石）"},
};

// The bill items' long features: each main item gets both.
const std::pair<const char*, const char*> kLongFeatures[] = {
    {"质量要求",
     "材料进场时应提供产品合格证、出厂检验报告及有效期内的型式检验报告，并按规定见证取样送检，复试合格后方可使用；"
     "施工应符合《建筑工程施工质量验收统一标准》（GB 50300-2013）、《混凝土结构工程施工质量验收规范》（GB 50204-2015）"
     "及四川省现行相关地方标准的规定，隐蔽部位经监理工程师验收合格并形成记录后方可进行下道工序施工"},
    {"其他要求",
     "综合单价中应包括完成本清单项目所需的全部人工、材料、机械、管理费、利润及一定范围内的风险费用，包括但不限于施工过程中"
     "的材料损耗、场内二次搬运、成品保护、施工缝及后浇带处理、检验试验、雨季及夜间施工措施、与其他专业工程的配合协调、"
     "竣工清理等全部内容，投标人应结合施工图纸、招标答疑及现场踏勘情况综合考虑报价，结算时不因上述因素另行调整"},
};

// Materials with their full names and specifications.
struct TLongResource {
  std::string_view Code;
  const char* Name;
  const char* SizeModel;
};
// These replace name and specification in the writer's own copy of the catalogue, so the long
// forms appear in the quota lines, the summary and the material tables alike. Codes, units and
// prices stay as they are.
const TLongResource kLongResources[] = {
    {"C00014", "预拌商品混凝土（泵送，含外加剂、泵送费及现场试块制作养护）", "C30 坍落度180±20mm 粗骨料粒径5～25mm 抗渗等级P6"},
    {"C00016", "热轧带肋抗震钢筋（含机械连接及焊接接头、施工损耗）", "HRB400E Φ12～25 符合GB/T 1499.2-2018 定尺长度9m或12m"},
    {"C00019", "全抛釉瓷质耐磨防滑地砖（含勾缝剂及专用瓷砖粘结剂）", "600×600×10 米白色 防滑等级R10 吸水率≤0.5％"},
    {"C10001", "照明配电箱（含箱内断路器、剩余电流保护器及铜母排）", "AL 500×400×160 嵌墙暗装 防护等级IP30 冷轧钢板喷塑"},
    {"C20004", "连体坐式大便器（含感应冲洗阀、缓降坐圈盖板及安装配件）", "虹吸式 节水型 一级水效 6L/3L双挡 400mm坑距"},
};

// -- One unit project --------------------------------------------------------------------------

struct TUnitDef {
  const char* Name;
  const char* Specialty;  // 专业
  const char* Category;   // 工程类别 (code of the captions file)
  // Has to be JZ or AZ, the programs that WriteProject writes, since the quota items refer to
  // their program by this code.
  const char* Program;    // 单价构成文件
  // The bills and measures are pointers to the static tables above, so copying a unit copies no
  // bill and several units can share one. The plain arrays further down need their counts beside
  // them, which SampleProject takes with std::size.
  const std::vector<TDivisionDef>* Bill;
  const std::vector<TDivisionDef>* Measures;
  const TTotalMeasure* TotalMeasures;
  size_t TotalMeasureCount;
  const TDayWork* DayWork;
  size_t DayWorkCount;
  // 1000 keeps the quantities as defined; 7 leaves 0.7% of them.
  int Scale;                  // quantities in thousandths of the definitions
  TCents SpecialistWork;      // 专业工程暂估价 (0: none)
  bool Building;
  // Must hold at least one entry, because WriteSingle prints the value of the first.
  std::vector<std::pair<const char*, const char*>> Features;  // 工程特征
};

// The order of Units fixes the numbers in the file names and, with long texts, which long name a
// unit receives.
struct TSingleDef {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Attributes;
  std::vector<std::pair<const char*, const char*>> Overview;  // 工程概况
  std::vector<TUnitDef> Units;
};

// Answers a new copy on each call, which Build is free to rename and extend without touching the
// static tables.
std::vector<TSingleDef> SampleProject() {
  const TUnitDef building{"建筑与装饰工程", "建筑工程", "2", "JZ", &kBuildingBill, &kBuildingMeasures,
                          kBuildingTotalMeasures, std::size(kBuildingTotalMeasures), kBuildingDayWork,
                          std::size(kBuildingDayWork), 1000, 28000000, true,
                          {{"基础类型", "钢筋混凝土独立基础"}, {"结构类型", "框架剪力墙结构"}, {"抗震设防烈度", "7度"},
                           {"外墙装饰", "真石漆 局部玻璃幕墙"}}};
  // Starts as a copy of the building and changes what differs. Building stays set, so the
  // gatehouse also gets the second provisional sum, the claims and the price adjustment table.
  TUnitDef gatehouse = building;
  // At 7 thousandths the 1420.50 m2 of 平整场地 become 9.944 m2, 9943.5 thousandths being rounded up.
  gatehouse.Scale = 7;
  // Zero leaves out the table of the specialist work and the service fee on it.
  gatehouse.SpecialistWork = 0;
  gatehouse.DayWork = kInstallDayWork;
  gatehouse.DayWorkCount = std::size(kInstallDayWork);
  gatehouse.Category = "4";
  gatehouse.Features = {{"基础类型", "钢筋混凝土独立基础"}, {"结构类型", "框架结构"}, {"外墙装饰", "真石漆"}};
  const TUnitDef electrical{"电气工程", "安装工程", "3", "AZ", &kElectricalBill, &kInstallMeasures,
                            kInstallTotalMeasures, std::size(kInstallTotalMeasures), kInstallDayWork,
                            std::size(kInstallDayWork), 1000, 0, false,
                            {{"供电电源", "380/220V 电缆埋地引入"}, {"敷设方式", "刚性阻燃管暗敷"}}};
  const TUnitDef plumbing{"给排水工程", "安装工程", "3", "AZ", &kPlumbingBill, &kInstallMeasures,
                          kInstallTotalMeasures, std::size(kInstallTotalMeasures), kInstallDayWork,
                          std::size(kInstallDayWork), 1000, 0, false,
                          {{"给水系统", "市政直供 PP-R管热熔连接"}, {"排水系统", "雨污分流 UPVC管粘接"}}};
  return {
      {"1#实训楼",
       {{"结构类型", "3"}, {"建筑面积", "6850.00"}, {"建筑高度", "19.80"}, {"地上层数", "5"}, {"地下层数", "0"}},
       {{"建筑面积", "6850.00m2"}, {"建筑高度", "19.80m"}, {"层数", "地上5层"}, {"结构类型", "框架剪力墙结构"},
        {"基础类型", "独立基础"}, {"抗震设防烈度", "7度"}},
       {building, electrical, plumbing}},
      {"2#门卫室",
       {{"结构类型", "1"}, {"建筑面积", "48.60"}, {"建筑高度", "3.90"}, {"地上层数", "1"}, {"地下层数", "0"}},
       {{"建筑面积", "48.60m2"}, {"建筑高度", "3.90m"}, {"层数", "地上1层"}, {"结构类型", "框架结构"}},
       {gatehouse}},
  };
}

// -- XML text ------------------------------------------------------------------------------------

using TAttrs = std::vector<std::pair<std::string, std::string>>;

// An XML document written element by element, through the platform's DOM.
class TXmlText {
public:
  // FDoc is declared before FNode and therefore already built when FNode takes the document node
  // as its starting position.
  TXmlText() : FNode(FDoc.Node()) {}
  // An element with its attributes (empty values left out); the next ones go inside it.
  void Open(std::string_view name, const TAttrs& attrs = {}) { FNode = Add(name, attrs); }
  // An element with its attributes and nothing inside.
  void Leaf(std::string_view name, const TAttrs& attrs = {}) { Add(name, attrs); }
  // The same with the empty values written as empty attributes.
  void LeafWithEmpty(std::string_view name, const TAttrs& attrs) { Add(name, attrs, true); }
  // Each Open needs one Close. After it, the next element becomes a sibling of the one just
  // closed.
  void Close() { FNode = FNode.Parent(); }
  // The document declared and written in GB2312.
  std::string Bytes() {
    // The declaration is replaced first, so that the bytes taken on the next line carry it.
    platform::ReplaceXmlDeclaration(FDoc.Node(), "GB2312");
    return FDoc.Bytes();
  }

private:
  // Appends under the open element and returns the new one without moving FNode; Open stores the
  // result, the leaves drop it. Skipping empty values is what makes unpriced figures and blank 备注
  // entries disappear from the file instead of standing there as empty attributes.
  platform::XmlNode Add(std::string_view name, const TAttrs& attrs, bool empty = false) {
    platform::XmlNode element = FNode.AppendElement(name);
    for (const auto& [key, value] : attrs)
      if (empty || !value.empty()) element.SetAttribute(key, value);
    return element;
  }
  platform::XmlDocument FDoc;
  platform::XmlNode FNode;
};

// -- Working out and writing a unit project ------------------------------------------------------

class TSampleWriter {
public:
  // Prepares the catalogue in three steps that build on one another: long names go into the
  // writer's own copy, then prices and lookup pointers are set, then the mixes are added up from
  // the prices of their parts. Prices do not change afterwards, so the units of one file share
  // them.
  explicit TSampleWriter(const TSampleOptions& options) : FOptions(options), FResources(std::begin(kResources), std::end(kResources)) {
    if (FOptions.LongTexts)
      for (TResDef& r : FResources)
        for (const TLongResource& l : kLongResources)
          if (l.Code == std::string_view(r.Code)) {
            r.Name = l.Name;
            r.SizeModel = l.SizeModel;
          }
    for (const TResDef& r : FResources) {
      TCents price = r.Price;
      // Vary answers up to 100 thousandths either way, so a price moves by at most 10%: a change
      // of +37 turns 15000 into 15555. Seed 0 keeps the catalogue's prices.
      if (FOptions.Seed != 0 && r.Price > 0) price = RoundDiv(r.Price * (1000 + Vary(r.Code, 100)), 1000);
      FPrices[r.Code] = price;
      // Stores the address of the element inside FResources, since r is a reference; the vector
      // must not grow from here on.
      FDefs[r.Code] = &r;
    }
    // A mix costs what its parts cost.
    for (const TMixPart& m : kMixParts) FPrices[m.Mix] += RoundDiv(m.PerUnit * FPrices.at(m.Part), 1000);
  }

  // Works from the bottom up, because a parent's file prints the totals of its children, but
  // answers the entries from the top down: the project, then each single project followed by its
  // units.
  std::vector<TEntry> Build() {
    std::vector<TSingleDef> singles = SampleProject();
    if (FOptions.LongNames) {
      singles[0].Name = "1#实训楼及地下室人防工程";
      singles[1].Name = "2#门卫室及大门、围墙工程";
    }
    // Comes after the LongNames block, so these names win when both options are set.
    if (FOptions.LongTexts) {
      singles[0].Name = kLongSingleNames[0];
      singles[1].Name = kLongSingleNames[1];
      // The first single project has three units, which take the first three long names in order.
      for (size_t u = 0; u < singles[0].Units.size(); ++u) singles[0].Units[u].Name = kLongUnitNames[u];
      singles[1].Units[0].Name = kLongUnitNames[3];
    }
    if (FOptions.TwinUnits) {
      // A second, smaller unit project of the gatehouse under the same name.
      TUnitDef twin = singles.back().Units.front();
      // The twin is copied after the renaming and so carries the gatehouse's final name. Its scale
      // of 4 instead of 7 gives it other amounts, and its file name gets a number of its own.
      twin.Scale = 4;
      singles.back().Units.push_back(twin);
    }
    std::vector<TEntry> files;
    std::vector<std::pair<std::string, TCents>> singleTotals;
    std::vector<std::vector<std::pair<std::string, std::string>>> unitFiles(singles.size());
    // Runs on across the single projects: the building's units are @_DW1 to @_DW3 and the
    // gatehouse is @_DW4.
    int unitNo = 0;
    for (size_t s = 0; s < singles.size(); ++s) {
      std::vector<std::pair<std::string, TCents>> unitTotals;
      std::vector<TEntry> unitEntries;
      for (const TUnitDef& unit : singles[s].Units) {
        const std::string file = "@_DW" + std::to_string(++unitNo) + ".xml";
        TCents total = 0;
        // WriteUnit sets total while it writes; the next line depends on that.
        unitEntries.push_back({file, WriteUnit(unit, total)});
        unitTotals.emplace_back(unit.Name, total);
        unitFiles[s].emplace_back(unit.Name, file);
      }
      const std::string file = "@_DX" + std::to_string(s + 1) + ".xml";
      TCents total = 0;
      // The single project's file is queued ahead of its units although it could only be written
      // after them, as it needs unitTotals.
      files.push_back({file, WriteSingle(singles[s], unitTotals, total)});
      singleTotals.emplace_back(singles[s].Name, total);
      for (TEntry& e : unitEntries) files.push_back(std::move(e));
    }
    std::vector<TEntry> entries;
    // Written last, when the totals of the single projects are known, but placed first.
    entries.push_back({"Project", WriteProject(singles, singleTotals, unitFiles)});
    for (TEntry& e : files) entries.push_back(std::move(e));
    return entries;
  }

private:
  // A deterministic change in thousandths, between -range and +range, for a name.
  int64_t Vary(std::string_view name, int64_t range) const {
    // The seed is mixed in before and after the bytes of the name. Unsigned arithmetic wraps in a
    // defined way, so the same name and seed give the same change on each run.
    uint32_t h = 2166136261u ^ FOptions.Seed;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    h ^= FOptions.Seed * 2654435761u;
    // For a range of 100 the remainder runs from 0 to 200, and taking 100 away gives -100 to 100.
    return static_cast<int64_t>(h % static_cast<uint32_t>(2 * range + 1)) - range;
  }

  // What a bill of quantities leaves to the bidder stays out of it: a priced value, or
  // nothing in a file of data type 3 (unless it keeps its estimate's prices).
  bool Priced() const { return FOptions.DataType != 3 || FOptions.EstimatePrices; }
  // Open and Leaf drop the empty text, so an unpriced file lacks the attribute altogether.
  std::string Priced(std::string value) const { return Priced() ? std::move(value) : std::string(); }
  // The quota items that work out the unit prices: not in a bill of quantities, nor in a
  // tender control price without them (5).
  bool HasQuotas() const { return Priced() && FOptions.DataType != 5; }
  // The name of a unit's total line in its cost summary.
  std::string TotalName() const {
    // Each of these names ends in 合计, which WriteProject cuts off again for its remark; a new case
    // has to keep that ending.
    switch (FOptions.DataType) {
      case 4:
      case 5: return "招标控制价合计";
      case 6: return "投标报价合计";
      case 7: return "竣工结算总价合计";
      default: return "工程造价合计";
    }
  }

  // A name or text as long as a real one where the file has long texts (LongTexts), else as given.
  std::string Long(std::string_view text) const {
    // The names are searched before the parties and the first match wins. A text found in neither
    // table comes back unchanged.
    if (FOptions.LongTexts) {
      for (const TLongText& l : kLongNames)
        if (l.Short == text) return l.Long;
      for (const TLongText& l : kLongParties)
        if (l.Short == text) return l.Long;
    }
    return std::string(text);
  }
  // The project information's parties and people with their long names (LongTexts).
  TAttrs Parties(TAttrs attrs) const {
    // Replaces by key and works on its own copy of the list, so a call can wrap a list written in
    // place. Attributes without a long text, such as 编制日期, pass through.
    if (FOptions.LongTexts)
      for (auto& [key, value] : attrs)
        for (const TLongText& l : kLongParties)
          if (l.Short == key) value = l.Long;
    return attrs;
  }

  // 编制说明 of several pages: the project, its scope and basis, and a section per unit project
  // listing its bill items with their features and work, as compilers write it.
  std::string LongNotes(const std::vector<TSingleDef>& singles) const {
    // The project's name comes from the constant, while the names of single and unit projects come
    // from `singles`, which Build has already renamed, so these notes agree with the other files.
    std::string t = "一、工程概况：本工程为" + std::string(kLongProjectName) +
                    "，建设地点位于四川省成都市郫都区，建设单位为" + Long("招标人") +
                    "。本标段包括";
    for (size_t s = 0; s < singles.size(); ++s) t += (s ? "、" : "") + std::string(singles[s].Name);
    t += "，总建筑面积6898.60m2，其中实训楼地上5层、地下1层，框架剪力墙结构，建筑高度19.80m；门卫室地上1层，框架结构，"
         "建筑高度3.90m。抗震设防烈度7度，设计使用年限50年，建筑耐火等级地上二级、地下一级，地下室防水等级一级。\r\n"
         "二、招标范围：施工图纸范围内的建筑与装饰工程、电气工程、给排水工程及室外配套工程，具体以工程量清单所列项目为准；"
         "外立面玻璃幕墙工程由发包人另行发包，总承包人负责配合、管理和协调，并按约定计取总承包服务费。\r\n"
         "三、编制依据：1.《建设工程工程量清单计价规范》（GB 50500-2013）；2.《房屋建筑与装饰工程工程量计算规范》"
         "（GB 50854-2013）；3.《通用安装工程工程量计算规范》（GB 50856-2013）；4.2020年《四川省建设工程工程量清单计价定额》"
         "及其配套文件；5.四川省住房和城乡建设厅关于人工费调整及规费、税金计取的现行文件；6.发包人提供的施工图纸、"
         "图纸会审纪要、招标文件及招标答疑纪要；7.与本工程有关的现行国家及四川省的标准、规范、技术资料；8.施工现场情况、"
         "工程特点及常规施工方案。\r\n"
         "四、材料价格：人工、材料、机械台班价格按成都市2024年第3期《工程造价信息》计取，信息价中缺项的材料按市场询价"
         "确定；商品混凝土、钢筋按发包人提供的甲供材料价格计入，承包人按约定计取总承包服务费；地砖、LED吸顶灯、坐式大便器"
         "为材料暂估价，结算时按发承包双方确认的价格调整。\r\n"
         "五、暂列金额及专业工程暂估价：暂列金额按分部分项工程费的5％计列，用于工程量清单中工程量偏差和设计变更、政策性调整和"
         "材料价格风险等；外立面玻璃幕墙工程为专业工程暂估价，其暂估金额已计入其他项目费。\r\n"
         "六、各单位工程的编制说明：\r\n";
    // The counter runs on across the single projects, and the remainder keeps it within the six
    // numerals: a seventh unit would start at （一） again.
    const char* order[] = {"（一）", "（二）", "（三）", "（四）", "（五）", "（六）"};
    int n = 0;
    for (const TSingleDef& single : singles)
      for (const TUnitDef& unit : single.Units) {
        t += std::string(order[n++ % std::size(order)]) + single.Name + "的" + unit.Name + "：本单位工程按" +
             unit.Specialty + "计价，工程类别为" + unit.Category + "类，单价构成按" + (unit.Building ? "建筑与装饰" : "安装") +
             "工程的综合单价计算程序计取。工程特征为";
        for (size_t k = 0; k < unit.Features.size(); ++k)
          t += (k ? "，" : "") + std::string(unit.Features[k].first) + unit.Features[k].second;
        t += "。清单项目包括";
        // Reset for each unit but not for each bill or division, so the semicolon also stands
        // between the last bill item and the first measure.
        bool first = true;
        for (const auto* bill : {unit.Bill, unit.Measures})
          for (const TDivisionDef& d : *bill)
            for (const TItemDef& item : d.Items) {
              t += (first ? "" : "；") + Long(item.Name) + "（";
              first = false;
              for (size_t k = 0; k < item.Features.size(); ++k)
                t += (k ? "，" : "") + std::string(item.Features[k].first) + "：" + item.Features[k].second;
              t += "；工作内容：";
              for (size_t k = 0; k < item.Work.size(); ++k) t += (k ? "、" : "") + std::string(item.Work[k]);
              t += "）";
            }
        t += "。其工程量按施工图纸及相应的工程量计算规范计算，定额子目的套用以常规施工方法为准。\r\n";
      }
    t += "七、其他说明：1.投标人应仔细阅读招标文件、施工图纸及本说明，并在踏勘现场后综合考虑报价；2.工程量清单中的每一个项目"
         "均应填写综合单价和合价，未填写的视为已包含在其他项目的综合单价和合价中；3.综合单价中应包括招标文件中划分的应由投标人"
         "承担的风险范围及其费用；4.安全文明施工费按四川省现行规定计取，不得作为竞争性费用；5.规费和税金按国家和四川省的"
         "规定计取，不得作为竞争性费用；6.本工程量清单中的计量单位、工程量计算规则以现行国家计量规范为准，未尽事宜按招标文件"
         "及合同约定执行；7.施工过程中如遇设计变更，按合同约定的计价原则调整；8.本说明未尽事宜以招标文件、施工图纸及招标答疑"
         "纪要为准。";
    return t;
  }

  TMilli ItemQty(const TItemDef& item, const TUnitDef& unit, int copy) const {
    // Scaling comes first and rounds to a thousandth: 865200 at scale 7 is 6056.4 and becomes
    // 6056.
    TMilli q = RoundDiv(item.Qty * unit.Scale, 1000);
    // A copy after the first varies even at seed 0, by up to 200 thousandths or 20% either way.
    // The hashed text holds the item's code, the unit's name and the copy's number, so the same
    // item can change differently in another unit.
    if (FOptions.Seed != 0 || copy > 0) q = RoundDiv(q * (1000 + Vary(std::string(item.Code) + unit.Name + std::to_string(copy), 200)), 1000);
    // Overrides both the scaling and the variation: a lump sum is always one.
    if (item.Unit == std::string_view("项")) q = 1000;
    // At least one thousandth has to remain, because PerBillUnit divides by this quantity.
    return std::max<TMilli>(q, 1);
  }

  // Costs per quota unit of one quota item.
  struct TQuotaCosts {
    TCents Labour = 0, Material = 0, Machine = 0, Overhead = 0, Profit = 0;
    TCents Unit() const { return Labour + Material + Machine + Overhead + Profit; }
  };
  // Each resource is rounded to the cent before it joins the sum of its kind. Overhead and profit
  // are taken from labour and machines and leave materials out. AA0001 at the catalogue's prices
  // has 3.3 x 150.00 = 495.00 of labour, 89.10 of overhead and 59.40 of profit, so 643.50 per 100
  // m2.
  TQuotaCosts CostsOf(const TQuotaDef& q) const {
    TQuotaCosts c;
    for (const TUse& u : q.Uses) {
      const TResDef& r = *FDefs.at(u.Res);
      TCents part = RoundDiv(u.PerUnit * FPrices.at(u.Res), 1000);
      (r.Kind == kLabour ? c.Labour : r.Kind == kMachine ? c.Machine : c.Material) += part;
    }
    c.Overhead = RoundDiv((c.Labour + c.Machine) * kOverheadRate, 10000);
    c.Profit = RoundDiv((c.Labour + c.Machine) * kProfitRate, 10000);
    return c;
  }

  struct TItemFigures {
    TMilli Qty = 0;
    TCents Labour = 0, Material = 0, Machine = 0, Overhead = 0, Profit = 0;  // per bill unit
    // Unit adds up the five rounded figures above, and the totals multiply rounded figures by Qty,
    // so a reader can recompute them from what is printed.
    TCents Unit = 0, Total = 0, LabourTotal = 0, MachineTotal = 0;
    TCents Provisional = 0;  // provisional material cost per bill unit
  };

  // Writes one bill (items or unit-price measures) and answers its total; adds what it uses to
  // the unit's resources and its labour and machine cost to `labourMachine` and `labour`.
  TCents WriteBill(TXmlText& x, const char* element, const TUnitDef& unit, const std::vector<TDivisionDef>& bill,
                   TCents& labour, TCents& labourMachine, std::vector<std::pair<const TItemDef*, TItemFigures>>* reviewed) {
    // Keeps the figures of the first pass for the second, which then prints them without working
    // them out again.
    struct TWritten {
      const TItemDef* Def;
      int Copy;
      TItemFigures F;
    };
    // Figures first: the divisions and the table carry their totals.
    std::vector<std::vector<TWritten>> divisions;
    TCents total = 0;
    for (const TDivisionDef& d : bill) {
      std::vector<TWritten>& items = divisions.emplace_back();
      for (const TItemDef& item : d.Items)
        for (int copy = 0; copy < FOptions.Copies; ++copy) items.push_back({&item, copy, Figures(item, unit, copy)});
      for (const TWritten& w : items) total += w.F.Total;
    }
    // Attributes are set when the element is opened, which is why the total has to be complete by
    // now.
    x.Open(element, {{"合计", Priced(Money(total))}});
    // Runs on across the divisions and starts at 1 again in the next bill.
    int xh = 0;
    for (size_t di = 0; di < bill.size(); ++di) {
      TCents sum = 0;
      for (const TWritten& w : divisions[di]) sum += w.F.Total;
      x.Open("分部", {{"编码", bill[di].Code}, {"名称", bill[di].Name}, {"金额", Priced(Money(sum))}});
      for (const TWritten& w : divisions[di]) {
        const TItemDef& item = *w.Def;
        const TItemFigures& f = w.F;
        // Adds to the caller's variables without clearing them: WriteUnit passes the same two to
        // both bills. Labour becomes the base of the fees, labour and machines together that of
        // the lump-sum measures.
        labour += f.LabourTotal;
        labourMachine += f.LabourTotal + f.MachineTotal;
        // One matching resource in one quota is enough to mark the item. The test covers the
        // resources a quota names and does not look into the parts of a mix.
        bool reviewedItem = false, provisionalItem = false;
        for (const TQuotaDef& q : item.Quotas)
          for (const TUse& u : q.Uses) {
            reviewedItem |= (FDefs.at(u.Res)->Flags & kReviewed) != 0;
            provisionalItem |= (FDefs.at(u.Res)->Flags & kProvisional) != 0;
          }
        // The pointer leads into the static bill and stays valid; the figures are copied, because
        // the list they come from ends with this call.
        if (reviewedItem && reviewed) reviewed->emplace_back(&item, f);
        // 材料费 already contains the provisional materials. 暂估价 states their share per bill unit
        // once more, for items that use some.
        x.Open("清单项目", {{"序号", std::to_string(++xh)},
                            {"项目编码", CodeOf(item.Code, w.Copy)},
                            {"项目名称", Long(item.Name)},
                            {"计量单位", item.Unit},
                            {"工程量", Qty(f.Qty)},
                            {"综合单价", Priced(Money(f.Unit))},
                            {"综合合价", Priced(Money(f.Total))},
                            {"人工费", Priced(Money(f.Labour))},
                            {"材料费", Priced(Money(f.Material))},
                            {"机械费", Priced(Money(f.Machine))},
                            {"管理费", Priced(Money(f.Overhead))},
                            {"利润", Priced(Money(f.Profit))},
                            {"人工费合价", Priced(Money(f.LabourTotal))},
                            {"机械费合价", Priced(Money(f.MachineTotal))},
                            {"暂估价", provisionalItem ? Priced(Money(f.Provisional)) : ""},
                            {"主要清单", item.Main ? "1" : "0"},
                            {"评审清单", reviewedItem ? "1" : "0"},
                            {"暂估清单", provisionalItem ? "1" : "0"},
                            {"备注", ""}});
        x.Open("项目特征");
        for (const auto& [name, value] : item.Features) x.Leaf("特征", {{"特征名称", name}, {"特征值", value}});
        // With long texts this short feature gives way to the long 质量要求 below, so an item does not
        // get two features of that name.
        if (FOptions.LongNames && item.Main && !FOptions.LongTexts)
          x.Leaf("特征", {{"特征名称", "质量要求"}, {"特征值", "符合现行施工质量验收规范的合格标准（含GB 50204-2015、GB/T 50375-2016）"}});
        if (FOptions.LongTexts && item.Main)
          for (const auto& [name, value] : kLongFeatures) x.Leaf("特征", {{"特征名称", name}, {"特征值", value}});
        x.Close();
        x.Open("工作内容");
        for (const char* work : item.Work) x.Leaf("内容项", {{"内容", std::string(work) + "；"}});
        x.Close();
        // Called even when quota items are not written: without a target it still counts the
        // consumption in FUsed, which the provisional and owner-supplied material tables need.
        for (const TQuotaDef& q : item.Quotas) WriteQuota(HasQuotas() ? &x : nullptr, q, f.Qty, unit);
        x.Close();
      }
      x.Close();
    }
    x.Close();
    return total;
  }

  static std::string CodeOf(const char* code, int copy) {
    std::string c = code;
    // The first copy keeps the code as defined, and so does a code too short to hold a serial.
    if (copy == 0 || c.size() < 3) return c;
    // Steps of 20 leave room for items with neighbouring serials: copy 1 of 030411004001 and of
    // 030411004002 end in 021 and 022. The remainder on the next line holds the serial to three
    // digits.
    int last = std::stoi(c.substr(c.size() - 3)) + 20 * copy;
    return Code(c.substr(0, c.size() - 3).c_str(), last % 1000, 3);
  }

  // The ratio of a quota item's quantity to the bill item's, in thousandths.
  static TMilli RatioOf(const TQuotaDef& q) {
    for (const TQuotaRatio& r : kQuotaRatios)
      if (r.Quota == std::string_view(q.Code)) return r.Ratio;
    // 1000 is a ratio of one: the quota covers the same quantity as the bill item.
    return 1000;
  }

  // The quantity of a quota item of a bill item of `itemQty` thousandths, in billionths: in the
  // shipped sample exactly the bill's quantity times the ratio over the quota unit; in the files
  // of other seeds rounded to three decimals of the quota unit, as pricing programs keep it, so
  // that the quantity per bill unit is a fraction that does not end (1.654 / 165.39).
  TNano QuotaQuantity(const TQuotaDef& q, TMilli itemQty) const {
    // Thousandths times thousandths are millionths, and the further 1000 makes them billionths:
    // 1420500 x 1000 x 1000 / 100 is 14205000000, or 14.205 quota units. Nothing is lost as long
    // as Factor divides 1000.
    if (FOptions.Seed == 0) return itemQty * RatioOf(q) * 1000 / q.Factor;
    // 165390 thousandths over a unit of 100 give 1653.9, rounded to 1654 thousandths; the last
    // factor only changes the unit to billionths, 1654000000.
    return RoundDiv(itemQty * RatioOf(q), 1000 * q.Factor) * 1000000;
  }

  // A cost per quota unit spread over the bill item: its cost times the quota quantity over
  // the bill quantity, to the cent.
  static TCents PerBillUnit(TCents cost, TNano quota, TMilli itemQty) {
    // The bill quantity is raised from thousandths to billionths to match the quota's: 49500 cents
    // x 14.205 / 1420.5 are 495 cents per m2. A quantity of zero would divide by zero, which
    // ItemQty rules out.
    return MulDiv(cost, quota, itemQty * 1000000);
  }

  // A bill item's costs per bill unit are those its analysis prints: for each quota item its cost
  // per quota unit times its quantity per bill unit (the quota's quantity over the bill item's;
  // a short decimal in the shipped sample), rounded to the cent, summed over the quota items.
  // Overhead and profit print as one figure, so the profit is that figure less the overhead
  // (unless FeesRoundedApart: each rounded on its own, as pricing programs do).
  TItemFigures Figures(const TItemDef& item, const TUnitDef& unit, int copy) const {
    TItemFigures f;
    f.Qty = ItemQty(item, unit, copy);
    TCents feeAndProfit = 0, profit = 0;
    for (const TQuotaDef& q : item.Quotas) {
      const TQuotaCosts c = CostsOf(q);
      const TNano quota = QuotaQuantity(q, f.Qty);
      f.Labour += PerBillUnit(c.Labour, quota, f.Qty);
      f.Material += PerBillUnit(c.Material, quota, f.Qty);
      f.Machine += PerBillUnit(c.Machine, quota, f.Qty);
      f.Overhead += PerBillUnit(c.Overhead, quota, f.Qty);
      feeAndProfit += PerBillUnit(c.Overhead + c.Profit, quota, f.Qty);
      profit += PerBillUnit(c.Profit, quota, f.Qty);
      // Rounded resource by resource just as in CostsOf, so this sum is made of the same amounts
      // that entered the material cost.
      TCents provisional = 0;
      for (const TUse& u : q.Uses)
        if (FDefs.at(u.Res)->Flags & kProvisional) provisional += RoundDiv(u.PerUnit * FPrices.at(u.Res), 1000);
      f.Provisional += PerBillUnit(provisional, quota, f.Qty);
    }
    // For AA0001 the overhead of 89.1 cents prints as 89 and overhead with profit, 148.5, as 149,
    // which leaves a profit of 60. Rounded on its own, the profit of 59.4 would be 59, and the
    // unit price a cent lower.
    f.Profit = FOptions.FeesRoundedApart ? profit : feeAndProfit - f.Overhead;
    f.Unit = f.Labour + f.Material + f.Machine + f.Overhead + f.Profit;
    // Multiplies the rounded unit price: 1420.5 m2 at 6.44 are 9148.02.
    f.Total = RoundDiv(f.Qty * f.Unit, 1000);
    f.LabourTotal = RoundDiv(f.Qty * f.Labour, 1000);
    f.MachineTotal = RoundDiv(f.Qty * f.Machine, 1000);
    return f;
  }

  // Counts what the quota item uses and writes it into `out` (nothing is written without one).
  void WriteQuota(TXmlText* out, const TQuotaDef& q, TMilli itemQty, const TUnitDef& unit) {
    const TNano qq = QuotaQuantity(q, itemQty);
    TQuotaCosts c = CostsOf(q);
    // A throwaway document takes the elements when there is no target, so counting and writing
    // share one path and cannot drift apart.
    TXmlText scratch;
    TXmlText& x = out ? *out : scratch;
    // The figures do not pass through Priced here, because a target is given only when HasQuotas
    // holds, and that includes Priced.
    x.Open("定额子目", {{"定额编号", q.Code},
                        {"定额名称", q.Name},
                        {"单位", q.Unit},
                        {"工程量", QuotaQty(qq)},
                        {"综合单价", Money(c.Unit())},
                        {"综合合价", Money(MulDiv(qq, c.Unit(), 1000000000))},
                        {"人工费", Money(c.Labour)},
                        {"材料费", Money(c.Material)},
                        {"机械费", Money(c.Machine)},
                        {"管理费", Money(c.Overhead)},
                        {"利润", Money(c.Profit)},
                        {"单价构成文件", unit.Program}});
    for (const TUse& u : q.Uses) {
      const TDeciMilli used = Used(u, qq);
      // Counted before the filter below, so labour and machines that are left out of the quota's
      // lines still reach the resource summary.
      FUsed[u.Res] += used;
      const TResDef& r = *FDefs.at(u.Res);
      if (r.Kind != kMaterial && !FOptions.QuotaLabourAndMachines) continue;
      x.Leaf("定额材料", {{"材料代码", r.Code},
                          {"材料名称", r.Name},
                          {"规格型号", r.SizeModel},
                          {"单位", r.Unit},
                          {"消耗量", Qty(u.PerUnit)},
                          {"数量", Qty4(used)},
                          {"单价", Money(FPrices.at(r.Code))},
                          {"合价", Money(RoundDiv(used * FPrices.at(r.Code), 10000))}});
    }
    x.Close();
  }

  // What a quota item of `qq` billionths uses of a resource, in ten-thousandths: thousandths
  // in the shipped sample, four decimals in the files of other seeds.
  TDeciMilli Used(const TUse& u, TNano qq) const {
    // 3.3 x 14.205 is 46.8765. Seed 0 rounds this to 46877 thousandths, and the factor 10 only
    // brings it to the ten-thousandths that FUsed holds.
    if (FOptions.Seed == 0) return MulDiv(u.PerUnit, qq, 1000000000) * 10;
    // A divisor ten times smaller keeps one more decimal, so the same product stays 46.8765.
    return MulDiv(u.PerUnit, qq, 100000000);
  }

  TCents ResourceTotal(const std::string& code) const {
    auto it = FUsed.find(code);
    // A resource the unit does not use costs 0 instead of throwing. The summed quantity is priced
    // and rounded once, so the result can differ by cents from the sum of the quota lines, which
    // are rounded one by one.
    return it == FUsed.end() ? 0 : RoundDiv(it->second * FPrices.at(code), 10000);
  }

  // The unit project's file; `unitTotal` receives its cost.
  std::string WriteUnit(const TUnitDef& unit, TCents& unitTotal) {
    // Without this a unit would inherit the consumption of the one before it, and its material
    // tables and the service fee on the owner's materials would come out too high.
    FUsed.clear();
    TXmlText x;
    x.Open("单位工程", {{"名称", unit.Name}, {"专业", unit.Specialty}, {"工程类别", unit.Category}, {"计税方式", "一般计税法"}});

    // 工程特征
    x.Open("工程特征");
    int n = 0;
    for (const auto& [name, value] : unit.Features) {
      const std::string code = Code("", ++n, 2);
      x.Leaf("特征项", {{"编码", code}, {"名称", name}, {"内容", value}});
    }
    x.Close();

    // The bills and the lump-sum measures, which take their share of the bills' labour and
    // machine cost.
    TCents labour = 0, labourMachine = 0;
    std::vector<std::pair<const TItemDef*, TItemFigures>> reviewed;
    // The two bills have to come before the rest: they set labour and labourMachine, the bases of
    // measures and fees, and they fill FUsed, which the owner's materials and the resource tables
    // read.
    const TCents bill = WriteBill(x, "分部分项工程量清单", unit, *unit.Bill, labour, labourMachine, &reviewed);
    const TCents unitMeasures = WriteBill(x, "单价措施项目清单", unit, *unit.Measures, labour, labourMachine, &reviewed);
    // 安全文明施工费 with sub-items: each part takes its share of the rate and its own amount, the
    // measure the sum of their amounts.
    struct TLump {
      // A measure starts without an amount and a sub-item is made with one. Parts stays empty for
      // a measure without sub-items, and that decides below whether it is written as a leaf or as
      // an element holding its parts.
      TLump(const char* code, std::string name, int64_t rate, TCents amount = 0)
          : Code(code), Name(std::move(name)), Rate(rate), Amount(amount) {}
      const char* Code;
      std::string Name;
      int64_t Rate;
      TCents Amount;
      std::vector<TLump> Parts;
    };
    std::vector<TLump> lumps;
    TCents lumpTotal = 0;
    for (size_t i = 0; i < unit.TotalMeasureCount; ++i) {
      const TTotalMeasure& m = unit.TotalMeasures[i];
      TLump lump(m.Code, m.Name, m.Rate);
      if (FOptions.SafetySubItems && i == 0) {
        // The name ends in 费 only when the measure is split.
        lump.Name += "费";
        int64_t rest = m.Rate;
        for (size_t k = 0; k < std::size(kSafetyParts); ++k) {
          // The last part takes what is left, so the printed rates add up to the measure's rate
          // despite rounding. On the installation rate of 1120 they are 112, 280, 336 and 392.
          const int64_t rate = k + 1 < std::size(kSafetyParts) ? RoundDiv(m.Rate * kSafetyParts[k].Share, 1000) : rest;
          rest -= rate;
          const TCents amount = RoundDiv(labourMachine * rate, 10000);
          lump.Parts.emplace_back("", kSafetyParts[k].Name, rate, amount);
          // Adding the rounded parts keeps the measure equal to what is printed beneath it;
          // applying the whole rate at once could differ by a cent or two.
          lump.Amount += amount;
        }
      } else {
        lump.Amount = RoundDiv(labourMachine * m.Rate, 10000);
      }
      lumpTotal += lump.Amount;
      lumps.push_back(std::move(lump));
    }
    // Serves the measures and their sub-items. A sub-item's code is empty, so its element has no
    // 项目编码.
    auto measure = [&](const TLump& m) {
      return TAttrs{{"项目编码", m.Code},
                    {"项目名称", m.Name},
                    {"计量单位", "项"},
                    {"计算基础", "RGF+JXF"},
                    {"计算基础说明", "分部分项工程和单价措施项目的人工费与机械费"},
                    {"基数金额", Priced(Money(labourMachine))},
                    {"费率", Priced(Rate(m.Rate))},
                    {"金额", Priced(Money(m.Amount))},
                    {"备注", ""}};
    };
    x.Open("总价措施项目清单", {{"合计", Priced(Money(lumpTotal))}});
    for (const TLump& m : lumps) {
      if (m.Parts.empty()) {
        x.Leaf("措施项目", measure(m));
        continue;
      }
      x.Open("措施项目", measure(m));
      for (const TLump& part : m.Parts) x.Leaf("措施项目", measure(part));
      x.Close();
    }
    x.Close();

    // Other items.
    const TCents provisionalSum = std::max<TCents>(RoundDiv(bill * 5, 100) / 100000 * 100000, 100000);
    // Three per cent, cut down in the same way, for units with Building set. Elsewhere it is 0,
    // and the second provisional line is then left out.
    const TCents riskSum = unit.Building ? std::max<TCents>(RoundDiv(bill * 3, 100) / 100000 * 100000, 100000) : 0;
    TCents dayWork = 0;
    for (size_t i = 0; i < unit.DayWorkCount; ++i)
      dayWork += RoundDiv(unit.DayWork[i].Qty * unit.DayWork[i].Price, 1000);
    // Priced from the consumption that both bills have counted, so it cannot be worked out any
    // earlier.
    TCents ownerMaterials = 0;
    for (const TResDef& r : FResources)
      if (r.Flags & kOwnerSupplied) ownerMaterials += ResourceTotal(r.Code);
    // A final account settles the specialist work at a sum of its own (the service fee follows
    // it), adds the claims and site instructions and leaves the provisional sums out. A file
    // of another type may hold those tables (SettlementTables) without counting them.
    const bool finalAccount = FOptions.DataType == 7;
    // `settles` decides whether the settlement tables are written, finalAccount whether their
    // figures count in the total.
    const bool settles = finalAccount || FOptions.SettlementTables;
    // Vary answers up to 60 thousandths for the unit's name, so the settled sum stays within 6% of
    // the estimate. A unit without specialist work stays at 0.
    const TCents settledWork = unit.SpecialistWork + RoundDiv(unit.SpecialistWork * Vary(unit.Name, 60), 1000);
    const TCents specialist = finalAccount ? settledWork : unit.SpecialistWork;
    // The claims are the same for each unit with Building set, so the gatehouse is charged them as
    // well as the main building.
    TCents claimTables = 0;
    if (settles && unit.Building)
      for (const TClaimDef& c : kBuildingClaims) claimTables += RoundDiv(c.Qty * c.Price, 1000);
    const TCents claims = finalAccount ? claimTables : 0;
    const TCents specialistService = RoundDiv(specialist * kContractorServiceRate, 10000);
    const TCents ownerService = RoundDiv(ownerMaterials * kOwnerMaterialServiceRate, 10000);
    const TCents service = specialistService + ownerService;
    const TCents others = finalAccount ? specialist + dayWork + service + claims
                                : provisionalSum + riskSum + unit.SpecialistWork + dayWork + service;
    TCents social = 0;
    // Rounding part by part can change the sum: on labour of 11.11 the parts give 40 + 4 + 13 + 4
    // + 2 = 63 cents, while 5.80% at once would give 64.
    for (const TFeePart& part : kSocialParts) social += RoundDiv(labour * part.Rate, 10000);
    const TCents housing = RoundDiv(labour * kHousingRate, 10000);
    const TCents fees = social + housing;
    const TCents measures = unitMeasures + lumpTotal;
    // The tax is taken once on everything before it, and the unit's total then adds figures that
    // are already rounded, so it equals the sum of the printed lines.
    const TCents tax = RoundDiv((bill + measures + others + fees) * kTaxRate, 10000);
    unitTotal = bill + measures + others + fees + tax;

    // One line of a cost summary or of the fees and taxes.
    auto fee = [&](const char* xh, const char* code, const char* name, const char* base, const char* baseText,
                   int64_t rate, TCents amount, const char* kind) {
      return TAttrs{{"序号", xh},       {"费用代号", code},
                    {"名称", name},     {"计算基础", base},
                    {"计算基础说明", baseText}, {"费率", rate ? Priced(Rate(rate)) : ""},
                    {"金额", Priced(Money(amount))}, {"费用类别", kind},
                    {"备注", ""}};
    };

    // A final account still prints the provisional sums and the estimate of the specialist work,
    // although `others` leaves them out, so the figures of this line do not simply add up to its
    // 合计.
    if (finalAccount) {
      // A unit without claims or site instructions has no figure for them.
      TAttrs settled{{"暂列金额", Money(provisionalSum + riskSum)}, {"专业工程暂估价", Money(unit.SpecialistWork)},
                     {"专业工程结算价", Money(specialist)}, {"计日工", Money(dayWork)}, {"总承包服务费", Money(service)}};
      if (claims) settled.emplace_back("索赔与现场签证", Money(claims));
      settled.emplace_back("合计", Money(others));
      x.Leaf("其他项目汇总", settled);
    } else
      x.Leaf("其他项目汇总", {{"暂列金额", Money(provisionalSum + riskSum)},
                              {"专业工程暂估价", Money(unit.SpecialistWork)},
                              {"计日工", Priced(Money(dayWork))},
                              {"总承包服务费", Priced(Money(service))},
                              {"合计", Priced(Money(others))}});
    // These amounts and the estimate of the specialist work are written in an unpriced file too,
    // unlike the day work and the service fee.
    x.Open("暂列金额明细");
    x.Leaf("暂列金额项", {{"序号", "1"}, {"项目名称", Long("工程量清单中工程量偏差和设计变更")}, {"计量单位", "项"},
                          {"暂定金额", Money(provisionalSum)}, {"备注", ""}});
    if (riskSum)
      x.Leaf("暂列金额项", {{"序号", "2"}, {"项目名称", Long("政策性调整和材料价格风险")}, {"计量单位", "项"},
                            {"暂定金额", Money(riskSum)}, {"备注", ""}});
    x.Close();
    if (unit.SpecialistWork) {
      x.Open("专业工程暂估价明细");
      TAttrs work{{"序号", "1"}, {"工程编号", "ZY001"}, {"工程名称", Long("玻璃幕墙工程")},
                   {"工程内容", Long("外立面玻璃幕墙的设计、制作、安装")}, {"暂估金额", Money(unit.SpecialistWork)}};
      // In a file that holds the settlement tables without being a final account, this sum is
      // shown but not counted.
      if (settles) work.emplace_back("结算金额", Money(settledWork));
      work.emplace_back("备注", "");
      x.Leaf("专业工程暂估项", work);
      x.Close();
    }
    x.Open("计日工明细");
    // The headings come in this order whatever the order of the day-work table, and the lines
    // under each are numbered from 1.
    for (const char* group : {"人工", "材料", "施工机械"}) {
      TCents sum = 0;
      bool any = false;
      for (size_t i = 0; i < unit.DayWorkCount; ++i)
        if (unit.DayWork[i].Group == std::string_view(group)) {
          any = true;
          // Summed in a pass of its own, because the heading carries the sum as an attribute and
          // is opened before its lines.
          sum += RoundDiv(unit.DayWork[i].Qty * unit.DayWork[i].Price, 1000);
        }
      // A heading without lines is not written, as for the two installation units, which have
      // labour only.
      if (!any) continue;
      x.Open(group, {{"合价", Priced(Money(sum))}});
      int i = 0;
      for (size_t k = 0; k < unit.DayWorkCount; ++k) {
        const TDayWork& d = unit.DayWork[k];
        if (d.Group != std::string_view(group)) continue;
        x.Leaf("计日工项", {{"序号", std::to_string(++i)}, {"编号", d.Code}, {"名称", Long(d.Name)}, {"单位", d.Unit},
                            {"暂定数量", Qty(d.Qty)}, {"综合单价", Priced(Money(d.Price))},
                            {"合价", Priced(Money(RoundDiv(d.Qty * d.Price, 1000)))}});
      }
      x.Close();
    }
    x.Close();
    // A unit with neither specialist work nor owner-supplied materials, such as the electrical
    // one, has no such table.
    if (service) {
      x.Open("总承包服务费明细");
      int i = 0;
      // The counter steps only for lines that are written, so in the gatehouse, which has no
      // specialist work, FW002 is number 1.
      if (specialistService)
        x.Leaf("总承包服务项", {{"序号", std::to_string(++i)}, {"编号", "FW001"}, {"工程名称", Long("发包人发包专业工程")},
                                {"计算基础", finalAccount ? "专业工程结算价" : "专业工程暂估价"},
                                {"服务内容", Long("总承包管理、协调及竣工资料汇总")},
                                {"项目价值", Money(specialist)}, {"费率", Priced(Rate(kContractorServiceRate))},
                                {"金额", Priced(Money(specialistService))}});
      if (ownerService)
        x.Leaf("总承包服务项", {{"序号", std::to_string(++i)}, {"编号", "FW002"}, {"工程名称", Long("发包人提供材料")},
                                {"计算基础", "甲供材料费"}, {"服务内容", Long("材料的接收、保管")},
                                {"项目价值", Money(ownerMaterials)}, {"费率", Priced(Rate(kOwnerMaterialServiceRate))},
                                {"金额", Priced(Money(ownerService))}});
      x.Close();
    }
    // A sum above 0 already means that the file settles and the unit has Building set, so neither
    // is tested again.
    if (claimTables) {
      for (const char* table : {"索赔计价", "现场签证"}) {
        x.Open(table);
        int i = 0;
        for (const TClaimDef& c : kBuildingClaims)
          if (c.Table == std::string_view(table))
            x.Leaf(c.Row, {{"序号", std::to_string(++i)}, {"编号", c.Code}, {"项目名称", Long(c.Name)}, {"单位", c.Unit},
                           {"数量", Qty(c.Qty)}, {"单价", Money(c.Price)},
                           {"合价", Money(RoundDiv(c.Qty * c.Price, 1000))}, {"依据", c.Basis}});
        x.Close();
      }
    }

    x.Open("规费税金");
    // Opened rather than written as a leaf, as its two parts stand inside. The codes have to stay
    // in step with the bases that name them: D1+D2 here, and D in the tax line's A+B+C+D.
    x.Open("费用项", fee("1", "D", "规费", "D1+D2", "社会保险费+住房公积金", 0, fees, "规费"));
    x.Leaf("费用项", fee("1.1", "D1", "社会保险费", "RGF", "分部分项工程和单价措施项目的人工费", kSocialRate, social, "规费"));
    x.Leaf("费用项", fee("1.2", "D2", "住房公积金", "RGF", "分部分项工程和单价措施项目的人工费", kHousingRate, housing, "规费"));
    x.Close();
    x.Leaf("费用项", fee("2", "E", "税金", "A+B+C+D", "分部分项工程+措施项目+其他项目+规费", kTaxRate, tax, "税金"));
    x.Close();

    // 单位工程造价汇总
    if (Priced()) {
      // Takes its amounts from the variables worked out above, so the summary agrees with the
      // tables before it. The letters tie its lines together: E is based on A to D, and F adds E
      // to them.
      x.Open("单位工程造价汇总");
      x.Leaf("费用项", fee("1", "A", "分部分项工程", "FBFXHJ", "分部分项工程费合计", 0, bill, "分部分项工程费"));
      x.Open("费用项", fee("2", "B", "措施项目", "B1+B2", "单价措施项目+总价措施项目", 0, measures, "措施项目费"));
      x.Leaf("费用项", fee("2.1", "B1", "单价措施项目", "DJCSHJ", "单价措施项目费合计", 0, unitMeasures, "措施项目费"));
      x.Leaf("费用项", fee("2.2", "B2", "总价措施项目", "ZJCSHJ", "总价措施项目费合计", 0, lumpTotal, "措施项目费"));
      x.Close();
      if (finalAccount) {
        // A final account's other items: the settled specialist work (unless only the other
        // items hold it), the day work, the service fee and the claims and site instructions.
        std::vector<std::tuple<const char*, const char*, const char*, TCents>> parts;
        if (!FOptions.SpecialistOnlyInOthers) parts.emplace_back("专业工程结算价", "ZYGCJSJ", "专业工程结算价合计", specialist);
        parts.emplace_back("计日工", "JRG", "计日工合计", dayWork);
        parts.emplace_back("总承包服务费", "ZCBFWF", "总承包服务费合计", service);
        // Listed even at 0.00, whereas 其他项目汇总 leaves an amount of zero out.
        parts.emplace_back("索赔与现场签证", "SPXCQZ", "索赔与现场签证合计", claims);
        std::string codes, names;
        for (size_t k = 0; k < parts.size(); ++k) {
          // Builds the base from the lines that are present: four parts give C1+C2+C3+C4 and three
          // give C1+C2+C3, so the codes have no gap.
          codes += (k ? "+C" : "C") + std::to_string(k + 1);
          names += (k ? "+" : "") + std::string(std::get<0>(parts[k]));
        }
        x.Open("费用项", fee("3", "C", "其他项目", codes.c_str(), names.c_str(), 0, others, "其他项目费"));
        for (size_t k = 0; k < parts.size(); ++k) {
          const std::string xh = "3." + std::to_string(k + 1), code = "C" + std::to_string(k + 1);
          const auto& [name, base, baseText, amount] = parts[k];
          x.Leaf("费用项", fee(xh.c_str(), code.c_str(), name, base, baseText, 0, amount, "其他项目费"));
        }
      } else if (FOptions.SpecialistOnlyInOthers) {
        // The specialist work stands in the other items' total and its own table only.
        x.Open("费用项", fee("3", "C", "其他项目", "QTXMHJ", "其他项目合计", 0, others, "其他项目费"));
        // These three lines stand under an amount that still includes the specialist work, so the
        // parent's base names the total of the other items and not C1+C2+C3.
        x.Leaf("费用项", fee("3.1", "C1", "暂列金额", "ZLJE", "暂列金额合计", 0, provisionalSum + riskSum, "其他项目费"));
        x.Leaf("费用项", fee("3.2", "C2", "计日工", "JRG", "计日工合计", 0, dayWork, "其他项目费"));
        x.Leaf("费用项", fee("3.3", "C3", "总承包服务费", "ZCBFWF", "总承包服务费合计", 0, service, "其他项目费"));
      } else {
        x.Open("费用项", fee("3", "C", "其他项目", "C1+C2+C3+C4", "暂列金额+专业工程暂估价+计日工+总承包服务费", 0, others, "其他项目费"));
        x.Leaf("费用项", fee("3.1", "C1", "暂列金额", "ZLJE", "暂列金额合计", 0, provisionalSum + riskSum, "其他项目费"));
        x.Leaf("费用项", fee("3.2", "C2", "专业工程暂估价", "ZYGCZGJ", "专业工程暂估价合计", 0, unit.SpecialistWork, "其他项目费"));
        x.Leaf("费用项", fee("3.3", "C3", "计日工", "JRG", "计日工合计", 0, dayWork, "其他项目费"));
        x.Leaf("费用项", fee("3.4", "C4", "总承包服务费", "ZCBFWF", "总承包服务费合计", 0, service, "其他项目费"));
      }
      x.Close();
      x.Leaf("费用项", fee("4", "D", "规费", "GFHJ", "规费合计", 0, fees, "规费"));
      x.Leaf("费用项", fee("5", "E", "税金", "A+B+C+D", "分部分项工程+措施项目+其他项目+规费", kTaxRate, tax, "税金"));
      // The string that TotalName answers lives until the end of this statement, long enough for
      // `fee` to copy it.
      x.Leaf("费用项", fee("6", "F", TotalName().c_str(), "A+B+C+D+E", "分部分项工程+措施项目+其他项目+规费+税金", 0, unitTotal,
                           "工程造价"));
      x.Close();
    }

    WriteResources(x, unit, reviewed, settles);
    x.Close();
    return x.Bytes();
  }

  // The resources of the unit project: the summary with the mixes, provisional, reviewed,
  // owner-supplied and price-adjusted materials.
  void WriteResources(TXmlText& x, const TUnitDef& unit,
                      const std::vector<std::pair<const TItemDef*, TItemFigures>>& reviewed, bool settles) {
    // The resource summary of the pricing (none in a bill of quantities).
    if (Priced()) {
      x.Open("人材机汇总");
      int i = 0;
      for (const TResDef& r : FResources) {
        auto it = FUsed.find(r.Code);
        // Resources the unit does not use are skipped before the counter steps, so the numbering
        // has no gaps.
        if (it == FUsed.end()) continue;
        const char* kind = r.Kind == kLabour ? "人工" : r.Kind == kMachine ? "机械" : "材料";
        // A mix has a 定额价 of 0 in the catalogue, and its market price is written in that place. 合价
        // prices the summed quantity of the whole unit.
        TAttrs attrs{{"序号", std::to_string(++i)},
                     {"材料代码", r.Code},
                     {"材料名称", r.Name},
                     {"规格型号", r.SizeModel},
                     {"单位", r.Unit},
                     {"数量", Qty4(it->second)},
                     {"定额价", Money(r.Base ? r.Base : FPrices.at(r.Code))},
                     {"市场价", Money(FPrices.at(r.Code))},
                     {"合价", Money(ResourceTotal(r.Code))},
                     {"类别", kind},
                     {"供应方式", r.Flags & kOwnerSupplied ? "甲供" : "自行采购"},
                     {"价格来源", r.Source},
                     {"主要材料", r.Flags & kMain ? "1" : "0"},
                     {"暂估材料", r.Flags & kProvisional ? "1" : "0"},
                     {"评审材料", r.Flags & kReviewed ? "1" : "0"},
                     {"甲供材料", r.Flags & kOwnerSupplied ? "1" : "0"},
                     {"备注", ""}};
        // A mix is recognised by having rows in kMixParts. Its parts are printed inside it per
        // cubic metre and are not added to FUsed, so cement and sand that are used only through
        // the mortar get no row of their own.
        bool mix = false;
        for (const TMixPart& m : kMixParts) mix |= m.Mix == std::string_view(r.Code);
        if (!mix) {
          x.Leaf("人材机", attrs);
          continue;
        }
        x.Open("人材机", attrs);
        for (const TMixPart& m : kMixParts) {
          if (m.Mix != std::string_view(r.Code)) continue;
          const TResDef& p = *FDefs.at(m.Part);
          x.Leaf("配合比明细", {{"材料代码", p.Code}, {"材料名称", p.Name}, {"单位", p.Unit},
                                {"单价", Money(FPrices.at(p.Code))}, {"数量", Qty(m.PerUnit)}});
        }
        x.Close();
      }
      x.Close();
    }

    // Keeps the catalogue's order and drops materials the unit does not use, so the later FUsed.at
    // cannot miss. An empty list suppresses its table.
    auto materials = [&](unsigned flag) {
      std::vector<const TResDef*> list;
      for (const TResDef& r : FResources)
        if ((r.Flags & flag) && FUsed.count(r.Code)) list.push_back(&r);
      return list;
    };
    if (auto list = materials(kProvisional); !list.empty()) {
      x.Open("暂估材料明细");
      int k = 0;
      for (const TResDef* r : list) {
        // Numbered afresh in each unit, so the same code can mean different materials: ZG001 is 地砖
        // in the building and LED吸顶灯 in the electrical unit.
        const std::string code = Code("ZG", ++k, 3);
        x.Leaf("暂估材料", {{"序号", std::to_string(k)}, {"招标编码", code}, {"材料代码", r->Code},
                            {"材料名称", r->Name}, {"规格型号", r->SizeModel}, {"单位", r->Unit},
                            {"暂估数量", Priced(Qty4(FUsed.at(r->Code)))}, {"暂估单价", Money(FPrices.at(r->Code))},
                            {"暂估合价", Priced(Money(ResourceTotal(r->Code)))}, {"备注", "材料暂估价"}});
      }
      x.Close();
    }
    // `reviewed` is filled by WriteBill for both bills, with measures following the bill's items.
    if (!reviewed.empty() && Priced()) {
      x.Open("评审清单材料消耗");
      for (const auto& [item, f] : reviewed) {
        x.Open("评审清单项", {{"项目编码", item->Code}, {"项目名称", Long(item->Name)}, {"计量单位", item->Unit},
                              {"工程量", Qty(f.Qty)}, {"综合单价", Priced(Money(f.Unit))}, {"备注", ""}});
        for (const TQuotaDef& q : item->Quotas)
          for (const TUse& u : q.Uses) {
            const TResDef& r = *FDefs.at(u.Res);
            if (!(r.Flags & kReviewed)) continue;
            // Brings the consumption from the quota unit to the bill unit: C00014 in AE0010 takes
            // 10.100 per 10 m3, which is 1.01 per m3.
            const TMilli perItem = RoundDiv(u.PerUnit * RatioOf(q), 1000 * q.Factor);
            x.Leaf("评审清单材料", {{"材料代码", r.Code}, {"材料名称", r.Name}, {"规格型号", r.SizeModel}, {"单位", r.Unit},
                                    {"耗量", Qty(perItem)}, {"单价", Money(FPrices.at(r.Code))}});
          }
        x.Close();
      }
      x.Close();
    }
    // Does not depend on Priced: the consumption is counted in an unpriced file as well, so the
    // owner's materials are listed there with quantity and price.
    if (auto list = materials(kOwnerSupplied); !list.empty()) {
      x.Open("发包人提供材料");
      int k = 0;
      for (const TResDef* r : list)
        x.Leaf("发包人材料", {{"序号", std::to_string(++k)}, {"材料代码", r->Code}, {"材料名称", r->Name},
                              {"规格型号", r->SizeModel}, {"单位", r->Unit}, {"数量", Qty4(FUsed.at(r->Code))},
                              {"单价", Money(FPrices.at(r->Code))}, {"交货方式", "送货到现场"},
                              {"送达地点", "施工现场"}, {"备注", ""}});
      x.Close();
    }
    if (unit.Building) {
      // The confirmed price adds one 140th, about 0.7%, to the market price: 520.00 becomes
      // 523.71. It is given only when the file settles; otherwise the attribute is missing.
      if (auto list = materials(kPriceAdjust); !list.empty()) {
        x.Open("造价信息差额调整");
        int k = 0;
        // What both parties confirm at the settlement: the price a little above the bid's.
        for (const TResDef* r : list)
          x.Leaf("差额调整材料", {{"序号", std::to_string(++k)}, {"材料代码", r->Code}, {"材料名称", r->Name},
                                  {"规格型号", r->SizeModel}, {"单位", r->Unit}, {"数量", Qty4(FUsed.at(r->Code))},
                                  {"风险系数", "5.00"}, {"基准单价", Money(r->Base)},
                                  {"投标单价", Priced(Money(FPrices.at(r->Code)))},
                                  {"确认单价", settles ? Money(FPrices.at(r->Code) + RoundDiv(FPrices.at(r->Code), 140)) : ""},
                                  {"备注", "风险幅度±5%"}});
        x.Close();
      }
    } else {
      x.Open("价格指数差额调整");
      // The changing factors alone, or after the fixed weight's row.
      const std::vector<std::pair<const char*, const char*>> weights =
          FOptions.WeightsWithoutFixed && unit.Bill == &kPlumbingBill
              ? std::vector<std::pair<const char*, const char*>>{{"人工费", "0.18"}, {"管材", "0.11"}, {"卫生洁具", "0.16"}}
              : std::vector<std::pair<const char*, const char*>>{{"定值权重A", "0.40"}, {"人工费", "0.30"}, {"主要材料", "0.30"}};
      int k = 0;
      for (const auto& [name, weight] : weights)
        x.Leaf("指数调整项", {{"序号", std::to_string(++k)}, {"名称", name}, {"变值权重", Priced(weight)},
                              {"基本价格指数", "100.00"}, {"现行价格指数", Priced("100.00")}, {"备注", ""}});
      x.Close();
    }
  }

  std::string WriteSingle(const TSingleDef& single, const std::vector<std::pair<std::string, TCents>>& units,
                          TCents& total) {
    TXmlText x;
    TAttrs attrs{{"名称", single.Name}};
    for (const auto& [k, v] : single.Attributes) attrs.emplace_back(k, v);
    x.Open("单项工程", attrs);
    x.Open("工程概况");
    int n = 0;
    for (const auto& [name, value] : single.Overview) {
      const std::string code = Code("", ++n, 2);
      x.Leaf("概况项", {{"编码", code}, {"名称", name}, {"内容", value}});
    }
    x.Close();
    x.Open("单位工程特征");
    n = 0;
    for (const TUnitDef& u : single.Units) {
      const std::string code = Code("", ++n, 2);
      // Describes a unit by its specialty and the value of its first feature, which is why a unit
      // needs at least one.
      x.Leaf("特征项", {{"编码", code}, {"名称", u.Name}, {"内容", std::string(u.Specialty) + "，" + u.Features.front().second}});
    }
    x.Close();
    // The variable belongs to the caller, so it is cleared before the units' totals are added.
    // These are whole cents, and nothing is rounded here.
    total = 0;
    for (const auto& [name, amount] : units) total += amount;
    if (Priced()) {
      x.Open("单项工程造价汇总");
      n = 0;
      for (const auto& [name, amount] : units)
        x.Leaf("汇总项", {{"序号", std::to_string(++n)}, {"名称", name}, {"金额", Money(amount)}, {"备注", ""}});
      // The total line takes the next number: 4 after the three units of the main building.
      x.Leaf("汇总项", {{"序号", std::to_string(++n)}, {"名称", "合计"}, {"金额", Money(total)}, {"备注", ""}});
      x.Close();
    }
    x.Close();
    return x.Bytes();
  }

  // The three lists run in step: totals[s] and unitFiles[s] belong to singles[s]. FUsed still
  // holds the consumption of the last unit at this point, so nothing here can use it as a figure
  // for the whole project.
  std::string WriteProject(const std::vector<TSingleDef>& singles,
                           const std::vector<std::pair<std::string, TCents>>& totals,
                           const std::vector<std::vector<std::pair<std::string, std::string>>>& unitFiles) {
    TCents grand = 0;
    for (const auto& [name, amount] : totals) grand += amount;
    TXmlText x;
    // For the project's name, LongTexts takes precedence over LongNames, as it does for the single
    // projects in Build.
    x.Open("建设项目", {{"项目编号", "ZB-2024-0815"},
                        {"项目名称", FOptions.LongTexts   ? kLongProjectName
                                     : FOptions.LongNames ? "某职业技术学院新校区实训楼、门卫室及室外配套工程施工总承包"
                                                          : "某职业技术学院实训楼及配套工程"},
                        {"标段名称", "施工一标段"},
                        {"建设单位", FOptions.LongTexts ? Long("招标人") : "某职业技术学院"},
                        {"工程地点", "四川省成都市郫都区"},
                        {"工程规模", "建筑面积6898.60m2"},
                        {"标准名称", "四川省建设工程造价电子数据标准"},
                        {"版本号", "1.0"},
                        {"计价方式", "清单计价"},
                        {"计价标准", "GB50500-2013 四川省2020定额"},
                        {"数据类型", std::to_string(FOptions.DataType)}});
    x.Open("工程总信息", Parties({{"企业组织机构代码", "91510100MA6C8XXX1K"},
                          {"造价咨询人", "某工程造价咨询有限公司"},
                          {"造价咨询法人", "王建国"},
                          {"编制人", "李晓梅"},
                          {"复核人", "张志强"},
                          {"审核人", "陈立"},
                          {"编制日期", "2024-08-15"}}));
    // 招标控制价 is empty for types other than 4 and 5, and Leaf then leaves it out.
    x.Leaf("招标信息", Parties({{"招标人", "某职业技术学院"},
                        {"招标法人", "刘明"},
                        {"招标代理机构", "某招标代理有限公司"},
                        {"招标工期", "300日历天"},
                        {"招标控制价", FOptions.DataType == 4 || FOptions.DataType == 5 ? Money(grand) : ""}}));
    if (FOptions.DataType == 6)
      x.Leaf("投标信息", Parties({{"投标人", "某建设集团有限公司"},
                                  {"投标人法定代表人或其授权人", "赵建业"},
                                  {"投标工期", "280日历天"},
                                  {"投标报价", Money(grand)}}));
    // A final account: the contract was signed at a price of its own.
    if (FOptions.DataType == 7) {
      TAttrs settlement = Parties({{"发包人", "某职业技术学院"}, {"承包人", "某建设集团有限公司"}});
      // Without a price in the options, the contract is put 3.7% below the settled sum: 1000000.00
      // settled gives 963000.00. With NoContractPrice the attribute is missing altogether.
      if (!FOptions.NoContractPrice)
        settlement.emplace_back("合同总价", FOptions.ContractPrice.value_or(Money(grand - RoundDiv(grand * 37, 1000))));
      settlement.emplace_back("结算总价", Money(grand));
      // Empty values are kept here, so a contract price given as an empty text appears as an empty
      // attribute and can be told from a missing one.
      x.LeafWithEmpty("结算信息", settlement);
    }
    x.Close();
    x.Open("系统信息");
    x.Leaf("硬件信息", {{"机器码", "5A3F-91C2-7D08-E4B6"}, {"IP地址", "192.168.10.25"}});
    x.Leaf("软件信息", {{"软件名称", "工程量清单计价软件"}, {"软件版本", "2024.3"}, {"创建时间", "2024-08-15 16:20:31"},
                        {"软件编号", "JJ-2024-0381"}});
    x.Close();
    x.Leaf("招标参数", {{"评标办法", "综合评估法"},
                        {"单价遗漏项总价最高百分比", "1"},
                        {"A类分部分项为不平衡报价百分比", "15"},
                        {"B类分部分项为不平衡报价百分比", "20"},
                        {"措施项目为不平衡报价百分比", "20"},
                        {"不平衡报价总价最高百分比", "3"},
                        {"超过偏差部分的分部分项工程量清单项目单价的偏差幅度", "15"},
                        {"总承包服务费计取方式", "按专业工程暂估价的1.5%计取"},
                        {"规费计取方式", "按定额人工费计取"}});
    // Built from the same table as the fee itself, so the rates stated for the project are those
    // the units were charged.
    TAttrs feeRates;
    for (const TFeePart& part : kSocialParts) feeRates.emplace_back(part.Name, Rate(part.Rate));
    feeRates.emplace_back("住房公积金", Rate(kHousingRate));
    x.Leaf("规费费率", feeRates);
    // Long texts cite the standards as they are printed, with a blank inside the designation.
    const char* code = FOptions.LongNames ? "（GB 50500-2013）" : "GB50500-2013";
    if (FOptions.LongTexts)
      x.Leaf("编制说明", {{"内容", LongNotes(singles)}});
    else
      x.Leaf("编制说明", {{"内容", "一、工程概况：本工程为某职业技术学院实训楼及配套门卫室，总建筑面积6898.60m2。\r\n"
                                  "二、编制依据：《建设工程工程量清单计价规范》" + std::string(code) + "，2020年《四川省建设工程工程量清单计价定额》，"
                                  "招标图纸及答疑纪要。\r\n"
                                  "三、材料价格：按成都市2024年第3期工程造价信息，缺项材料按市场询价。\r\n"
                                  "四、暂估价：地砖、LED吸顶灯、坐式大便器为材料暂估价，玻璃幕墙工程为专业工程暂估价。"}});
    int n = 0;
    if (Priced()) {
      x.Open("工程造价汇总");
      for (const auto& [name, amount] : totals)
        x.Leaf("汇总项", {{"序号", std::to_string(++n)}, {"名称", name}, {"金额", Money(amount)}, {"备注", ""}});
      // The ending 合计 is cut off by its length in bytes, as the characters take several bytes
      // each: 投标报价合计 leaves the remark 投标报价.
      const std::string kind = TotalName();
      x.Leaf("汇总项", {{"序号", std::to_string(++n)}, {"名称", "工程费合计"}, {"金额", Money(grand)},
                        {"备注", kind.substr(0, kind.size() - std::string_view("合计").size())}});
      x.Close();
    }
    // The pricing programs of the unit prices (none in a bill of quantities).
    if (Priced()) {
      x.Open("综合单价计算程序");
      // The ids have to equal the Program codes of the units, which the quota items give as their
      // 单价构成文件.
      for (const auto& [id, name] : {std::pair{"JZ", "建筑与装饰工程"}, std::pair{"AZ", "安装工程"}}) {
        x.Open("程序分类", {{"编号", id}, {"名称", name}, {"备注", ""}});
        const char* rows[][4] = {{"1", "A", "人工费", "RGF"},
                                 {"2", "B", "材料费", "CLF"},
                                 {"3", "C", "机械费", "JXF"},
                                 {"4", "D", "管理费", "(A+C)*FL"},
                                 {"5", "E", "利润", "(A+C)*FL"},
                                 {"6", "F", "综合单价", "A+B+C+D+E"}};
        const char* notes[] = {"定额人工费", "定额材料费", "定额机械费", "（人工费+机械费）×费率",
                               "（人工费+机械费）×费率", "人工费+材料费+机械费+管理费+利润"};
        // rows, notes and rates are read with one index, so a new line has to go into all three at
        // the same place. A rate of 0 prints no 费率.
        const int64_t rates[] = {0, 0, 0, kOverheadRate, kProfitRate, 0};
        for (size_t i = 0; i < std::size(rows); ++i)
          x.Leaf("程序明细", {{"费用类别", rows[i][0]}, {"行代号", rows[i][1]}, {"项目名称", rows[i][2]},
                              {"计算基础", rows[i][3]}, {"计算基础说明", notes[i]},
                              {"费率", rates[i] ? Rate(rates[i]) : ""}, {"备注", ""}});
        x.Close();
      }
      x.Close();
    }
    // Goes by the catalogue's flag and not by use, so the list is the same for each data type:
    // four materials, PS001 to PS004.
    x.Open("评审材料汇总");
    n = 0;
    for (const TResDef& r : FResources) {
      if (!(r.Flags & kReviewed)) continue;
      // Uses n + 1 because n itself steps only in the next statement; code and serial number agree
      // as long as both are kept together.
      const std::string code = Code("PS", n + 1, 3);
      x.Leaf("评审材料", {{"序号", std::to_string(++n)}, {"招标编码", code}, {"材料代码", r.Code}, {"材料名称", r.Name},
                          {"规格型号", r.SizeModel}, {"单位", r.Unit}, {"单价", Money(FPrices.at(r.Code))},
                          {"品牌", "不限"}, {"产地", "四川"}, {"厂家", "满足招标文件要求的生产厂家"},
                          {"质量档次", "合格品"}, {"备注", ""}});
    }
    x.Close();
    for (size_t s = 0; s < singles.size(); ++s) {
      // The file name is rebuilt from the position in the same way as in Build. A change of the
      // pattern there has to be made here too, or the reference would name an entry that does not
      // exist.
      x.Open("单项工程", {{"名称", singles[s].Name}, {"文件名称", "@_DX" + std::to_string(s + 1) + ".xml"}});
      for (const auto& [name, file] : unitFiles[s]) x.Leaf("单位工程", {{"名称", name}, {"文件名称", file}});
      x.Close();
    }
    x.Close();
    return x.Bytes();
  }

  TSampleOptions FOptions;
  std::vector<TResDef> FResources;  // the catalogue, with long names where the file has them
  // In cents per unit of the resource; filled by the constructor, mixes included, and only read
  // afterwards.
  std::map<std::string, TCents, std::less<>> FPrices;
  // Points into FResources, so that vector must not be resized once the constructor has run; a
  // copied writer would still point into the catalogue of the original.
  std::map<std::string, const TResDef*, std::less<>> FDefs;
  // In ten-thousandths of the resource's unit. WriteUnit clears it, WriteQuota adds to it, and the
  // material tables read it.
  std::map<std::string, TDeciMilli, std::less<>> FUsed;  // of the unit project being written
};

void CommitAside(const std::string& path, const std::vector<TEntry>& entries) {
  // The archive is written beside the target and renamed at the end, so a failure halfway leaves
  // an earlier file at `path` as it was.
  const std::string aside = path + ".part";
  std::error_code ec;
  // Removes what an interrupted run may have left. With an error code the call does not throw when
  // removal fails.
  std::filesystem::remove(aside, ec);
  try {
    platform::ZipArchive zip(aside, platform::ZipOpenMode::Create);
    for (const TEntry& e : entries) zip.Add(e.Name, e.Bytes);
    zip.Commit();
  } catch (...) {
    // The error code keeps a failed removal from replacing the exception that is passed on.
    std::filesystem::remove(aside, ec);
    throw;
  }
  // The archive object ended with the try block, so it no longer exists when its file is renamed.
  // An existing file at `path` is replaced.
  std::filesystem::rename(aside, path);
}

}  // namespace

std::vector<TEntry> BuildSampleEntries(const TSampleOptions& options) {
  // The options are checked before any figure is worked out. Zero copies would leave the bills
  // without items.
  if (options.Copies < 1 || options.Copies > 1000) throw std::invalid_argument("copies must be 1 to 1000");
  if (options.DataType < 1 || options.DataType > 8) throw std::invalid_argument("data type must be 1 to 8");
  return TSampleWriter(options).Build();
}

void WriteSampleZwq(const std::string& path, const TSampleOptions& options) {
  // The entries are built in full before CommitAside starts, so refused options do not touch the
  // disk.
  CommitAside(path, BuildSampleEntries(options));
}

void WriteSampleZwqx(const std::string& zwqPath, const std::string& zwqxPath) {
  // Binary mode keeps the archive's bytes from being changed by newline translation.
  std::ifstream in(zwqPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + zwqPath);
  // The extra parentheses around the first iterator keep the line from being read as the
  // declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The outer archive holds the inner one as its single entry, under a fixed name that does not
  // depend on zwqPath.
  CommitAside(zwqxPath, {{"招标控制价.ZWQ", std::move(bytes)}});
}

}  // namespace sample_bid
