// The node tree of the tree group: nodes with a caption, an entry of the group as their data
// and an expanded state, in a forest under one hidden root. The group builds and edits it;
// the tree view only shows it and reports the user's actions on its nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGroupTableRec;

class TGroupTreeNode {
public:
  std::string Text;
  TGroupTableRec* Data = nullptr;  // the entry (owned by the group)
  bool Expanded = false;

  // The parent node; none for a top-level node.
  TGroupTreeNode* Parent() const noexcept;
  // 0 for a top-level node.
  int Level() const noexcept;
  int Count() const noexcept { return static_cast<int>(FChildren.size()); }
  TGroupTreeNode* Item(int index) const { return FChildren[static_cast<size_t>(index)].get(); }
  bool HasChildren() const noexcept { return !FChildren.empty(); }
  // The position among its siblings.
  int Index() const noexcept;
  TGroupTreeNode* GetNextSibling() const noexcept;
  TGroupTreeNode* GetPrevSibling() const noexcept;
  // Whether `ancestor` is this node's parent, grandparent, ...
  bool HasAsParent(const TGroupTreeNode* ancestor) const noexcept;

private:
  friend class TGroupTreeNodes;
  TGroupTreeNode* FParent = nullptr;  // the hidden root for top-level nodes
  std::vector<std::unique_ptr<TGroupTreeNode>> FChildren;
};

class TGroupTreeNodes {
public:
  TGroupTreeNodes();

  // A node as the last sibling of `sibling` (the last top-level node when none).
  TGroupTreeNode* Add(TGroupTreeNode* sibling, const std::string& text, TGroupTableRec* data);
  // A node as the last child of `parent` (top level when none).
  TGroupTreeNode* AddChild(TGroupTreeNode* parent, const std::string& text, TGroupTableRec* data);
  // A node as the first child of `parent` (top level when none).
  TGroupTreeNode* AddChildFirst(TGroupTreeNode* parent, const std::string& text, TGroupTableRec* data);
  // A node before `sibling` (the last top-level node when none).
  TGroupTreeNode* Insert(TGroupTreeNode* sibling, const std::string& text, TGroupTableRec* data);
  // Frees the node with its subtree; the selection goes with them.
  void Delete(TGroupTreeNode* node);
  // Moves the node with its subtree before `target`, as target's sibling. Nothing when target is
  // the node or lies in its subtree.
  void MoveBefore(TGroupTreeNode* node, TGroupTreeNode* target);
  void Clear();

  // Top-level nodes.
  int TopCount() const noexcept { return FRoot.Count(); }
  TGroupTreeNode* Top(int index) const { return FRoot.Item(index); }
  // Every node in tree order (parents before their children).
  std::vector<TGroupTreeNode*> InOrder() const;
  TGroupTreeNode* First() const noexcept { return FRoot.HasChildren() ? FRoot.Item(0) : nullptr; }
  // The next and previous node in tree order; none at the ends.
  TGroupTreeNode* GetNext(const TGroupTreeNode* node) const noexcept;
  TGroupTreeNode* GetPrev(const TGroupTreeNode* node) const noexcept;
  // The node whose data is the entry; none when it has none.
  TGroupTreeNode* FindByData(const TGroupTableRec* entry) const;
  // Expands every node.
  void FullExpand();
  bool Contains(const TGroupTreeNode* node) const noexcept;

  TGroupTreeNode* Selected = nullptr;

private:
  TGroupTreeNode* Place(TGroupTreeNode* parent, int index, const std::string& text, TGroupTableRec* data);
  TGroupTreeNode FRoot;
};
