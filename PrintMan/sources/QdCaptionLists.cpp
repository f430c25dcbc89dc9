// The default caption lists of the built-in bill-of-quantities source: pairs of a caption, "="
// and a field or variable name, for report designers. Kinds 2 to 4 are joined from pieces.
#include <initializer_list>
#include <string>

#include "PrintMan/sources/PrintDataSourceQz.h"

namespace printman {

namespace {

// Division and subtotal pieces (D), BOQ pieces (Q), quota replacements (E), materials (M),
// first and last items (F).
constexpr std::string_view kD1 = "序号=Xh,编码=Bm,名称=Mc,单位=Dw,工程量=Gcl,综合单价=Zhdj,综合合价=Zhhj,备注=Bz,";
constexpr std::string_view kD2 = "人工合价=Rgfh,材料合价=Clfh,机械合价=Jxfh,综合费合价=Zhfh,";
constexpr std::string_view kD3 = "暂估合价=Zgjh,主材合价=Zchj,设备合价=Sbhj,";
constexpr std::string_view kD4 = "措施合价=Cshj,管理费合价=Glfh,利润合价=Lrfh,规费合价=Gfh,风险费合价=Fxfh,";
constexpr std::string_view kD5 = "税金合价=Sjhj,定额测定合价=Decdfhj,";
constexpr std::string_view kD6 = "人价差合=Rjch,材价差合=Cjch,机价差合=Jjch,合价差=Hjc,";
constexpr std::string_view kD7 = "定额人工合价=DeRgfh,定额材料合价=DeClfh,定额机械合价=DeJxfh,";
constexpr std::string_view kD8 = "定额综合费合价=DeZhfh,人工综调合价=Rgzthj,材料综调合价=Clzthj,机械综调合价=Jxzthj,辅材合价=Fchj,";
constexpr std::string_view kD9 = "甲供合价=Jghj,不计税设备合价=Bjssbhj,";
constexpr std::string_view kD10 = "标价综合合价=BjZhhj,标价人工合价=BjRgfh,标价材料合价=BjClfh,";
constexpr std::string_view kD11 = "标价机械合价=BjJxfh,标价管理费合价=BjGlfh,标价利润合价=BjLrh,";
constexpr std::string_view kD12 = "标价定额人工合价=BjDeRgfh,标价定额材料合价=BjDeClfh,标价定额机械合价=BjDeJxfh,标价综合费合价=BjZhfh,";
constexpr std::string_view kD13 = "其他材料费合=Qtclfh,";
constexpr std::string_view kD14 = "安全文明施工措施合价=Aqwmsgcshj,";
constexpr std::string_view kD15 = "住房验收合价=Zfyshj,其他费合价=Qtfhj,";
constexpr std::string_view kQ1 = "序号=Xh,序号1=Xh1,编码=Bm,编码1=Bm1,名称=Mc,特征=Tz,工程内容=GCNR,计算规则=Jsgz,单位=Dw,清单工程量=Gcl,清单工程量表达式=Gcljss2,清单工程量表达式1=Gcljss4,工程量计算式=Gcljss,综合单价=Zhdj,综合合价=Zhhj,备注=Bz,";
constexpr std::string_view kQ2 = "人工单价=Rgf,人工合价=Rgfh,材料单价=Clf,材料合价=Clfh,机械单价=Jxf,机械合价=Jxfh,综合费单价=Zhf,综合费合价=Zhfh,";
constexpr std::string_view kQ3 = "暂估单价=Zgj,暂估合价=Zgjh,主材单价=Zcdj,主材合价=Zchj,设备单价=Sbdj,设备合价=Sbhj,";
constexpr std::string_view kQ4 = "措施单价=Csdj,措施合价=Cshj,管理费率=Glfl,管理费=Glf,管理费合价=Glfh,利润费率=Lrfl,利润=Lrf,利润合价=Lrfh,规费=Gf,规费合价=Gfh,风险费=Fxf,风险费合价=Fxfh,";
constexpr std::string_view kQ5 = "税金单价=Sjdj,税金合价=Sjhj,定额测定单价=Decdfdj,定额测定合价=Decdfhj,";
constexpr std::string_view kQ6 = "人价差=Rjc,人价差合=Rjch,材价差=Cjc,材价差合=Cjch,机价差=Jjc,机价差合=Jjch,单价差=Djc,合价差=Hjc,";
constexpr std::string_view kQ7 = "定额人工单价=DeRgf,定额人工合价=DeRgfh,定额材料单价=DeClf,定额材料合价=DeClfh,定额机械单价=DeJxf,定额机械合价=DeJxfh,";
constexpr std::string_view kQ8 = "定额综合费单价=DeZhf,定额综合费合价=DeZhfh,人工综调单价=Rgztdj,人工综调合价=Rgzthj,辅材单价=Fcdj,辅材合价=Fchj,";
constexpr std::string_view kQ9 = "材料综调单价=Clztdj,材料综调合价=Clzthj,机械综调单价=Jxztdj,机械综调合价=Jxzthj,主要材料单价=ZyclDJ,主要材料合价=ZyclHJ,";
constexpr std::string_view kQ10 = "甲供单价=Jgdj,甲供合价=Jghj,不计税设备单价=Bjssbdj,不计税设备合价=Bjssbhj,";
constexpr std::string_view kQ11 = "标价综合单价=BjZhdj,标价综合合价=BjZhhj,标价人工单价=BjRgf,标价人工合价=BjRgfh,标价材料单价=BjClf,标价材料合价=BjClfh,";
constexpr std::string_view kQ12 = "标价机械单价=BjJxf,标价机械合价=BjJxfh,标价管理费=BjGlf,标价管理费合价=BjGlfh,标价利润=BjLr,标价利润合价=BjLrh,";
constexpr std::string_view kQ13 = "标价定额人工费=BjDeRgf,标价定额人工合价=BjDeRgfh,标价定额材料费=BjDeClf,标价定额材料合价=BjDeClfh,标价定额机械费=BjDeJxf,标价定额机械合价=BjDeJxfh,标价综合费单价=BjZhf,标价综合费合价=BjZhfh,";
constexpr std::string_view kQ14 = "其他材料费=Qtclf,其他材料费合=Qtclfh,清单最低限价=Qdzdxj,清单最高限价=Qdzgxj,人工基价调整单价=Rgjjtzdj,人工基价调整合价=Rgjjtzhj,";
constexpr std::string_view kQ15 = "机上人工基价单价=Jsrgjjdj,机上人工基价合价=Jsrgjjhj,机上人工基价调整单价=Jsrgjjtzdj,机上人工基价调整合价=Jsrgjjtzhj,安全文明施工措施单价=Aqwmsgcsdj,安全文明施工措施合价=Aqwmsgcshj,";
constexpr std::string_view kQ16 = "住房验收单价=Zfysdj,住房验收合价=Zfyshj,其他费单价=Qtfdj,其他费合价=Qtfhj,人工综调费率=Rgztfl,";
constexpr std::string_view kQ17 = "材料综调费率=Clztfl,机械综调费率=Jxztfl,";
constexpr std::string_view kQ18 = "风险费费率=Fxffl,规费费率=Gffl,安全文明施工措施费率=Aqwmsgcsfl,住房验收费率=Zfysfl,其他费用费率=Qtfyfl,税金费率=Sjfl,";
constexpr std::string_view kQ19 = "措施费率=Csfl,风险公式=FXGS,规费公式=GFGS,税金公式=SjGS,措施公式=CSGS,利润公式=LRGS,管理费公式=GLFGS,";
constexpr std::string_view kQ20 = "人工单价值=RGDJZ,特征头=TZT,特征描述=TZMS,计算规则=Jsgz,显示工程量=XSGCL,";
constexpr std::string_view kQ21 = "工日=GR,工日单价=Grdjs,";
constexpr std::string_view kE1 = "序号=Xh,序号1=Xh1,编码=Bm,编码1=Bm1,名称=Mc,单位=Dw,说明=Sm,定额工程量=Gcl,定额耗量=Hl,工程量计算式=Gcljss,定额工程量表达式=Gcljss2,定额工程量表达式1=Gcljss4,综合单价=Zhdj,综合合价=Zhhj,备注=Bz,";
constexpr std::string_view kE9 = "材料综调单价=Clztdj,材料综调合价=Clzthj,机械综调单价=Jxztdj,机械综调合价=Jxzthj,";
constexpr std::string_view kE14 = "人工基价调整单价=Rgjjtzdj,人工基价调整合价=Rgjjtzhj,";
constexpr std::string_view kE19 = "措施费率=Csfl,风险公式=FXGS,规费公式=GFGS,税金公式=SJGS,措施公式=CSGS,利润公式=LRGS,管理费公式=GLFGS,";
constexpr std::string_view kM1 = "序号=Xh,材料代码=Cldm,材料代码ID=CldmId,材料名称=Clmc,材料单位=Cldw,材料数量=Clsl,材料耗量=Clhl,材料单价=Cldj,材料定额价=Cldej,材料合价=Clhj,暂估单价=Zgdj,暂估合价=Zghj,备注=Bz,材料调整系数=CLTZXS,厂家=Cj,品牌=Pp,产地=Cd";
constexpr std::string_view kF1 = "序号=Xh,编码=Bm,名称=Mc,单位=Dw,工程量=Gcl,综合单价=Zhdj,综合合价=Zhhj,";

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace

std::string_view DefaultQdAliasList(int32_t kind) {
  static const std::string kTableList = "工程名称=Gcmc,标段名称=Bdmc";
  static const std::string kFbList = Join({kD1, kD2, kD3, kD4, kD5, kD6, kD7, kD8, kD9, kD10, kD11, kD12, kD13, kD14, kD15});
  static const std::string kQdList = Join({kQ1, kQ2, kQ3, kQ4, kQ5, kQ6, kQ7, kQ8, kQ9, kQ10, kQ11, kQ12, kQ13, kQ14, kQ15, kQ16, kQ17, kQ18, kQ19, kQ20, kQ21});
  static const std::string kDeList = Join({kE1, kQ2, kQ3, kQ4, kQ5, kQ6, kQ7, kQ8, kE9, kQ10, kQ11, kQ12, kQ13, kE14, kQ15, kQ16, kQ17, kQ18, kE19});
  switch (kind) {
    case akTable: return kTableList;
    case akFb: return kFbList;
    case akQd: return kQdList;
    case akDe: return kDeList;
    case akQdCl:
    case akDeCl: return kM1;
    case akFirst:
    case akLast: return kF1;
    default: return {};
  }
}

}  // namespace printman
