// A child table for the group and dialog tests whose view is a label showing its text, docked
// as the grid views dock.
#pragma once

#include <QLabel>

#include "base/core/streams/Streams.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "tables/ui/ViewDocking.h"

class TLabelView : public QLabel, public ITableView {
public:
  explicit TLabelView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background: white; border: 1px solid #c0c0c0;"));
  }
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override { DockWidgetInto(this, site); }
};

class TLabelTable : public TBaseTable {
  LUMTREX_CLASS(TLabelTable, TBaseTable)
public:
  static constexpr int32_t kTableType = 39201;
  explicit TLabelTable(TDoc* doc) : TBaseTable(doc) {
    Head.FileID = "LABELTBL";
    Head.Name = "标签表";
    TableName = "LABEL";
    SetTableType(kTableType);
  }
  static TObject* CreateInstance(TObject* owner) { return new TLabelTable(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "标签表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  std::string Text;
  QLabel* Label() const { return dynamic_cast<QLabel*>(View()); }

  std::unique_ptr<ITableView> CreateView(ITableView* owner) override {
    return std::make_unique<TLabelView>(dynamic_cast<QWidget*>(owner));
  }
  void FormView() override {
    if (QLabel* label = Label()) label->setText(QString::fromStdString(Text));
  }
  void SaveToStream(TStream& s) const override {
    TBaseTable::SaveToStream(s);
    StreamWriteStr(s, Text);
  }
  void LoadFromStream(TStream& s) override {
    TBaseTable::LoadFromStream(s);
    StreamReadStr(s, Text);
  }
};
