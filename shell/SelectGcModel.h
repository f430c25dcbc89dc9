// The project selection of SELECTGC and SELECTGCLIST without its window: the documents of a
// project as a tree whose nodes carry a tick state, the options read from the temporary
// attribute "DOCSELTMPATTRIBSNAME", and what clicks, keys, tick-all and invert do. The dialog
// TSelectGcDLg (shell/ui) shows the model and passes the user's actions to it; the macro host
// opens the dialog through ISelectGcDialog, which tests replace by fakes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/objects/Interface.h"

class TAllDoc;
class TDoc;

// The attribute of the project and its documents that carries the dialog's options and the
// per-document flags; the dialog removes it when it closes.
inline constexpr const char* kDocSelTmpAttribsName = "DOCSELTMPATTRIBSNAME";
inline constexpr const char* kSelectGcCaption = "选择工程";
inline constexpr const char* kSelectGcSingleLabel = "选中需要的工程后点击“确定”按钮";
inline constexpr const char* kSelectGcListLabel = "勾选需要的工程后点击“确定”按钮";

// The state of a node (its state picture).
enum TSelectGcState : int32_t {
  sgsNoBox = 0,     // single choice
  sgsTicked = 1,
  sgsUnticked = 2,
  sgsPartly = 3,    // a parent whose children differ
  sgsLocked = 4,    // cannot change
};

class TSelectGcModel {
public:
  // The indent of one tree level and the size of the state picture, in pixels.
  static constexpr int kIndent = 19;
  static constexpr int kBoxSize = 19;

  struct TNode {
    TDoc* Doc = nullptr;
    std::string Text;           // the document's name
    int32_t Parent = -1;        // index of the parent node; -1 for a root
    int32_t Level = 0;          // depth in the tree (0 for a root)
    int32_t State = sgsNoBox;   // TSelectGcState
    int32_t Tick = sgsNoBox;    // own tick value, which a toggle flips between 1 and 2
    std::vector<int32_t> Children;
  };

  // Options as after creation: multiple choice with sub-trees and parents following a tick,
  // every node ticked at first, OK only with a tick.
  TSelectGcModel() = default;
  // Once a project was loaded, removes "DOCSELTMPATTRIBSNAME" from it and from every document.
  ~TSelectGcModel();
  TSelectGcModel(const TSelectGcModel&) = delete;
  TSelectGcModel& operator=(const TSelectGcModel&) = delete;

  // -- Options -------------------------------------------------------------------------------
  // Reads NAME=value pairs (Caption, LabelTxt, MuchSelect, CanNoSelected, AutoSelChild,
  // AutoChangeParentSel, DefaultSelect, CkCap, CkDef, EditCap, EditTxt); names ignore case.
  void ApplyOptions(std::string_view text);
  // The options end step, always run last: tick links and popup menu with multiple choice only,
  // the label panel only with a label text, OK as it is or when nothing needs ticking.
  void EndOptions();

  bool MuchSelect = true;
  bool AutoSelChild = true;
  bool AutoChangeParentSel = true;
  bool CanNoSelected = false;
  bool DefaultSelect = true;
  std::string EnTableName;
  std::string Caption = kSelectGcCaption;
  std::string LabelText = kSelectGcCaption;
  std::string CheckCaption;   // the extra check box, shown when not empty
  bool CheckDefault = false;
  std::string EditCaption;    // the extra edit, shown when not empty and there is no check box
  std::string EditText;

  // What the window shows (set by EndOptions).
  bool TickLinksShown = false;   // Panel2: "全选", "反选"
  bool LabelPanelShown = false;  // Panel3 with Label1
  bool PopupAttached = false;
  bool CheckShown() const { return !CheckCaption.empty(); }
  bool EditShown() const { return CheckCaption.empty() && !EditCaption.empty(); }

