// Chart definitions of data-bound report cells: the chart record TChartInfo (kind, titles,
// axes, legend, data source, service address) with its second series TLineBarChart. Both keep
// the packet stream form and the XML form (child elements; empty texts, zeros and false are
// left out, Booleans written "TRUE").
#pragma once

#include <cstdint>
#include <string>

#include "base/core/records/RecordFields.h"

// The second series of a line and bar chart.
class TLineBarChart : public TFieldRecord<TLineBarChart> {
  LUMTREX_CLASS(TLineBarChart, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("DataSource2", &Self::DataSource2);
    v.Elem("Yname2", &Self::Yname2);
    v.Elem("GroupType2", &Self::GroupType2);
    v.Elem("Ynode2", &Self::Ynode2);
  }

  std::string DataSource2;
  std::string Yname2;
  int32_t GroupType2 = 0;
  std::string Ynode2;
};

class TChartInfo : public TFieldRecord<TChartInfo> {
  LUMTREX_CLASS(TChartInfo, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("ChartType", &Self::ChartType);
    v.Elem("Title", &Self::Title);
    v.Elem("SubTitle", &Self::SubTitle);
    v.Elem("TitleX", &Self::TitleX);
    v.Elem("TitleY", &Self::TitleY);
    v.Elem("ShowLb", &Self::ShowLb);
    v.Elem("DataSource", &Self::DataSource);
    v.Elem("DataGroupType", &Self::DataGroupType);
    v.Elem("Width", &Self::Width);
    v.Elem("Height", &Self::Height);
    v.Elem("Xnode", &Self::Xnode);
    v.Elem("Xname", &Self::Xname);
    v.Elem("Rotate", &Self::Rotate);
    v.Elem("Ynode", &Self::Ynode);
    v.Elem("Yname", &Self::Yname);
    v.Elem("Showlegend", &Self::Showlegend);
    v.Elem("LegendX", &Self::LegendX);
    v.Elem("LegendY", &Self::LegendY);
    v.Packet("LineBarInfo", &Self::LineBarInfo);
    v.Elem("SvrURL", &Self::SvrURL);
  }

  // "Line", "Bar", "Pie" or "Map".
  std::string ChartType;
  std::string Title;
  std::string SubTitle;
  // "left", "center", "right".
  std::string TitleX;
  std::string TitleY;
  bool ShowLb = false;
  std::string DataSource;
  // 0 List, 1 Group, 2 Detail.
  int32_t DataGroupType = 0;
  std::string Width;
  std::string Height;
  std::string Xnode;
  std::string Xname;
  // Angle of the X-axis labels in degrees.
  int32_t Rotate = 0;
  std::string Ynode;
  std::string Yname;
  bool Showlegend = false;
  // "left", "center", "right" / "top", "center", "bottom".
  std::string LegendX;
  std::string LegendY;
  TLineBarChart LineBarInfo;
  std::string SvrURL;
};
