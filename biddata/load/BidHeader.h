// The header of the bid file that is open (TPrjInfoMgr): the project's identity and parties,
// the data standard, the pricing data type, the tender parameters and fee rates, and the
// project tree of the file (TZivGcTreeRec entries: the total project, its single projects and
// their unit projects, each with the internal file that holds it). The pre-check fills it from
// the root element of the "Project" XML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "platform/xml/XmlDom.h"
#include "tables/records/StrRec.h"

namespace platform {
class ZipArchive;
}

// Kinds of a project-tree entry.
inline constexpr int32_t kGcTypeTotal = 1;
inline constexpr int32_t kGcTypeSingle = 2;
inline constexpr int32_t kGcTypeUnit = 3;
// Image indices of an entry whose file is present or missing.
inline constexpr int32_t kGcImageFilePresent = 4;
inline constexpr int32_t kGcImageFileMissing = 1;

// One entry of the project tree, a tree-table row: its level (`deep`) is the depth in the tree
// (1 for the total project), its ImageIndex 4 for a present file and 1 for a missing one. As a
// grid row: column 0 GcName, 1 FileName, 2 FileExists as "TRUE"/"FALSE"; no column is editable.
class TZivGcTreeRec : public TFieldRecord<TZivGcTreeRec, TAdvStrRec> {
  LUMTREX_CLASS(TZivGcTreeRec, TAdvStrRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("GcName", &Self::GcName);
    v.Elem("FileName", &Self::FileName);
    v.Elem("FileExists", &Self::FileExists);
    v.Elem("GcType", &Self::GcType);
  }

  // The text of a grid column (0 to 2); empty for others.
  std::string GetValue(int32_t col) const override;
  // Column 2 takes "TRUE", "T" or "是" in any case as true, anything else as false; columns 0
  // and 1 take the text; others nothing.
  void SetValue(int32_t col, const std::string& text) override;
  // Always false: the tree is read only.
  bool EnableEdit(int32_t col) override;

  std::string GcName;       // the project's name
  std::string FileName;     // the bid file (total project) or the internal file's name
  bool FileExists = false;  // the archive holds the internal file
  int32_t GcType = 0;       // 1 total, 2 single, 3 unit project
};

// The project tree: TZivGcTreeRec entries in document order.
class TZivGcTree : public TNorDataList {
  LUMTREX_CLASS(TZivGcTree, TNorDataList)
public:
  TZivGcTree();
  TZivGcTreeRec* Item(int32_t index) const { return ItemAs<TZivGcTreeRec>(index); }
};

class TPrjInfoMgr : public TFieldRecord<TPrjInfoMgr> {
  LUMTREX_CLASS(TPrjInfoMgr, TDataPacket)
public:
  template <class V>
  static void Fields(V& v);

  // Fills the header from the root element `DataNode` of the project XML; clears nothing first
  // and leaves FileName alone. The internal files are looked up in `archive` when given (the
  // archive `FileName` already open), else in the file, which then raises platform::EZipError
  // when it cannot be read.
  void SetDataFromXmlNode(platform::XmlNode DataNode, const std::string& FileName,
                          const platform::ZipArchive* archive = nullptr);
  // Empties the tree, then CycleXmlNodeData.
  void GetGcTreeFromXmlNode(platform::XmlNode DataNode, const std::string& FileName);
  // TransNodeData on the node, then on every descendant in document order.
  virtual void CycleXmlNodeData(platform::XmlNode DataNode, const std::string& FileName);
  // The per-node rule: tree entries, tender parameters and fee rates.
  virtual void TransNodeData(platform::XmlNode DataNode, const std::string& FileName);
  // The number of ancestors of the node named "建设项目", "单项工程" or "单位工程".
  static int32_t GetDocLevel(platform::XmlNode DataNode);

