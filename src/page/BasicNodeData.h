// The data of one node of the book tree view: what the node shows, what it stands for and its kind.
#pragma once

#include <QString>

#include <cstdint>

// Node types of the book tree view.
constexpr int32_t ntRoot = 0;
constexpr int32_t ntBook = 1;
constexpr int32_t ntSection = 2;
constexpr int32_t ntPage = 3;

class TBasicNodeData {
 public:
  TBasicNodeData(const QString& caption, int32_t code, int32_t nodeType)
      : Caption(caption), Code(code), NodeType(nodeType) {}
  virtual ~TBasicNodeData() = default;
  TBasicNodeData(const TBasicNodeData&) = delete;
  TBasicNodeData& operator=(const TBasicNodeData&) = delete;

  virtual QString GetCaption() const { return Caption; }

  QString Caption;
  int32_t Code;
  int32_t NodeType;
};
