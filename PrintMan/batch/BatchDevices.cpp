// The defaults of the batch run's plug-in points: a progress without window and the print
// engine's PDF and spreadsheet devices.
#include "PrintMan/batch/BatchIntf.h"
#include "print/devices/ExcelDevice.h"
#include "print/devices/PdfDevice.h"

namespace {

class TSilentProgress : public IDblProgress {
public:
  void Show(const TDblProgressShow&) override {}
  void SetText(std::string_view) override {}
  void SetMaster(int32_t) override {}
  void SetDetail(int32_t) override {}
  void SetDetailMax(int32_t) override {}
  bool CanStop() override { return false; }
  void Close() override {}
};

class TPdfOutput : public IBatchPdfOutput {
public:
  TPdfOutput(const std::string& fileName, const TPrintEnv& env) : FDevice(new TPdfEmfDevice(fileName, env)) {}
  ComPtr<IPrintDevice> Device() override { return ComPtr<IPrintDevice>(FDevice.Get()); }
  int32_t AddOutline(std::string_view title, int32_t page, int32_t parent) override {
    return FDevice->AddOutline(title, page, parent);
  }
  int32_t PageCount() override { return FDevice->PageCount(); }
  void Finish() override { FDevice->Finish(); }
  void Abort() override { FDevice->Abort(); }

private:
  ComPtr<TPdfEmfDevice> FDevice;
};

class TExcelOutput : public IBatchExcelOutput {
public:
  TExcelOutput(const std::string& fileName, bool noPaged, const TPrintEnv& env)
      : FDevice(new TExcelDevice(fileName, noPaged, env)) {}
  ComPtr<IPrintDevice> Device() override { return ComPtr<IPrintDevice>(static_cast<TPrintDeviceBase*>(FDevice.Get())); }
  ComPtr<IExcelFile> Excel() override { return ComPtr<IExcelFile>(&FDevice->ExcelFile()); }
  void SetNumDefaultFmt(std::string_view fmt) override { FDevice->SetNumDefaultFmt(fmt); }
  void Save() override { FDevice->Save(); }

private:
  ComPtr<TExcelDevice> FDevice;
};

class TEngineDevices : public IBatchDeviceFactory {
public:
  std::unique_ptr<IBatchPdfOutput> CreatePdf(const std::string& fileName, const TPrintEnv& env) override {
    return std::make_unique<TPdfOutput>(fileName, env);
  }
  std::unique_ptr<IBatchExcelOutput> CreateExcel(const std::string& fileName, bool noPaged,
                                                 const TPrintEnv& env) override {
    return std::make_unique<TExcelOutput>(fileName, noPaged, env);
  }
};

}  // namespace

BDblProgressFactory::Type BDblProgressFactory::Default() {
  return [] { return std::make_unique<TSilentProgress>(); };
}

BBatchDeviceFactory::Type BBatchDeviceFactory::Default() { return std::make_shared<TEngineDevices>(); }
