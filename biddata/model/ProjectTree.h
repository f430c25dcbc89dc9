// A document's place in the project tree of its document set, which keeps the tree as a list in
// order with a Level per document.
#pragma once

class TDoc;

// The project-tree parent of a document of a document set: going backwards from its position,
// the first document of a lower Level; none found (or no set): the document itself when its
// Level is 0, else none.
TDoc* GetParentDoc(TDoc* Doc);
// The total-project document above a document (itself included): going backwards from its
// position, the first one of Level 0; none when there is none or the document has no set.
TDoc* GetRootDoc(TDoc* Doc);
