#include "base/ui/QtPrinterInfo.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "platform/Exception.h"

TPrinterPageInfo PrinterPageInfo(const QPrinterInfo& printer) {
  QPrinter device(printer, QPrinter::HighResolution);
  TPrinterPageInfo page;
  page.PrinterName = printer.printerName().toStdString();
  page.DpiX = device.logicalDpiX();
  page.DpiY = device.logicalDpiY();
  const QPageLayout layout = device.pageLayout();
  const QPageSize size = layout.pageSize();
  page.PaperName = size.id() == QPageSize::Custom ? "Custom" : size.key().toStdString();
  page.Orientation = layout.orientation() == QPageLayout::Landscape
                         ? TPrinterOrientation::poLandscape
                         : TPrinterOrientation::poPortrait;
  const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
  page.PaperWidthMM = mm.width();
  page.PaperHeightMM = mm.height();
  const QRect full = layout.fullRectPixels(page.DpiX);
  const QRect paint = layout.paintRectPixels(page.DpiX);
  page.PageWidth = full.width();
  page.PageHeight = full.height();
  page.PrintableLeft = paint.left();
  page.PrintableTop = paint.top();
  page.PrintableWidth = paint.width();
  page.PrintableHeight = paint.height();
  return page;
}

std::vector<std::string> TQtPrinterInfo::Printers() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
  if (VirtualPrinterEnabled()) names.push_back(kVirtualPrinterName);
  return names;
}

std::string TQtPrinterInfo::DefaultPrinterName() {
  QString name = QPrinterInfo::defaultPrinterName();
  if (!name.isEmpty()) return name.toStdString();
  return VirtualPrinterEnabled() ? kVirtualPrinterName : "";
}

TPrinterPageInfo TQtPrinterInfo::PageInfo(const std::string& printerName) {
  std::string name = printerName.empty() ? DefaultPrinterName() : printerName;
  if (name == kVirtualPrinterName && VirtualPrinterEnabled()) return VirtualPrinterPageInfo();
  QPrinterInfo printer = QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (name.empty() || printer.isNull()) throw Exception(kNoDefaultPrinter);
  return PrinterPageInfo(printer);
}
