// TBookElement: a page element read from the book database, as blocks and pages see it.
//
// The element classes themselves live in the elements library (their base is TCtrlDBField), above the page
// model. A block only needs what is declared here: the three codes the element factory sets, the two
// loading steps it runs on the current row of the element query, and the notice option that decides the
// publisher's mark. Element classes register themselves in the class-name factory; the block creates them
// by class name and reaches them through this class.
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <cstdint>
#include <memory>

class TIBSQL;
class TMemoryStream;

namespace Gdiplus {
class Image;
}

class TBookElement : public TCtrlObject {
 public:
  explicit TBookElement(int elementType) : FElementType(elementType) {}

  // Reads the element's own columns (elemento: options, name, path, description, content) of the current
  // row. Database and content errors pass through.
  virtual void LoadElement(TIBSQL& query) = 0;
  // Reads the placement columns (bloque_elemento: call targets, frame, position, size, flags).
  virtual void LoadPlacement(TIBSQL& query) = 0;

  int GetBlockCode() const { return FBlockCode; }
  void SetBlockCode(int value) { FBlockCode = value; }
  int GetElementCode() const { return FElementCode; }
  void SetElementCode(int value) { FElementCode = value; }
  int GetPlacementCode() const { return FPlacementCode; }
  void SetPlacementCode(int value) { FPlacementCode = value; }
  int GetElementType() const { return FElementType; }
  // Element option bit 8: the element carries the publisher's notice.
  bool GetNoticeFlag() const { return FNoticeFlag; }

 protected:
  int32_t FBlockCode = 0;
  int32_t FElementCode = 0;
  int32_t FElementType;
  int32_t FPlacementCode = 0;
  bool FNoticeFlag = false;
};

// The picture in the blob column of the statement's current row, or null (null or undecodable blob).
std::unique_ptr<Gdiplus::Image> LoadBlobImage(TIBSQL& query, const QString& column);
// The same through a memory copy of the blob: null for a null or empty blob. memoryStream, when given,
// receives the copy, which the picture owns (null without a picture).
std::unique_ptr<Gdiplus::Image> LoadBlobImageStream(TIBSQL& query, const QString& column,
                                                    TMemoryStream** memoryStream);
