// Test pages and documents for the document framework's tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/core/records/DataPacket.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/Project.h"

// A page with one record after the base fields, so tests see how records inside a page are
// read.
class TTestPage : public TDataPageBase {
  LUMTREX_CLASS(TTestPage, TDataPageBase)
public:
  static constexpr int32_t kType = 91001;
  explicit TTestPage(TDoc* doc) : TDataPageBase(doc) {
    Head.FileID = "TSTPG";
    SetTableType(kType);
  }
  static TObject* CreateInstance(TObject* owner) { return new TTestPage(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "测试表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  TDataPacket Record;
  int32_t Marker = 0;  // written after the record, to see where its reading ended
  int Recalcs = 0;
  std::vector<int32_t> Received;  // message codes seen by DispatchMsg

  void SaveToStream(TStream& s) const override {
    TDataPageBase::SaveToStream(s);
    const_cast<TDataPacket&>(Record).SaveToStream(s);
    StreamWriteInt(s, Marker);
  }
  void LoadFromStream(TStream& s) override {
    TDataPageBase::LoadFromStream(s);
    Record.LoadFromStream(s);
    StreamReadInt(s, Marker);
  }
  void ReCalcTable() override { ++Recalcs; }
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& m) override {
    Received.push_back(m.msg);
    return TDataPageBase::DispatchMsg(sender, m);
  }
};

// A page class with sub-tables (frames hold their sub-tables this way).
class TTestFramePage : public TTestPage {
  LUMTREX_CLASS(TTestFramePage, TTestPage)
public:
  explicit TTestFramePage(TDoc* doc) : TTestPage(doc) { SetTableType(91002); }
  static TObject* CreateInstance(TObject* owner) {
    return new TTestFramePage(ObjectAs<TDoc>(owner));
  }
  std::vector<std::unique_ptr<TDataPageBase>> Subs;
  TDataPageBase* GetSubTable(int i) override {
    return i >= 0 && i < static_cast<int>(Subs.size()) ? Subs[i].get() : nullptr;
  }
  int32_t GetTableCount() override { return static_cast<int32_t>(Subs.size()); }
};

// A document with a helper that adds test pages.
class TTestDoc : public TDoc {
  LUMTREX_CLASS(TTestDoc, TDoc)
public:
  explicit TTestDoc(TAllDoc* owner = nullptr) : TDoc(owner) {}
  static TObject* CreateInstance(TObject* owner) { return new TTestDoc(ObjectAs<TAllDoc>(owner)); }
  TTestPage* AddTestPage(const std::string& name, int32_t level = -1) {
    auto page = std::make_unique<TTestPage>(this);
    page->TableName = name;
    page->SetCalcLevel(level);
    return static_cast<TTestPage*>(AddPage(std::move(page)));
  }
};
