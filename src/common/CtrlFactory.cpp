/*
 * Makes objects from class names through two fixed name tables, and keeps the list of files to
 * delete at exit. Each table is a function-local static built on first use, so start-up code
 * elsewhere may register its creators in any order. CreateObjectByClassName tries the control
 * table, the installed style function and the object table until one yields an object. A creator
 * has to be registered before the lookup that needs it, since a name without one yields null. The
 * tables, the style function and the file list are shared by the whole process.
 */
#include "common/CtrlFactory.h"

#include "platform/rtl/Classes.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

constexpr std::array kControlNames = {
    u"TCtrlButton",       u"TCtrlText",        u"TCtrlLabel",         u"TCtrlPanel",
    u"TCtrlImage",        u"TCtrlDBText",      u"TCtrlDBLabel",       u"TCtrlDBImage",
    u"TCtrlDBEquation",   u"TCtrlDBMovie",     u"TCtrlDBFlash",       u"TCtrlDBTable",
    u"TCtrlDBMetafile",   u"TCtrlDBWebFile",   u"TCtrlDBLink",        u"TCtrlDBPanel",
    u"TCtrlDBShape",      u"TCtrlDBButton",    u"TCtrlDBCheckBox",    u"TCtrlDBComboBox",
    u"TCtrlDBBlockA",     u"TCtrlDBBlockB",    u"TCtrlDBEdit",        u"TCtrlDBMemo",
    u"TCtrlDBAudio",      u"TCtrlDBReference", u"TCtrlDBFunc3D",      u"TCtrlDBTooltip",
    u"TCtrlDBQuestion",   u"TCtrlDBQuestFlash", u"TCtrlDBGeoPlane",   u"TCtrlDBWordSearch",
    u"TCtrlDBPuzzleA",    u"TCtrlDBPuzzleB",
};

constexpr std::array kObjectNames = {u"TCtrlTableCell", u"TCtrlTableRow", u"TCtrlTable", u"TCtrlDBGeoLine"};

// A creator must return a pointer to the base class, so this wrapper converts the result;
// make_unique alone has another return type.
std::unique_ptr<TBaseObject> MakeGeoPlaneLine() { return std::make_unique<TGeoPlaneLine>(); }

// One tier: a fixed set of names, each with the constructor registered for it (null until then).
class Tier {
 public:
  template <size_t N>
  explicit Tier(const std::array<const char16_t*, N>& names) {
    // Every accepted name gets its entry here, with a null creator, so Register can tell a known
    // name from a foreign one by lookup alone.
    for (const char16_t* name : names) {
      FOrder.push_back(QString::fromUtf16(name));
      FCreators.insert(FOrder.back(), nullptr);
    }
  }

  bool Register(const QString& name, TObjectCreator creator) {
    auto it = FCreators.find(name);
    if (it == FCreators.end()) return false;
    it.value() = creator;
    return true;
  }

  std::unique_ptr<TBaseObject> Create(const QString& name) const {
    const auto it = FCreators.constFind(name);
    // Unknown and known-but-unregistered names both give null, which lets the caller go on to the
    // next tier.
    if (it == FCreators.constEnd() || it.value() == nullptr) return nullptr;
    return it.value()();
  }

  QStringList Names() const { return FOrder; }

 private:
  // Holds the names in declaration order, because QHash iterates in no dependable order. Both
  // members hold the same names and neither gains any after construction.
  QStringList FOrder;
  QHash<QString, TObjectCreator> FCreators;
};

Tier& ControlTier() {
  static Tier tier(kControlNames);
  return tier;
}

Tier& ObjectTier() {
  static Tier tier = [] {
    Tier t(kObjectNames);
    // Registered while the table is being built, so the line class can be made from the first
    // lookup on, without a start-up call.
    t.Register(QStringLiteral("TCtrlDBGeoLine"), &MakeGeoPlaneLine);
    return t;
  }();
  return tier;
}

TStyleFactory gStyleFactory = nullptr;

// The temporary files, deleted when the program ends.
class TempFileList {
 public:
  ~TempFileList() { DeleteAll(); }
  void Add(const QString& path) { FPaths.append(path); }
  void DeleteAll() {
    // The list is emptied before the first file is deleted, so a second call finds nothing left to
    // do.
    const QStringList paths = std::move(FPaths);
    FPaths.clear();
    for (const QString& path : paths) DeleteFile(path);  // a file already gone is no error
  }
  QStringList Paths() const { return FPaths; }

 private:
  QStringList FPaths;
};

TempFileList& TempFilesInstance() {
  static TempFileList list;
  return list;
}

}  // namespace

bool RegisterControlClass(const QString& className, TObjectCreator creator) {
  return ControlTier().Register(className, creator);
}

bool RegisterObjectClass(const QString& className, TObjectCreator creator) {
  return ObjectTier().Register(className, creator);
}

void SetStyleFactory(TStyleFactory factory) { gStyleFactory = factory; }

TStyleFactory GetStyleFactory() { return gStyleFactory; }

QStringList ControlClassNames() { return ControlTier().Names(); }

QStringList ObjectClassNames() { return ObjectTier().Names(); }

std::unique_ptr<TBaseObject> CreateControlByClassName(const QString& className) {
  return ControlTier().Create(className);
}

std::unique_ptr<TBaseObject> CreateObjectByClassName(const QString& className, const QString& objectName) {
  std::unique_ptr<TBaseObject> object = CreateControlByClassName(className);
  // Also reached for a control name whose creator is still null. "TCtrlDBGeoLine" is absent from
  // the control table, so the style function is asked first and the object table makes the line
  // only if that gives null.
  if (!object && gStyleFactory != nullptr) object = gStyleFactory(className);
  if (!object) object = ObjectTier().Create(className);
  if (object) object->SetName(objectName);
  return object;
}

void AddTempFile(const QString& path) { TempFilesInstance().Add(path); }

void DeleteTempFiles() { TempFilesInstance().DeleteAll(); }

QStringList TempFiles() { return TempFilesInstance().Paths(); }

// --- TGeoPlaneLine ---

QString TGeoPlaneLine::GetClassName() const { return QStringLiteral("TCtrlDBGeoLine"); }

void TGeoPlaneLine::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  writer->WriteInteger(u"CoordX1", CoordX1);
  writer->WriteInteger(u"CoordY1", CoordY1);
  writer->WriteInteger(u"CoordX2", CoordX2);
  writer->WriteInteger(u"CoordY2", CoordY2);
}

// Takes the keys WriteProperties emits, matched exactly, and hands any other key to the base
// class. The two methods must change together, or stored lines lose their coordinates.
void TGeoPlaneLine::ReadProperty(const QString& key, const QString& value) {
  if (key == u"CoordX1") {
    CoordX1 = ParseIntValue(value);
  } else if (key == u"CoordY1") {
    CoordY1 = ParseIntValue(value);
  } else if (key == u"CoordX2") {
    CoordX2 = ParseIntValue(value);
  } else if (key == u"CoordY2") {
    CoordY2 = ParseIntValue(value);
  } else {
    TBaseObject::ReadProperty(key, value);
  }
}

void TGeoPlaneLine::Assign(const TBaseObject* source) {
  TBaseObject::Assign(source);
  // A source of another class fails the cast, and the coordinates here then keep their values.
  if (const auto* line = dynamic_cast<const TGeoPlaneLine*>(source)) {
    CoordX1 = line->CoordX1;
    CoordY1 = line->CoordY1;
    CoordX2 = line->CoordX2;
    CoordY2 = line->CoordY2;
  }
}
