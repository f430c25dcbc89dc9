#include "shell/SelectGcModel.h"

#include <algorithm>

#include "doc/model/Project.h"
#include "macro/lang/ParserHelpers.h"

namespace {

// The value of NAME in a pair text; empty when the name is missing.
std::string Option(std::string_view text, std::string_view name) {
  std::string value;
  FindAssignedValue(name, text, value);
  return value;
}

}  // namespace

TSelectGcModel::~TSelectGcModel() {
  if (!FProject) return;
  FProject->SetAttrib(kDocSelTmpAttribsName, "");
  for (int32_t i = 0; i < FProject->Count(); ++i)
    if (TDoc* doc = FProject->DocByIndex(i)) doc->SetAttrib(kDocSelTmpAttribsName, "");
}

// -- Options ------------------------------------------------------------------------------------

void TSelectGcModel::ApplyOptions(std::string_view text) {
  if (text.empty()) return;
  if (std::string v = Option(text, "Caption"); !v.empty()) Caption = v;
  if (std::string v = Option(text, "LabelTxt"); !v.empty()) LabelText = v;
  if (std::string v = Option(text, "MuchSelect"); !v.empty()) MuchSelect = v != "0";
  CanNoSelected = Option(text, "CanNoSelected") == "1";
  AutoSelChild = Option(text, "AutoSelChild") != "0";
  if (AutoSelChild) AutoChangeParentSel = Option(text, "AutoChangeParentSel") != "0";
  else AutoChangeParentSel = true;
  DefaultSelect = Option(text, "DefaultSelect") != "0";
  CheckCaption = Option(text, "CkCap");
  CheckDefault = Option(text, "CkDef") == "1";
  EditCaption = Option(text, "EditCap");
  EditText = Option(text, "EditTxt");
}

void TSelectGcModel::EndOptions() {
  TickLinksShown = MuchSelect;
  LabelPanelShown = !LabelText.empty();
  FOkEnabled = FOkEnabled || CanNoSelected;
  PopupAttached = MuchSelect;
}

// -- The tree -----------------------------------------------------------------------------------

void TSelectGcModel::LoadProject(TAllDoc* project) {
  FNodes.clear();
  FSelected = -1;
  FShowLines = false;
  FProject = project;
  if (!project) return;
  std::vector<int32_t> last;  // the last node shown per document level; -1 for none
  for (int32_t i = 0; i < project->Count(); ++i) {
    TDoc* doc = project->DocByIndex(i);
    if (!doc) continue;
    const std::string flags = doc->GetAttrib(kDocSelTmpAttribsName);
    const size_t level = static_cast<size_t>(std::max(doc->Level, 0));
    if (Option(flags, "IsHide") == "1") {
      // Its sub-documents hang under the nearest node shown above it.
      last.resize(level + 1, -1);
      for (size_t k = 1; k < last.size(); ++k)
        if (last[k] < 0) last[k] = last[k - 1];
      continue;
    }
    last.resize(level + 1, -1);
    TNode node;
    node.Doc = doc;
    node.Text = doc->Head.Name;
    node.Parent = level > 0 ? last[level - 1] : -1;
    node.Level = node.Parent >= 0 ? FNodes[static_cast<size_t>(node.Parent)].Level + 1 : 0;
    if (MuchSelect) node.State = DefaultSelect || Option(flags, "ISSel") != "0" ? sgsTicked : sgsUnticked;
    else node.State = sgsNoBox;
    if (Option(flags, "IsLock") == "1") node.State = sgsLocked;
    node.Tick = node.State;
    if (doc->Level >= 1) FShowLines = true;
    const int32_t index = static_cast<int32_t>(FNodes.size());
    if (node.Parent >= 0) FNodes[static_cast<size_t>(node.Parent)].Children.push_back(index);
    FNodes.push_back(std::move(node));
    last[level] = index;
  }
  if (MuchSelect)
    for (int32_t i = 0; i < static_cast<int32_t>(FNodes.size()); ++i)
      if (FNodes[static_cast<size_t>(i)].State == sgsTicked) UpdateParents(i);
  FSelected = FNodes.empty() ? -1 : 0;
  FOkEnabled = std::any_of(FNodes.begin(), FNodes.end(), [](const TNode& n) { return n.State == sgsTicked; });
}

