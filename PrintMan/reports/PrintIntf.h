// IPrint, the report print service: it turns a data page, a print-table definition file, a
// print number or a report template into a printable table, applies page header and footer
// settings and a named print definition to it, and prints it on a printer device of its own, shows
// it in the print preview or opens the batch print dialog. Every print path of the program goes
// through it; callers resolve it from the service container (WindsorContainer) on every call.
//
// Header only: the declaration that callers and the one implementation share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/Interface.h"
#include "platform/xml/XmlDom.h"

class TDataPageBase;
class TDoc;
class TPrintTableBase;
namespace printman {
class TUserDefPrintTable;
class TLazyDataList;
}
using printman::TUserDefPrintTable;
class TPrnPageAllRec;

// A node of report print data together with the DOM document that holds it: the node stays
// valid as long as some copy of the record keeps the document.
struct TPrintDataNode {
  std::shared_ptr<platform::XmlDocument> Document;
  platform::XmlNode Node;
  // The list of the data whose items are made as the layout walks them (LazyDataList.h); none
  // when the document is whole.
  std::shared_ptr<printman::TLazyDataList> Lazy;
  explicit operator bool() const noexcept { return bool(Node); }
};

// An object handed to the caller, freed by the deleter its maker gave, so that this header needs
// no definition of the table classes. MakeOwned wraps a table where its class is complete;
// NoOwned is the empty answer.
template <class T>
using TOwnedPtr = std::unique_ptr<T, void (*)(T*)>;
template <class T>
TOwnedPtr<T> MakeOwned(std::unique_ptr<T> object) {
  return TOwnedPtr<T>(object.release(), [](T* p) { delete p; });
}
template <class T>
TOwnedPtr<T> NoOwned() {
  return TOwnedPtr<T>(nullptr, nullptr);
}

// The service key the one implementation is registered under (transient: a new stateless
// instance per resolve).
inline constexpr const char* kUserPrintServiceKey = "UserPrint1";
// The failure of a caller that finds no print service in the container.
inline constexpr const char* kMsgNoPrintService = "打印服务未注册";

// The operations in interface order. "page" is a data page; a null table result means there is
// nothing to print; `pageAll` is the optional page record of a batch (null keeps the table's own
// settings). Tables a Create operation answers belong to the caller.
class IPrint : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IPrint, IInterface, "{DC72F823-A49C-4EF5-9F23-FA2C799A9C29}")

  // 1. Prints a page with a print definition (a wrapper page prints its current table; a table
  // that prints itself does so); pages printFrom..printTo only when printRange.
  virtual void PrintDataPage(TDataPageBase* page, bool printRange, int32_t fromPage, int32_t toPage,
                             const std::string& def) = 0;
  // 2. Shows a page in the print preview with a print definition.
  virtual void PreviewDataPage(TDataPageBase* page, const std::string& def) = 0;
  // 3. CreatePrintTable, then prints the table in a print run on a new printer device and frees it.
  virtual void PrintPageByDef(const std::string& def, TDataPageBase* page, bool printRange, int32_t fromPage,
                              int32_t toPage) = 0;
  // 4. CreatePrintTable, then shows the table in the preview under `title` and frees it.
  virtual void PreviewPageByDef(const std::string& def, TDataPageBase* page, const std::string& title) = 0;
  // 5. The print table of a page for a print definition text ("part;definition name").
  virtual TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string& def, TDataPageBase* page,
                                                            TPrnPageAllRec* pageAll) = 0;
  // 6. The print table registered for a print number (modulo 10000).
  virtual TOwnedPtr<TPrintTableBase> CreatePrintTableByNum(int32_t printNum, TDoc* doc,
                                                                 TDataPageBase* page,
                                                                 TPrnPageAllRec* pageAll) = 0;
  // 7. The print table a definition file name stands for.
  virtual TOwnedPtr<TPrintTableBase> CreatePrintTableByFile(const std::string& fileName, TDoc* doc,
                                                                  TDataPageBase* page,
                                                                  TPrnPageAllRec* pageAll) = 0;
  // 8. Applies the named print definition (print name, "_", definition name) to the table.
  virtual void ApplyPrintDef(TPrintTableBase* table, const std::string& printName, const std::string& defName,
                             TPrnPageAllRec* pageAll) = 0;
  // 9. Previews a report of the template catalogue for the document.
  virtual void PreviewDsgReport(const std::string& templateFile, TDoc* doc) = 0;
  // 10. Previews a report file (full path) for the page.
  virtual void PreviewReportFile(const std::string& reportFile, TDataPageBase* page) = 0;
  // 11. The table of a report file (full path); never null: a failure shows as the title of a
  // one-column table.
  virtual TOwnedPtr<TPrintTableBase> CreateReportFileTable(const std::string& reportFile,
                                                                 TDataPageBase* page) = 0;
  // 12. The table of a catalogue report with its data node (out); null without data.
  virtual TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string& templateFile,
                                                                   TPrintDataNode& dataNode, TDoc* doc,
                                                                   TPrnPageAllRec* pageAll) = 0;
  // 13. The table of a template bound to a data node.
  virtual TOwnedPtr<TUserDefPrintTable> CreateUserDefPrintTable(const std::string& templateFile,
                                                                      const TPrintDataNode& dataNode,
                                                                      TDoc* doc) = 0;
  // 14. The print data of a catalogue report (out; empty when there is none).
  virtual void GetDsgReportData(const std::string& templateFile, TDoc* doc, TPrintDataNode& dataNode) = 0;
  // 15. Shows the modal print preview of the table (the flag carries no behaviour).
  virtual void ShowPreview(TPrintTableBase* table, bool flag) = 0;
  // 16. Shows the report preview of a table (may be null) with its data and template.
  virtual void ShowDsgPreview(TPrintTableBase* table, const TPrintDataNode& dataNode,
                              const std::string& templateFile) = 0;
  // 17. Opens the batch print dialog for the document with its print tables and definitions.
  virtual void ShowPrintSelect(TDoc* doc, std::vector<std::string>& printTables,
                               std::vector<std::string>& printDefs) = 0;
};
