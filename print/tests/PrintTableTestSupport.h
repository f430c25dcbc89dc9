// What the print table tests share: a device that records what it is asked to do and measures
// text with fixed widths (so results do not depend on the installed fonts), a page-setup file
// and a system folder in a temporary folder, and a fake progress box.
#pragma once

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "print/devices/PrintEnvStores.h"
#include "base/core/streams/MemoryStreams.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintProgress.h"
#include "print/devices/PrintRun.h"
#include "platform/text/CodePage.h"
#include "testsupport/GuiApp.h"
#include "testsupport/TestFolders.h"

namespace print_test {

// Prints `table` through a run of its own over `device` (no numbering of the run, not
// cancelled).
template <class TTable>
void PrintOn(TTable& table, IPrintDevice* device, bool printRange, int32_t fromPage, int32_t toPage, bool quiet) {
  TPrintRun run{ComPtr<IPrintDevice>(device)};
  run.ShowFailure = ShowPrintFailureBox;  // an interactive print tells its failure in the error box
  table.Print(run, printRange, fromPage, toPage, quiet);
}

inline QImage PageImage(int w, int h, int dpi) {
  EnsureGuiApp();
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  return image;
}

// A device of a given page size and resolution that records the calls of a print run, the
// lines and the texts it draws. Every character is |font height| / 2 wide.
class TRecordingDevice : public TPrintDeviceBase {
public:
  TRecordingDevice(int width, int height, int dpi)
      : TPrintDeviceBase(std::vector<std::string>{}), FImage(PageImage(64, 64, dpi)), FCanvas(FImage),
        FWidth(width), FHeight(height) {}

  TCanvas* GetCanvas() override { return &FCanvas; }
  int32_t GetPageWidth() override { return FWidth; }
  int32_t GetPageHeight() override { return FHeight; }
  void SetTitle(std::string_view title) override { Log("SetTitle(" + std::string(title) + ")"); }
  void SetOrientation(int32_t o) override { Log("SetOrientation(" + std::to_string(o) + ")"); }
  void SetPageLayout(int32_t o, int32_t l, int32_t r, int32_t t, int32_t b, int32_t rate) override {
    Log("SetPageLayout(" + std::to_string(o) + "," + std::to_string(l) + "," + std::to_string(r) + "," +
        std::to_string(t) + "," + std::to_string(b) + "," + std::to_string(rate) + ")");
  }
  void BeginDoc() override { Log("BeginDoc"); }
  void EndDoc() override { Log("EndDoc"); }
  void NewPage() override { Log("NewPage"); }
  void Abort() override { Log("Abort"); }
  int32_t GetPrinterIndex() override { return FPrinterIndex; }
  void SetPrinterIndex(int32_t i) override {
    FPrinterIndex = i;
    Log("SetPrinterIndex(" + std::to_string(i) + ")");
  }
  void MoveTo(int32_t x, int32_t y) override { FPos = {x, y}; }
  void LineTo(int32_t x, int32_t y) override {
    Lines.push_back({FPos.x, FPos.y, x, y, FCanvas.Pen().Width});
    FPos = {x, y};
  }
  void StretchDraw(const TRect& r, const TGraphic&) override { Pictures.push_back(r); }

  struct TLine {
    int X1, Y1, X2, Y2, Width;
    bool operator==(const TLine&) const = default;
    friend void PrintTo(const TLine& l, std::ostream* os) {
      *os << "(" << l.X1 << "," << l.Y1 << ")-(" << l.X2 << "," << l.Y2 << ") pen " << l.Width;
    }
  };
  struct TText {
    int X, Y;
    std::string Text;
    int Height;
    bool operator==(const TText&) const = default;
    friend void PrintTo(const TText& t, std::ostream* os) {
      *os << "(" << t.X << "," << t.Y << ") \"" << t.Text << "\" h " << t.Height;
    }
  };
  std::vector<std::string> Calls;  // the run's calls in order
  std::vector<TLine> Lines;
  std::vector<TText> Texts;
  std::vector<TRect> Pictures;
  int32_t FPrinterIndex = 3;

  void Log(std::string call) { Calls.push_back(std::move(call)); }
  void ClearDrawing() {
    Lines.clear();
    Texts.clear();
    Pictures.clear();
  }

protected:
  int32_t MeasureRun(std::string_view text) override {
    int chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return chars * std::abs(FCanvas.Font().Height) / 2;
  }
  int32_t DrawRun(int32_t x, int32_t y, std::string_view text) override {
    Texts.push_back({x, y, std::string(text), FCanvas.Font().Height});
    return MeasureRun(text);
  }

private:
  struct {
    int x = 0, y = 0;
  } FPos;
  QImage FImage;
  TCanvas FCanvas;
  int FWidth, FHeight;
};

// The user's folders, the program INI file and its page-setup file in a temporary folder for
// the lifetime of the scope; Write puts keys into a section of the page-setup file.
class TPrintSetupScope {
public:
  TPrintSetupScope() : FOldIni(SysIni().IniFileName), FOldSystem(SysDir().System()) {
    SysIni().IniFileName = Folders.Root / "X.INI";
    SysDir().SetSystem(Folders.Root.Path() + "/");
  }
  ~TPrintSetupScope() {
    SysIni().IniFileName = FOldIni;
    SysDir().SetSystem(FOldSystem);
  }
  TPrintSetupScope(const TPrintSetupScope&) = delete;
  TPrintSetupScope& operator=(const TPrintSetupScope&) = delete;

  // Appends the section with the "key=value" lines to the page-setup file (code page 936).
  void Write(const std::string& section, const std::vector<std::string>& lines) {
    std::string text = "[" + section + "]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    std::ofstream(Folders.Root / "X_PD.ini", std::ios::binary | std::ios::app) << platform::Utf8ToCp936(text);
  }
  // Writes a file of the system folder.
  void WriteSystemFile(const std::string& name, const std::string& utf8) {
    testing_support::WriteTextFile(Folders.Root / name, platform::Utf8ToCp936(utf8));
  }
  std::string SystemPath(const std::string& name) const { return Folders.Root / name; }
  // The print environment of the scope's folders and files.
  std::shared_ptr<const TPrintEnv> Env() const { return PrintEnvFromStores(); }

  testing_support::TempUserFolders Folders;

private:
  std::string FOldIni;
  std::string FOldSystem;
};

// The stream form of a record or page as bytes.
inline std::string StreamBytes(const auto& item) {
  TMemoryStream s;
  item.SaveToStream(s);
  return std::string(s.View());
}

// A memory stream holding `bytes`, read from the start.
struct TBytesStream : TMemoryStream {
  explicit TBytesStream(const std::string& bytes) {
    WriteBuffer(bytes.data(), bytes.size());
    SetPosition(0);
  }
};

// A progress box that reports cancelled once it has shown page `CancelAfter`.
class TFakeProgress : public IPrintProgress {
public:
  explicit TFakeProgress(std::vector<std::string>& log, int cancelAfter = 0)
      : FLog(log), FCancelAfter(cancelAfter) {}
  ~TFakeProgress() override { FLog.push_back("progress freed"); }
  void SetPageCount(int count) override { FLog.push_back("count " + std::to_string(count)); }
  void SetPageNum(int n) override {
    FPage = n;
    FLog.push_back("page " + std::to_string(n));
  }
  void SetName(std::string_view name) override { FLog.push_back("name " + std::string(name)); }
  bool Cancelled() const override { return FCancelAfter > 0 && FPage >= FCancelAfter; }

private:
  std::vector<std::string>& FLog;
  int FCancelAfter;
  int FPage = 0;
};

}  // namespace print_test
