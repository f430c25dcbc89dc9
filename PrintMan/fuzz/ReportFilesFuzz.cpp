// Feeds arbitrary bytes to the readers of the report selection, option, parameter, field and
// print-definition files. The first byte chooses the reader:
//   0 ".PrintRptsTbl" stream   1 ".PrintRptsTbl" XML   2 ".TblOpt"   3 ".PAR"   4 ".PFLD"
//   5 ".pdef" XML              6 print definition stream
// the rest is the file. What loads is written again. Any outcome but a clean result or a raised
// exception is a finding.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (files made by the program's own writers) into that folder and ends.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "PrintMan/reports/OptionRecs.h"
#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/service/PrintDefs.h"
#include "PrintMan/service/PrintParamTables.h"
#include "PrintMan/tree/PrintRptsTbl.h"
#include "platform/text/CodePage.h"
#include "testsupport/FuzzSeeds.h"

namespace {

// A table's XML file, read as TData::LoadFromXMLFile reads it.
void ReadTableXml(TDataPageBase& table, const uint8_t* data, size_t size) {
  try {
    table.SetXMLText(DecodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size)));
  } catch (const std::exception&) {
    return;
  }
  table.XMLText();
}

void ReadRecordXml(TDataPacket& record, const uint8_t* data, size_t size) {
  TMemoryStream in;
  in.WriteBuffer(data, size);
  in.SetPosition(0);
  try {
    record.LoadFromXMLFile(in);
  } catch (const std::exception&) {
    return;
  }
  record.XMLText();
}

void WriteSeed(const std::string& folder, const char* name, char kind, std::string_view bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary) << kind << bytes;
}

template <class T>
std::string StreamOf(const T& source) {
  TMemoryStream s;
  source.SaveToStream(s);
  return std::string(s.View());
}

void WriteSeeds(const std::string& folder) {
  TPrintRptsTbl selection(nullptr);
  for (const char* name : {"分部分项", "措施项目"}) {
    auto rec = std::make_unique<TPrintRptsTblRec>();
    rec->DocName = name;
    rec->DocGUID = std::string("{") + name + "}";
    rec->deep = 1;
    selection.recs()->AddItem(std::move(rec));
  }
  WriteSeed(folder, "selection.PrintRptsTbl", '\0', StreamOf(selection));
  WriteSeed(folder, "selection.xml", '\1', platform::Utf8ToCp936(selection.XMLText()));
  printman::TOptionTbl options(nullptr);
  WriteSeed(folder, "options.TblOpt", '\2', StreamOf(options));
  printman::TParamstbl params(nullptr);
  WriteSeed(folder, "params.PAR", '\3', StreamOf(params));
  printman::TField fields(nullptr);
  WriteSeed(folder, "fields.PFLD", '\4', StreamOf(fields));
  TPrnDefRec def;
  def.Title = "标题";
  def.EnChild = true;
  for (const char* name : {"DJ", "SL"}) {
    auto par = std::make_unique<TParRec>();
    par->VName = name;
    par->VType = "R";
    par->Label = name;
    par->Value = "1.5";
    def.Params.Add(std::move(par));
  }
  auto field = std::make_unique<TFieldRec>();
  field->Formula = "DJ*SL";
  field->FType = "R";
  field->Dec = 2;
  def.FieldList.Add(std::move(field));
  WriteSeed(folder, "def.pdef", '\5', platform::Utf8ToCp936(def.XMLText()));
  WriteSeed(folder, "def.stream", '\6', StreamOf(def));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 7) {
    case 0: {
      TPrintRptsTbl table(nullptr);
      testing_support::LoadFuzzBytesAndSave(table, file, length);
      break;
    }
    case 1: {
      TPrintRptsTbl table(nullptr);
      ReadTableXml(table, file, length);
      break;
    }
    case 2: {
      printman::TOptionTbl table(nullptr);
      testing_support::LoadFuzzBytesAndSave(table, file, length);
      break;
    }
    case 3: {
      printman::TParamstbl table(nullptr);
      testing_support::LoadFuzzBytesAndSave(table, file, length);
      break;
    }
    case 4: {
      printman::TField table(nullptr);
      testing_support::LoadFuzzBytesAndSave(table, file, length);
      break;
    }
    case 5: {
      TPrnDefRec def;
      ReadRecordXml(def, file, length);
      break;
    }
    default: {
      TPrnDefRec def;
      testing_support::LoadFuzzBytesAndSave(def, file, length);
      break;
    }
  }
  return 0;
}