  std::string FileName, Xmbh, Xmmc, Bdmc, Jsdw, Gcdd, Gcgm, Bzmc, Bbh, Jjbz, Jjlx;
  TZivGcTree GcTree;
  std::string Qyzzjgdm, zjzxr, Zjzxfr, Bzr, Fhr, Shry, Bzrq;
  std::string Zbr, Zbfr, Zbdljg, Zbgq, Zbkzj;
  std::string Tbr, Tbfr, Tbgq, Tbzj;
  std::string Fbr, Cbr, Jszj, Xzzj;
  std::string Jqm, IPdz, Rjmc, Rjbb, Cjsj, Rjbh;
  std::string PBBF, DJYLBZ, AFBFXBPHBZ, BFBFXBPHBZ, CSBPHBZ, ZJBPHBZ, PCHDBZ, ZCBFWJSBZ,
      GFFLJSBZ;
  std::string YLBXFL, SYeBXFL, YiLBXFL, GSBXFL, SYuBXFL, ZFGJJFL;
  bool GetParam = false;  // a "招标参数" or "规费费率" node was read

private:
  void AddTreeEntry(platform::XmlNode node, const std::string& bidFile, int32_t level,
                    int32_t type, const std::string& name, const std::string& file,
                    bool exists);
  // The archive's entry names in lower case, read once per fill.
  bool HasEntry(const std::string& bidFile, std::string_view entry);
  std::string FEntriesOf;
  std::vector<std::string> FEntries;
  const platform::ZipArchive* FArchive = nullptr;  // the open archive of a fill
};

template <class V>
void TPrjInfoMgr::Fields(V& v) {
  v.Elem("FileName", &Self::FileName);
  v.Elem("Xmbh", &Self::Xmbh);
  v.Elem("Xmmc", &Self::Xmmc);
  v.Elem("Bdmc", &Self::Bdmc);
  v.Elem("Jsdw", &Self::Jsdw);
  v.Elem("Gcdd", &Self::Gcdd);
  v.Elem("Gcgm", &Self::Gcgm);
  v.Elem("Bzmc", &Self::Bzmc);
  v.Elem("Bbh", &Self::Bbh);
  v.Elem("Jjbz", &Self::Jjbz);
  v.Elem("Jjlx", &Self::Jjlx);
  v.List("GcTree", &Self::GcTree);
  v.Elem("Qyzzjgdm", &Self::Qyzzjgdm);
  v.Elem("zjzxr", &Self::zjzxr);
  v.Elem("Zjzxfr", &Self::Zjzxfr);
  v.Elem("Bzr", &Self::Bzr);
  v.Elem("Fhr", &Self::Fhr);
  v.Elem("Shry", &Self::Shry);
  v.Elem("Bzrq", &Self::Bzrq);
  v.Elem("Zbr", &Self::Zbr);
  v.Elem("Zbfr", &Self::Zbfr);
  v.Elem("Zbdljg", &Self::Zbdljg);
  v.Elem("Zbgq", &Self::Zbgq);
  v.Elem("Zbkzj", &Self::Zbkzj);
  v.Elem("Tbr", &Self::Tbr);
  v.Elem("Tbfr", &Self::Tbfr);
  v.Elem("Tbgq", &Self::Tbgq);
  v.Elem("Tbzj", &Self::Tbzj);
  v.Elem("Fbr", &Self::Fbr);
  v.Elem("Cbr", &Self::Cbr);
  v.Elem("Jszj", &Self::Jszj);
  v.Elem("Xzzj", &Self::Xzzj);
  v.Elem("Jqm", &Self::Jqm);
  v.Elem("IPdz", &Self::IPdz);
  v.Elem("Rjmc", &Self::Rjmc);
  v.Elem("Rjbb", &Self::Rjbb);
  v.Elem("Cjsj", &Self::Cjsj);
  v.Elem("Rjbh", &Self::Rjbh);
  v.Elem("PBBF", &Self::PBBF);
  v.Elem("DJYLBZ", &Self::DJYLBZ);
  v.Elem("AFBFXBPHBZ", &Self::AFBFXBPHBZ);
  v.Elem("BFBFXBPHBZ", &Self::BFBFXBPHBZ);
  v.Elem("CSBPHBZ", &Self::CSBPHBZ);
  v.Elem("ZJBPHBZ", &Self::ZJBPHBZ);
  v.Elem("PCHDBZ", &Self::PCHDBZ);
  v.Elem("ZCBFWJSBZ", &Self::ZCBFWJSBZ);
  v.Elem("GFFLJSBZ", &Self::GFFLJSBZ);
  v.Elem("YLBXFL", &Self::YLBXFL);
  v.Elem("SYeBXFL", &Self::SYeBXFL);
  v.Elem("YiLBXFL", &Self::YiLBXFL);
  v.Elem("GSBXFL", &Self::GSBXFL);
  v.Elem("SYuBXFL", &Self::SYuBXFL);
  v.Elem("ZFGJJFL", &Self::ZFGJJFL);
  v.Elem("GetParam", &Self::GetParam);
}

// The program's shared header (created on first use; the main window owns its lifetime).
TPrjInfoMgr& PrjInfoMgr();
