// The environment configuration: a tree of named objects, each with one property name and
// value, read once from "SysEnvCfg.XML" in the system folder at start-up and never written
// back. Lookups by object name ignore letter case and prefer shallower objects.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/core/records/RecordFields.h"

inline constexpr std::string_view kEnvConfigFile = "SysEnvCfg.XML";

// One object and its child objects.
class TEnvObjRecRec : public TFieldRecord<TEnvObjRecRec> {
  LUMTREX_CLASS(TEnvObjRecRec, TDataPacket)
public:
  TEnvObjRecRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("ObjName", &Self::ObjName);
    v.Elem("PrtyName", &Self::PrtyName);
    v.Elem("PrtyVal", &Self::PrtyVal);
    v.List("ChildPrtys", &Self::ChildPrtys);
  }

  std::string ObjName;    // the lookup key (letter case ignored)
  std::string PrtyName;
  std::string PrtyVal;
  TNorDataList ChildPrtys;  // of TEnvObjRecRec
};

// The top-level objects.
class TEnvManager : public TNorDataList {
  LUMTREX_CLASS(TEnvManager, TNorDataList)
public:
  // An empty list whose DefaultFile is the system folder's "SysEnvCfg.XML".
  TEnvManager();
  // Fills the list from `fileName` (see LoadConfigList: missing or malformed files leave it
  // empty, the latter logged).
  void LoadFile(const std::string& fileName);

  // The first top-level object named `objName` (ignoring case); else the first hit of the
  // search below each top-level object in order. None when absent. Not owned.
  TEnvObjRecRec* GetRecByObjName(std::string_view objName) const;
  // The same two passes over the children of `inRec`: direct children first, then the subtree
  // of each child in order. None for a none `inRec`.
  TEnvObjRecRec* GetRecByObjName(std::string_view objName, const TEnvObjRecRec* inRec) const;

  std::string DefaultFile;
};

// The shared configuration (EnvManager); made and loaded at start-up, an empty one on first
// use otherwise.
TEnvManager& EnvManager();
void CreateEnvManager();
void FreeEnvManager();
