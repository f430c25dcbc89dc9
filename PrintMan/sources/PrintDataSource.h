// Print data sources: what turns one source table of an opened document and one user-defined
// report template into the report's print data, an XML document whose root the layout binds to
// the template. The print service does not know the concrete class: it calls CreatePrintSource of
// the class its print environment names, the one bound to BPrintDataSourceClass
// (TPrintDataSourceBase until the start-up binds the bill-of-quantities source,
// PrintDataSourceQz.h).
//
// A source owns a macro host (made through the program's host class) loaded with the
// data-source library "PrintSource.mac" (else "PrintSource.mas") of the environment's system
// folder, and publishes a report's source-table name and options to it as macro globals. It
// reads nothing of the process: folders and settings come in the print environment.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "PrintMan/reports/PrintIntf.h"
#include "print/devices/PrintEnv.h"

class TBaseTable;
class TDataPageBase;
class TObjDebugMacro;

namespace printman {

class TUserDefReportBase;

// The print data of a report: the document the built-in source builds, or the XML text a
// script function answers. A document goes to the layout as it is (printing it to text and
// parsing that again cost most of a large report's run); only a text is parsed.
struct TPrintData {
  std::shared_ptr<platform::XmlDocument> Document;
  std::string Text;
  // The list of the document whose items are still to be made (LazyDataList.h); none when
  // the document is whole.
  std::shared_ptr<TLazyDataList> Lazy;
  // The XML text: the script's text, or the document's with the gb2312 declaration (the
  // lazy list made whole first).
  std::string XmlText() const;
  // The "VqDataPacket" root with its document; empty when a text does not parse or has no
  // such root.
  TPrintDataNode DataNode() const;
};

// The data node of an XML text (as TPrintData::DataNode).
TPrintDataNode PrintDataNodeOfText(std::string_view text);

// The class side of a print data source: its name and its class method.
struct TPrintDataSourceClass {
  std::string_view ClassName;
  // The report's print data over the table (which may be none); empty when no way applies. A
  // source object is made, used and freed inside the call; exceptions of the building pass to
  // the caller.
  TPrintData (*CreatePrintData)(TBaseTable* tbl, const TUserDefReportBase& report, const TPrintEnv& env);
};

// The print data source class of the program; TPrintDataSourceBase until the start-up binds
// another (RegisterPrintDataSource, PrintDataSourceModule.h).
struct BPrintDataSourceClass {
  using Type = const TPrintDataSourceClass*;
  static constexpr std::string_view Name = "PrintDataSourceClass";
  static Type Default();
};

// CreatePrintData of the environment's print data source class (TPrintEnv::PrintDataSourceClass).
TPrintData CreatePrintData(TBaseTable* tbl, const TUserDefReportBase& report, const TPrintEnv& env);
// Its XML text.
std::string CreatePrintSource(TBaseTable* tbl, const TUserDefReportBase& report, const TPrintEnv& env);

// The name of the data-source library in the system folder, compiled and as source.
inline constexpr std::string_view kPrintSourceMac = "PrintSource.mac";
inline constexpr std::string_view kPrintSourceMas = "PrintSource.mas";

// Why a report whose data comes from the function `funName` of the data-source library cannot
// get it: the library of the environment's system folder (its path in `file`) is missing,
// cannot be read, does not compile, or has no such function. "" when it can, and when the
// environment names no system folder (there is no library then, by design).
std::string DataSourceLibraryFault(const TPrintEnv& env, std::string_view funName, std::string& file);

class TPrintDataSourceBase {
public:
  static const TPrintDataSourceClass Class;

  // The engine with the data-source library of the environment's system folder as its one
  // library (its function "Initial" run when it has one); without either file the engine has no
  // library. The environment outlives the source.
  explicit TPrintDataSourceBase(const TPrintEnv& env = *DefaultPrintEnv());
  // The engine with the report's own macro lines as its current macro; no library.
  explicit TPrintDataSourceBase(const TUserDefReportBase& report);
  virtual ~TPrintDataSourceBase();
  TPrintDataSourceBase(const TPrintDataSourceBase&) = delete;
  TPrintDataSourceBase& operator=(const TPrintDataSourceBase&) = delete;

  // The base class produces no data.
  static TPrintData CreatePrintData(TBaseTable* tbl, const TUserDefReportBase& report, const TPrintEnv& env);

  // Removes every variable of the engine, then sets "SouTable_Name", "SouTable_IsHz",
  // "SouTable_IsSubHz" and one global per report option (upper-cased name; an empty name or
  // one set by an earlier option is skipped) with the value converted by the option's type.
  void SetMacroGlobals(const TUserDefReportBase& report);

  // The engine; owned by the source.
  TObjDebugMacro& PrintSourceMac() const noexcept { return *FPrintSourceMac; }
  // The library file the default constructor chose.
  const std::string& MacFile() const noexcept { return FMacFile; }
  void SetMacFile(std::string file) { FMacFile = std::move(file); }
  // The print environment the source works from.
  const TPrintEnv& PrintEnv() const noexcept { return *FEnv; }

protected:
  // Sets the lines as the engine's current macro (compiled on assignment).
  void SetReportMacro(const TUserDefReportBase& report);
  // Binds the engine to the page's owning document.
  void BindToDocumentOf(const TDataPageBase& page);
  // Whether the engine finds the function (current macro first, then the library).
  bool HasFunc(std::string_view name) const;

private:
  void CreateEngine();
  std::unique_ptr<TObjDebugMacro> FPrintSourceMac;
  std::string FMacFile;
  const TPrintEnv* FEnv = DefaultPrintEnv().get();
};

}  // namespace printman
