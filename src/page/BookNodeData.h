// The node data of books, sections and pages in the book tree view: a number text shown before the
// caption, the numbering word that produces it (the book index's rules) and a style value.
#pragma once

#include "page/BasicNodeData.h"

class TVirtualStringTree;
struct TVirtualNode;

class TBaseBookNode : public TBasicNodeData {
 public:
  using TBasicNodeData::TBasicNodeData;
  // "number caption" once numbered, else the caption.
  QString GetCaption() const override;
  // Numbers the node's children by their numbering words, with this node's number in front (the tree view
  // always puts it there, whatever bit 9 says), and their children in turn. Pages get no number.
  void NumberChildren(TVirtualStringTree* tree, TVirtualNode* node);

  QString NumberText;
  uint32_t Numbering = 0;
  int32_t Style = 0;
};

class TBookNode : public TBaseBookNode {
 public:
  TBookNode(const QString& caption, int32_t code) : TBaseBookNode(caption, code, ntBook) {}
};

class TSectNode : public TBaseBookNode {
 public:
  TSectNode(const QString& caption, int32_t code, uint32_t numbering, int32_t style) : TBaseBookNode(caption, code, ntSection) {
    Numbering = numbering;
    Style = style;
  }
};

class TPageNode : public TBaseBookNode {
 public:
  TPageNode(const QString& caption, int32_t code, int32_t block) : TBaseBookNode(caption, code, ntPage), Block(block) {}
  int32_t Block;
};
