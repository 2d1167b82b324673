// The class-name factory: the one place that turns a stored class name into a new object, for every reader
// of stored objects (lists reading their children, Clone, the element factory). Also the process-wide list of
// temporary files deleted at exit, and TGeoPlaneLine, the stored line of the geoboard exercise.
//
// Names are compared exactly, letter case included. The factory knows a fixed set of names in three tiers,
// asked in this order:
//   1. controls and database elements ("TCtrlButton", "TCtrlText", ..., "TCtrlDBPuzzleB"), which
//      CreateControlByClassName makes;
//   2. the skin's style factory, one function installed by the skin;
//   3. the table classes ("TCtrlTableCell", "TCtrlTableRow", "TCtrlTable") and "TCtrlDBGeoLine".
// The libraries that build those classes register their constructors at start-up (RegisterControlClass,
// SetStyleFactory, RegisterObjectClass); a name outside the tier's set cannot be registered, and a known name
// whose class has not been registered makes nothing. "TCtrlDBGeoLine" is registered here.
//
// Ownership: every object made belongs to the caller.
#pragma once

#include "common/ListObject.h"

#include <QString>
#include <QStringList>

#include <memory>

// Makes a new object of one class with its default constructor.
using TObjectCreator = std::unique_ptr<TBaseObject> (*)();
// The skin's style factory: a new style object with an empty name, or null for a name it does not know.
using TStyleFactory = std::unique_ptr<TBaseObject> (*)(const QString& className);

// Registers (or replaces) the constructor of a control or element class; a null creator withdraws it.
// False, and nothing changed, for a name that is not one of the control tier's names.
bool RegisterControlClass(const QString& className, TObjectCreator creator);
// Registers (or replaces, or with null withdraws) the constructor of a table class or of
// "TCtrlDBGeoLine"; false as above.
bool RegisterObjectClass(const QString& className, TObjectCreator creator);
// Installs the skin's style factory; null removes it.
void SetStyleFactory(TStyleFactory factory);
TStyleFactory GetStyleFactory();
// The names each tier accepts, in the order the design lists them.
QStringList ControlClassNames();
QStringList ObjectClassNames();

// A new control or element of the class, or null for any other name (the empty name included).
std::unique_ptr<TBaseObject> CreateControlByClassName(const QString& className);
// A new object of the class bearing objectName: the control tier, then the style factory, then the tables
// and the geoboard line; null when no tier makes the class.
std::unique_ptr<TBaseObject> CreateObjectByClassName(const QString& className, const QString& objectName);

// Registers a file to delete when the program ends (files extracted for other programs to open).
void AddTempFile(const QString& path);
// Deletes every registered file in the order they were added, ignoring failures, and empties the list.
// Runs at program exit by itself; calling it earlier is allowed.
void DeleteTempFiles();
// The files registered and not yet deleted.
QStringList TempFiles();

// One segment of the geoboard: from grid column/row (CoordX1, CoordY1) to (CoordX2, CoordY2). Stored under
// the class name "TCtrlDBGeoLine".
class TGeoPlaneLine : public TBaseObject {
 public:
  TGeoPlaneLine() = default;
  TGeoPlaneLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
      : CoordX1(x1), CoordY1(y1), CoordX2(x2), CoordY2(y2) {}
  static std::unique_ptr<TGeoPlaneLine> CreateWithCoords(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::make_unique<TGeoPlaneLine>(x1, y1, x2, y2);
  }

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // The base copy, then the four coordinates, so that a clone is the same segment.
  void Assign(const TBaseObject* source) override;

  int32_t CoordX1 = 0;
  int32_t CoordY1 = 0;
  int32_t CoordX2 = 0;
  int32_t CoordY2 = 0;
};
