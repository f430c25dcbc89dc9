#include "tables/groups/GroupTreeNodes.h"

#include <algorithm>

// -- TGroupTreeNode ------------------------------------------------------------------------------

TGroupTreeNode* TGroupTreeNode::Parent() const noexcept {
  return FParent && FParent->FParent ? FParent : nullptr;
}

int TGroupTreeNode::Level() const noexcept {
  int level = 0;
  for (const TGroupTreeNode* p = Parent(); p; p = p->Parent()) ++level;
  return level;
}

int TGroupTreeNode::Index() const noexcept {
  if (!FParent) return -1;
  const auto& siblings = FParent->FChildren;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

TGroupTreeNode* TGroupTreeNode::GetNextSibling() const noexcept {
  const int i = Index();
  return i >= 0 && i + 1 < FParent->Count() ? FParent->Item(i + 1) : nullptr;
}

TGroupTreeNode* TGroupTreeNode::GetPrevSibling() const noexcept {
  const int i = Index();
  return i > 0 ? FParent->Item(i - 1) : nullptr;
}

bool TGroupTreeNode::HasAsParent(const TGroupTreeNode* ancestor) const noexcept {
  for (const TGroupTreeNode* p = Parent(); p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
}

// -- TGroupTreeNodes -----------------------------------------------------------------------------

TGroupTreeNodes::TGroupTreeNodes() = default;

TGroupTreeNode* TGroupTreeNodes::Place(TGroupTreeNode* parent, int index, const std::string& text,
                                       TGroupTableRec* data) {
  auto node = std::make_unique<TGroupTreeNode>();
  node->Text = text;
  node->Data = data;
  node->FParent = parent;
  index = std::clamp(index, 0, parent->Count());
  return parent->FChildren.insert(parent->FChildren.begin() + index, std::move(node))->get();
}

TGroupTreeNode* TGroupTreeNodes::Add(TGroupTreeNode* sibling, const std::string& text, TGroupTableRec* data) {
  TGroupTreeNode* parent = sibling ? sibling->FParent : &FRoot;
  return Place(parent, parent->Count(), text, data);
}

TGroupTreeNode* TGroupTreeNodes::AddChild(TGroupTreeNode* parent, const std::string& text, TGroupTableRec* data) {
  TGroupTreeNode* p = parent ? parent : &FRoot;
  return Place(p, p->Count(), text, data);
}

TGroupTreeNode* TGroupTreeNodes::AddChildFirst(TGroupTreeNode* parent, const std::string& text,
                                               TGroupTableRec* data) {
  return Place(parent ? parent : &FRoot, 0, text, data);
}

TGroupTreeNode* TGroupTreeNodes::Insert(TGroupTreeNode* sibling, const std::string& text, TGroupTableRec* data) {
  if (!sibling) return Place(&FRoot, FRoot.Count(), text, data);
  return Place(sibling->FParent, sibling->Index(), text, data);
}

void TGroupTreeNodes::Delete(TGroupTreeNode* node) {
  if (!node || !node->FParent) return;
  if (Selected == node || (Selected && Selected->HasAsParent(node))) Selected = nullptr;
  auto& siblings = node->FParent->FChildren;
  siblings.erase(siblings.begin() + node->Index());
}

void TGroupTreeNodes::MoveBefore(TGroupTreeNode* node, TGroupTreeNode* target) {
  if (!node || !target || node == target || target->HasAsParent(node)) return;
  auto& from = node->FParent->FChildren;
  std::unique_ptr<TGroupTreeNode> moved = std::move(from[static_cast<size_t>(node->Index())]);
  from.erase(std::find(from.begin(), from.end(), nullptr));
  TGroupTreeNode* parent = target->FParent;
  moved->FParent = parent;
  parent->FChildren.insert(parent->FChildren.begin() + target->Index(), std::move(moved));
}

void TGroupTreeNodes::Clear() {
  Selected = nullptr;
  FRoot.FChildren.clear();
}

namespace {
void Collect(const TGroupTreeNode& node, std::vector<TGroupTreeNode*>& out) {
  for (int i = 0; i < node.Count(); ++i) {
    out.push_back(node.Item(i));
    Collect(*node.Item(i), out);
  }
}
}  // namespace

std::vector<TGroupTreeNode*> TGroupTreeNodes::InOrder() const {
  std::vector<TGroupTreeNode*> out;
  Collect(FRoot, out);
  return out;
}

TGroupTreeNode* TGroupTreeNodes::GetNext(const TGroupTreeNode* node) const noexcept {
  if (!node) return nullptr;
  if (node->HasChildren()) return node->Item(0);
  for (const TGroupTreeNode* n = node; n; n = n->Parent())
    if (TGroupTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

TGroupTreeNode* TGroupTreeNodes::GetPrev(const TGroupTreeNode* node) const noexcept {
  if (!node) return nullptr;
  TGroupTreeNode* prev = node->GetPrevSibling();
  if (!prev) return node->Parent();
  while (prev->HasChildren()) prev = prev->Item(prev->Count() - 1);
  return prev;
}

TGroupTreeNode* TGroupTreeNodes::FindByData(const TGroupTableRec* entry) const {
  if (!entry) return nullptr;
  for (TGroupTreeNode* node : InOrder())
    if (node->Data == entry) return node;
  return nullptr;
}

void TGroupTreeNodes::FullExpand() {
  for (TGroupTreeNode* node : InOrder()) node->Expanded = true;
}

bool TGroupTreeNodes::Contains(const TGroupTreeNode* node) const noexcept {
  if (!node) return false;
  for (TGroupTreeNode* n : InOrder())
    if (n == node) return true;
  return false;
}