  // -- The tree ------------------------------------------------------------------------------
  // Fills the tree from the project's documents in order (IsGCMode): hidden documents (IsHide
  // "1") are left out and their sub-documents hang under the nearest shown node; states as the
  // options and the flags ISSel and IsLock say; then the parents of ticked nodes are updated,
  // the first node is selected and OK is enabled when a node is ticked.
  void LoadProject(TAllDoc* project);
  // Single choice: the node of the document whose key (DocNameID) is `key`, else the first node,
  // becomes the selected one and OK is enabled; an empty key changes nothing.
  void SelectByKey(std::string_view key);

  bool IsGCMode() const noexcept { return FProject != nullptr; }
  TAllDoc* Project() const noexcept { return FProject; }
  const std::vector<TNode>& Nodes() const noexcept { return FNodes; }
  const TNode& Node(int32_t index) const { return FNodes.at(static_cast<size_t>(index)); }
  bool ShowLines() const noexcept { return FShowLines; }
  // The selected node; -1 for none.
  int32_t Selected() const noexcept { return FSelected; }
  void SetSelected(int32_t index) noexcept;
  bool OkEnabled() const noexcept { return FOkEnabled; }

  // -- What the user does --------------------------------------------------------------------
  // Whether the point (x from the left of the node's row, y from its top) lies in the node's
  // state picture: x from (level + 1) × indent to 19 further, y from 0 to 19.
  bool InBox(int32_t index, int x, int y) const;
  // A click on a node at that point: with multiple choice toggles a node that is not locked when
  // the point lies in its box; with single choice a node that is not locked enables OK. The node
  // becomes the selected one. True when a tick changed.
  bool Click(int32_t index, int x, int y);
  // A double click: answers true when the node has children (the window expands it); a leaf
  // that is not locked is toggled with multiple choice. With single choice nothing changes.
  bool DoubleClick(int32_t index);
  // Space: toggles the selected node (nothing without one or on a locked node).
  void Space();
  // Flips the node's own tick, gives it as state (sub-tree and parents as the options say) and
  // updates OK. A locked node stays as it is.
  void Toggle(int32_t index);
  // The node and every node below it get state and tick 1 (selected) or 2; locked nodes are
  // skipped.
  void SetNodeSelected(int32_t index, bool selected);
  // "全选" (Ctrl+A, multiple choice only): every node not locked ticked.
  void TickAll();
  // "反选" (Ctrl+Q, multiple choice only): ticked and unticked swap; every own tick := state.
  void Invert();
  // The parents of the node, up to the root, take the bitwise OR of their unlocked children's
  // states; a locked parent keeps its state.
  void UpdateParents(int32_t index);
  // OK is enabled when a node is ticked, else as CanNoSelected.
  void UpdateOk();

  // -- Results -------------------------------------------------------------------------------
  // The name and document of every ticked node, in tree order.
  std::vector<std::pair<std::string, TDoc*>> TickedDocs() const;
  // The extra input text: " ", then "CK=1," when the check box is ticked, then EDIT="text" when
  // the edit holds text.
  static std::string ExtraText(bool checked, const std::string& editText);

private:
  TAllDoc* FProject = nullptr;
  std::vector<TNode> FNodes;
  bool FShowLines = false;
  int32_t FSelected = -1;
  bool FOkEnabled = false;
};

// The dialog as the macro host opens it. The Qt dialog registers its implementation in the
// service container under kSelectGcDialogKey; without one every selection is cancelled.
class ISelectGcDialog : public virtual IInterface {
public:
  LUMTREX_INTERFACE(ISelectGcDialog, IInterface, "{5B0C6C1E-3F86-4E0B-9C57-0F2C8E9A4D21}")
  // Single choice of one document of the project, the document with that key preselected; the
  // chosen document, or none when cancelled.
  virtual TDoc* ShowSelectProject(TAllDoc* project, const std::string& docKey) = 0;
  // Ticks of several documents: on OK `list` holds the name and document of every ticked node
  // in tree order, `extraText` the extra input text, and the answer is the count; on Cancel the
  // list stays empty and the answer is 0.
  virtual int32_t ShowSelectProjectList(TAllDoc* project, std::vector<std::pair<std::string, TDoc*>>& list,
                                        std::string& extraText) = 0;
};
inline constexpr const char* kSelectGcDialogKey = "SelectGcDlg";
