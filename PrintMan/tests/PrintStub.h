// A print service for tests and benchmarks that answers only what they set up: every operation
// calls Unused, which raises, unless a subclass overrides the operations it needs.
#pragma once

#include <string>
#include <vector>

#include "PrintMan/reports/PrintIntf.h"
#include "platform/Exception.h"

class TPrintStub : public TInterfacedObject, public IPrint {
  LUMTREX_CLASS(TPrintStub, TInterfacedObject, IPrint)
public:
  void PrintDataPage(TDataPageBase*, bool, int32_t, int32_t, const std::string&) override { Unused("PrintDataPage"); }
  void PreviewDataPage(TDataPageBase*, const std::string&) override { Unused("PreviewDataPage"); }
  void PrintPageByDef(const std::string&, TDataPageBase*, bool, int32_t, int32_t) override { Unused("PrintPageByDef"); }
  void PreviewPageByDef(const std::string&, TDataPageBase*, const std::string&) override { Unused("PreviewPageByDef"); }
  TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string&, TDataPageBase*, TPrnPageAllRec*) override {
    Unused("CreatePrintTable");
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TPrintTableBase> CreatePrintTableByNum(int32_t, TDoc*, TDataPageBase*, TPrnPageAllRec*) override {
    Unused("CreatePrintTableByNum");
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TPrintTableBase> CreatePrintTableByFile(const std::string&, TDoc*, TDataPageBase*, TPrnPageAllRec*) override {
    Unused("CreatePrintTableByFile");
    return NoOwned<TPrintTableBase>();
  }
  void ApplyPrintDef(TPrintTableBase*, const std::string&, const std::string&, TPrnPageAllRec*) override {
    Unused("ApplyPrintDef");
  }
  void PreviewDsgReport(const std::string&, TDoc*) override { Unused("PreviewDsgReport"); }
  void PreviewReportFile(const std::string&, TDataPageBase*) override { Unused("PreviewReportFile"); }
  TOwnedPtr<TPrintTableBase> CreateReportFileTable(const std::string&, TDataPageBase*) override {
    Unused("CreateReportFileTable");
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string&, TPrintDataNode&, TDoc*, TPrnPageAllRec*) override {
    Unused("CreateDsgReportTable");
    return NoOwned<TUserDefPrintTable>();
  }
  TOwnedPtr<TUserDefPrintTable> CreateUserDefPrintTable(const std::string&, const TPrintDataNode&, TDoc*) override {
    Unused("CreateUserDefPrintTable");
    return NoOwned<TUserDefPrintTable>();
  }
  void GetDsgReportData(const std::string&, TDoc*, TPrintDataNode&) override { Unused("GetDsgReportData"); }
  void ShowPreview(TPrintTableBase*, bool) override { Unused("ShowPreview"); }
  void ShowDsgPreview(TPrintTableBase*, const TPrintDataNode&, const std::string&) override { Unused("ShowDsgPreview"); }
  void ShowPrintSelect(TDoc*, std::vector<std::string>&, std::vector<std::string>&) override { Unused("ShowPrintSelect"); }

protected:
  virtual void Unused(const char* operation) { throw Exception(std::string("unexpected call: ") + operation); }
};