void TSelectGcModel::SelectByKey(std::string_view key) {
  if (key.empty() || FNodes.empty()) return;
  auto it = std::find_if(FNodes.begin(), FNodes.end(), [&](const TNode& n) { return n.Doc->DocNameID() == key; });
  FSelected = it == FNodes.end() ? 0 : static_cast<int32_t>(it - FNodes.begin());
  FOkEnabled = true;
}

void TSelectGcModel::SetSelected(int32_t index) noexcept {
  FSelected = index >= 0 && index < static_cast<int32_t>(FNodes.size()) ? index : -1;
}

// -- What the user does -------------------------------------------------------------------------

bool TSelectGcModel::InBox(int32_t index, int x, int y) const {
  const int left = (Node(index).Level + 1) * kIndent;
  return x >= left && x < left + kBoxSize && y >= 0 && y < kBoxSize;
}

bool TSelectGcModel::Click(int32_t index, int x, int y) {
  if (index < 0 || index >= static_cast<int32_t>(FNodes.size())) return false;
  SetSelected(index);
  const bool locked = Node(index).State >= sgsLocked;
  if (!MuchSelect) {
    if (!locked) FOkEnabled = true;
    return false;
  }
  if (locked || !InBox(index, x, y)) return false;
  Toggle(index);
  return true;
}

bool TSelectGcModel::DoubleClick(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(FNodes.size())) return false;
  if (!Node(index).Children.empty()) return true;
  if (MuchSelect && Node(index).State < sgsLocked) Toggle(index);
  return false;
}

void TSelectGcModel::Space() {
  if (FSelected >= 0) Toggle(FSelected);
}

void TSelectGcModel::Toggle(int32_t index) {
  TNode& node = FNodes.at(static_cast<size_t>(index));
  if (node.State >= sgsLocked) return;
  node.Tick = node.Tick == sgsTicked ? sgsUnticked : sgsTicked;
  node.State = node.Tick;
  if (AutoSelChild && !node.Children.empty()) SetNodeSelected(index, node.Tick == sgsTicked);
  if (AutoChangeParentSel) UpdateParents(index);
  UpdateOk();
}

void TSelectGcModel::SetNodeSelected(int32_t index, bool selected) {
  const int32_t value = selected ? sgsTicked : sgsUnticked;
  const int32_t level = Node(index).Level;
  for (size_t i = static_cast<size_t>(index); i < FNodes.size(); ++i) {
    TNode& node = FNodes[i];
    if (i != static_cast<size_t>(index) && node.Level <= level) break;
    if (node.State >= sgsLocked) continue;
    node.State = node.Tick = value;
  }
}

void TSelectGcModel::TickAll() {
  if (!MuchSelect) return;
  for (TNode& node : FNodes)
    if (node.State < sgsLocked) node.State = node.Tick = sgsTicked;
  UpdateOk();
}

void TSelectGcModel::Invert() {
  if (!MuchSelect) return;
  for (TNode& node : FNodes) {
    if (node.State == sgsTicked) node.State = sgsUnticked;
    else if (node.State == sgsUnticked) node.State = sgsTicked;
    node.Tick = node.State;
  }
  UpdateOk();
}

// A parent none of whose children counts (all locked) keeps its state rather than losing its
// box.
void TSelectGcModel::UpdateParents(int32_t index) {
  for (int32_t parent = Node(index).Parent; parent >= 0; parent = Node(parent).Parent) {
    TNode& node = FNodes[static_cast<size_t>(parent)];
    if (node.State >= sgsLocked) continue;
    int32_t state = 0;
    for (int32_t child : node.Children)
      if (int32_t s = Node(child).State; s <= sgsPartly) state |= s;
    if (state != 0) node.State = state;
  }
}

void TSelectGcModel::UpdateOk() {
  FOkEnabled = CanNoSelected ||
               std::any_of(FNodes.begin(), FNodes.end(), [](const TNode& n) { return n.State == sgsTicked; });
}

// -- Results ------------------------------------------------------------------------------------

std::vector<std::pair<std::string, TDoc*>> TSelectGcModel::TickedDocs() const {
  std::vector<std::pair<std::string, TDoc*>> list;
  for (const TNode& node : FNodes)
    if (node.State == sgsTicked) list.emplace_back(node.Text, node.Doc);
  return list;
}

std::string TSelectGcModel::ExtraText(bool checked, const std::string& editText) {
  std::string text = " ";
  if (checked) text += "CK=1,";
  if (!editText.empty()) text += "EDIT=\"" + editText + "\"";
  return text;
}
