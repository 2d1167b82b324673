// TCtrlElement: a light named object of a page that is not a drawn control (the table behind the table
// element is one). It keeps its own name of at most 128 characters, two option flags that nothing sets,
// and the element type it was made for.
#pragma once

#include "common/ListObject.h"

#include <QString>

#include <cstdint>

class TCtrlElement : public TBaseObject {
 public:
  static constexpr int kMaxName = 128;

  explicit TCtrlElement(int elementType) : FElementType(elementType) {}

  // Stores the name of the element, cut to its first 128 characters.
  void SetName(const QString& name) override;

  virtual QString GetName() const { return FElementName; }
  // 2, plus 8 for the second option flag and 16 for the first.
  virtual int GetFlags() const;
  virtual int QueryState() const { return 0; }

  int GetElementType() const { return FElementType; }

 protected:
  QString FElementName;
  bool FOption1 = false;
  bool FOption2 = false;
  int32_t FElementType;
};
