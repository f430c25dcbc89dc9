// The structure check over a large synthetic bid file: about 100 MB of XML with some 300,000
// elements, every bill item declared with its attributes (types, lengths, a value list) and
// the item codes unique below the unit project. The floor is a plain pugixml walk of the same
// text that touches every element and attribute; both run over an already parsed tree. The
// check's time over the floor's is printed at the end (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>

#include "biddata/load/SchemaCheck.h"
#include "testsupport/RatioReporter.h"

namespace {

constexpr int kItems = 300000;

// One unit project with 300,000 bill items of 14 attributes each (about 330 bytes an item).
const std::string& BidText() {
  static const std::string text = [] {
    std::string out;
    out.reserve(static_cast<size_t>(kItems) * 360 + 200);
    out += "<单位工程 名称=\"1号楼\"><分部分项清单 合计=\"1\">";
    for (int i = 0; i < kItems; ++i) {
      const std::string n = std::to_string(i);
      out += "<清单项目 项目编码=\"01" + std::string(7 - n.size(), '0') + n + "\" 项目名称=\"平整场地第" + n +
             "项\" 单位=\"m2\" 工程量=\"100.25\" 综合单价=\"2.5\" 综合合价=\"250.63\" 主要清单=\"true\""
             " 暂估=\"false\" 序号=\"" + n + "\" 专业=\"土建\" 人工费=\"12.5\" 材料费=\"30.75\""
             " 机械费=\"4.125\" 备注=\"按设计图示尺寸以建筑物首层建筑面积计算\"/>";
    }
    out += "</分部分项清单></单位工程>";
    return out;
  }();
  return text;
}

TXSDSchemaAtt& Att(TXSDSchema& s, const char* name, const char* type) {
  auto att = std::make_unique<TXSDSchemaAtt>();
  att->XsdAtt_Name = name;
  att->XsdAtt_Type = type;
  att->XsdAtt_Use = "required";
  TXSDSchemaAtt& ref = *att;
  s.Xsd_AttList.AddItem(std::move(att));
  return ref;
}

const TXSDSchemaList& Schemas() {
  static const std::unique_ptr<TXSDSchemaList> made = [] {
    auto made = std::make_unique<TXSDSchemaList>();
    TXSDSchemaList& l = *made;
    auto unit = std::make_unique<TXSDSchema>();
    unit->Xsd_Name = "单位工程";
    auto child = std::make_unique<TXSDChildSchema>();
    child->XsdChd_Name = "分部分项清单";
    child->XsdChd_Type = "xs:sequence";
    child->XsdChd_Min = "1";
    unit->Xsd_ChildList.AddItem(std::move(child));
    Att(*unit, "名称", "xs:string");
    auto unique = std::make_unique<TXSDUnique>();
    unique->XsdUni_Name = "@项目编码";
    unique->XsdUni_Type = "清单项目";
    unit->Xsd_UniList.AddItem(std::move(unique));
    l.AddItem(std::move(unit));

    auto list = std::make_unique<TXSDSchema>();
    list->Xsd_Name = "分部分项清单";
    list->Xsd_Max = "unbounded";
    auto item = std::make_unique<TXSDChildSchema>();
    item->XsdChd_Name = "清单项目";
    item->XsdChd_Type = "xs:sequence";
    item->XsdChd_Min = "0";
    item->XsdChd_Max = "unbounded";
    list->Xsd_ChildList.AddItem(std::move(item));
    Att(*list, "合计", "xs:decimal");
    l.AddItem(std::move(list));

    auto qd = std::make_unique<TXSDSchema>();
    qd->Xsd_Name = "清单项目";
    auto code = std::make_unique<TXSDSimpleTypeList>();
    code->XsdSim_ValueList = {"xs:maxlength", "12"};
    Att(*qd, "项目编码", "xs:string").XsdAtt_SimList.AddItem(std::move(code));
    Att(*qd, "项目名称", "xs:string");
    auto units = std::make_unique<TXSDSimpleTypeList>();
    units->XsdSim_ValueList = {"m", "m2", "m3", "t", "项"};
    Att(*qd, "单位", "xs:string").XsdAtt_SimList.AddItem(std::move(units));
    for (const char* name : {"工程量", "综合单价", "综合合价", "人工费", "材料费", "机械费"}) Att(*qd, name, "xs:decimal");
    Att(*qd, "主要清单", "xs:boolean");
    Att(*qd, "暂估", "xs:boolean");
    Att(*qd, "序号", "xs:integer");
    Att(*qd, "专业", "xs:string");
    Att(*qd, "备注", "xs:string");
    l.AddItem(std::move(qd));
    return made;
  }();
  return *made;
}

void BM_SchemaCheck(benchmark::State& state) {
  platform::XmlDocument doc;
  doc.LoadText(BidText());
  const TXSDSchemaList& schemas = Schemas();
  int32_t findings = 0;
  for (auto _ : state) {
    TXMLEorConsList list;
    CheckXMLForXSD({&schemas, nullptr, &list}, "/x/@_DW1.xml", "1号楼", doc.DocumentElement());
    findings = list.Count();
    benchmark::DoNotOptimize(findings);
  }
  state.counters["findings"] = findings;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BidText().size()));
}
BENCHMARK(BM_SchemaCheck)->Unit(benchmark::kMillisecond);

// Every element visited, every attribute's name and value read.
void BM_PugixmlWalkFloor(benchmark::State& state) {
  pugi::xml_document doc;
  doc.load_buffer(BidText().data(), BidText().size());
  for (auto _ : state) {
    size_t touched = 0;
    pugi::xml_node node = doc.document_element();
    while (node) {
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        touched += std::char_traits<char>::length(a.name()) + std::char_traits<char>::length(a.value());
      if (pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
      while (node && !node.next_sibling()) node = node.parent();
      if (node) node = node.next_sibling();
    }
    benchmark::DoNotOptimize(touched);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BidText().size()));
}
BENCHMARK(BM_PugixmlWalkFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter("SchemaCheck", "schema check", 1.5);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  return 0;
}
