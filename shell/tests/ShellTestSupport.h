// What the shell's tests share: a clipboard holding a text, a table page that survives a project
// round trip, a three-document project, a view that records its window messages, a main-form
// object, and running a small MiniMacro program in a host.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/app/BaseTable.h"
#include "doc/DocModule.h"
#include "doc/app/MainFormIntf.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/model/StorageManager.h"
#include "macro/lang/Macro.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "shell/SourceDebugForm.h"

namespace shell_testing {

// The system clipboard as a text the test sets.
class TTextClipboard : public IClipboardService {
public:
  std::string Text;
  void SetText(const std::string& text) override { Text = text; }
  std::string GetText() override { return Text; }
  bool HasFormat(const std::string&) override { return false; }
  void SetData(const std::string&, const std::string&) override {}
  bool GetData(const std::string&, std::string&) override { return false; }
  void Clear() override { Text.clear(); }
};


// The warning boxes, recorded; the do-not-show-again box answers `Tick`.
class TRecordingWarnings : public IWarningBoxService {
public:
  std::vector<std::string> Texts;
  bool Tick = true;
  void ShowWarningMsg(const std::string& text, int32_t) override { Texts.push_back(text); }
  bool ShowMsgEx(const std::string& text) override {
    Texts.push_back(text);
    return Tick;
  }
};

// A table with a number written after the page's fields.
class TShellTestTable : public TBaseTable {
  LUMTREX_CLASS(TShellTestTable, TBaseTable)
public:
  static constexpr int32_t kType = 94401;
  explicit TShellTestTable(TDoc* doc) : TBaseTable(doc) { SetTableType(kType); }
  static TObject* CreateInstance(TObject* owner) { return new TShellTestTable(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "外壳测试表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  int32_t Marker = 0;
  void SaveToStream(TStream& s) const override {
    TBaseTable::SaveToStream(s);
    StreamWriteInt(s, Marker);
  }
  void LoadFromStream(TStream& s) override {
    TBaseTable::LoadFromStream(s);
    StreamReadInt(s, Marker);
  }
  void AssignFrom(const TDataPageBase* source) override {
    TBaseTable::AssignFrom(source);
    if (auto* other = ObjectAs<TShellTestTable>(source)) Marker = other->Marker;
  }
};

// The classes and services the tests need, once per process.
inline void InitShellTests() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TShellTestTable>(TShellTestTable::kType);
  });
}

inline TShellTestTable* AddTable(TDoc& doc, const std::string& name, int32_t marker) {
  auto table = std::make_unique<TShellTestTable>(&doc);
  table->TableName = name;
  table->Marker = marker;
  return static_cast<TShellTestTable*>(doc.AddTable(std::move(table)));
}

// A project of three documents, each a level deeper: "工程" (tables T1, T2), "单项" (T3),
// "单位" (T4); markers 1 to 4.
inline std::unique_ptr<TSjDoc> ThreeDocProject() {
  auto project = std::make_unique<TSjDoc>();
  const char* names[] = {"工程", "单项", "单位"};
  for (int i = 0; i < 3; ++i) {
    auto doc = std::make_unique<TDoc>(project.get());
    doc->Head.Name = names[i];
    doc->Level = i;
    TDoc* added = project->AddDoc(std::move(doc));
    if (i == 0) {
      AddTable(*added, "T1", 1);
      AddTable(*added, "T2", 2);
    } else {
      AddTable(*added, "T" + std::to_string(i + 2), i + 2);
    }
  }
  return project;
}

// A view that remembers the messages it receives (a file name text of 3139 is copied).
class TRecordingView : public IDocView {
public:
  struct TMsg {
    int32_t Msg;
    intptr_t WParam, LParam;
    std::string Text;
  };
  explicit TRecordingView(TData& target) : FTarget(target), FHandle(RegisterView(this)) {
    target.AddFormView(FHandle);
  }
  ~TRecordingView() override {
    FTarget.RemoveFormView(FHandle);
    UnregisterView(FHandle);
  }
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override {
    Msgs.push_back({msg, wParam, lParam, msg == 3139 && lParam ? reinterpret_cast<const char*>(lParam) : ""});
  }
  std::vector<TMsg> Msgs;

private:
  TData& FTarget;
  TViewHandle FHandle;
};

// A main-form object with a document window or not, remembering what is asked of it.
class TFakeMainForm : public TMainFormIntf {
public:
  void* Child = nullptr;
  bool Panels[4] = {};
  std::vector<std::string> Calls;
  void* ActiveChild() override { return Child; }
  bool GetEditPanelVisible(int32_t n) override { return n >= 0 && n < 4 && Panels[n]; }
  void SetEditPanelVisible(int32_t n, bool v) override {
    if (n >= 0 && n < 4) Panels[n] = v;
  }
  void* SysMainForm() override { return nullptr; }
  std::string GetSysOEMVersion() override { return "OEM-7"; }
  int32_t SetUserDefBtnImgNum(const std::string& id, const std::string& hint, int32_t img) override {
    Calls.push_back("img " + id + " " + hint + " " + std::to_string(img));
    return img + 100;
  }
  bool SetUserDefBtnEnabled(const std::string& id, bool en) override {
    Calls.push_back("en " + id + (en ? " 1" : " 0"));
    return true;
  }
  bool SetSysBtnVisible(const std::string& name, bool vis) override {
    Calls.push_back("vis " + name + (vis ? " 1" : " 0"));
    return true;
  }
};


struct TRun {
  bool Ok;
  std::string Result;
  std::string Error;
};

// Compiles the main program into the host's interpreter and runs it; the text of its result.
inline TRun RunProgram(TObjDebugMacro& host, const std::vector<std::string>& lines) {
  TMacro* m = host.Macro();
  m->SetMacros(lines);
  EXPECT_EQ(m->ErrorNum(), 0) << "compiling: " << m->ErrorMessage();
  Variant value;
  const bool ok = m->RunFunc(value);
  return {ok, value.IsEmpty() ? std::string() : value.AsString(), ok ? std::string() : m->ErrorMessage()};
}

// The one-line program RETURN <expression>.
inline TRun Eval(TObjDebugMacro& host, const std::string& expression) {
  return RunProgram(host, {"RETURN " + expression});
}

// Points the system's template folder at <temp>/sys/ and its work folder at <temp>/work/ (with
// «模板» below it) for one test, and back after it.
class TSysFoldersTest : public ::testing::Test {
protected:
  void SetUp() override {
    OldMb = SysDir().MbDef();
    OldWork = SysDir().Work();
    SysDir().SetMbDef(Dir.Path() + "/sys/");
    SysDir().SetWork(Dir.Path() + "/work/");
    std::filesystem::create_directories(Dir.Path() + "/sys");
    std::filesystem::create_directories(Dir.Path() + "/work/模板");
  }
  void TearDown() override {
    SysDir().SetMbDef(OldMb);
    SysDir().SetWork(OldWork);
  }
  // Makes a small file at `rel` below the temporary folder, with its folders.
  void Touch(const std::string& rel) {
    std::filesystem::path p = Dir.Path() + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    testing_support::WriteTextFile(p.string(), "x");
  }
  testing_support::TempFolder Dir;
  std::string OldMb, OldWork;
};

}  // namespace shell_testing
